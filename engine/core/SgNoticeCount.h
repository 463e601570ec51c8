#pragma once
// The notices of a change this thread has started up through fathers
// (SgNode::NotifyFathers) so far, those that found no father to tell among
// them: the difference across some work is the notice traffic it made.
#include <cstdint>

#include "engine/core/NodaraExport.h"

NODARA_API uint64_t SgNoticesOnThisThread();
