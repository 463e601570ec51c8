#pragma once
#include "platform/PlatformExport.h"
// The process's heap policy for work that frees much memory and soon takes
// as much again: a frame of the software rasteriser, a boolean of solids.
// By default the heap hands its freed top back to the system at once and
// gives each block of 128 KB and more a mapping of its own, so the next
// frame or boolean faults every page in afresh; on a virtual machine a
// fault costs tens of microseconds, and the faults took most of the time.

// The largest block the heap serves from its own memory; larger ones get a
// mapping of their own. Setting the policy stops the heap from raising its
// own threshold, so it is set at once to the most the heap would raise it to.
constexpr int kSgHeapLargestBlockBytes = 32 * 1024 * 1024;
// Freed memory the heap keeps at its top for the next request; the
// process's peak is unchanged, what it holds between two jobs may be up to
// this much more.
constexpr int kSgHeapKeptFreeBytes = 128 * 1024 * 1024;

// Sets the policy above, once per process (later calls do nothing).
PLATFORM_API void KeepFreedHeapForReuse();
