#pragma once
// The listener lists live in the platform layer, so that every level down to
// it subscribes the same way.
#include "platform/SgSubscribers.h"
