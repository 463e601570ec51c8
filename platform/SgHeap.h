#pragma once
#include <cstddef>
#include <functional>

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

// The size from which a block taken through TakeSparseBlocks is given a
// mapping of its own.
constexpr int kSgHeapSparseBlockBytes = 256 * 1024;

// Runs `work` with the untouched room at the heap's top (kept for frames)
// out of reach of the blocks of kSgHeapSparseBlockBytes and more that it
// takes: they come from freed blocks the heap holds, whose pages are in
// already, or from mappings of their own, which cost only the pages written.
// A block cleared on allocation (calloc) from the room would be cleared and
// held whole. For blocks that live long and are written little. Without the
// policy above the heap's own rule applies unchanged.
PLATFORM_API void TakeSparseBlocks(const std::function<void()> &work);

// A block of at least this size that is about to be filled whole (a long
// number list read from a file into storage sized from its text) has its
// pages mapped in by one call rather than by a fault on each of them.
constexpr std::size_t kSgHeapFilledBlockBytes = 1024 * 1024;

// Maps in the whole pages of [data, data + bytes) at once, as huge pages
// where the system gives them for the asking: what the filling then writes
// costs no fault, and a 15 MB scene's arrays took some 2,600 faults of
// tens of microseconds each otherwise. The pages become resident now, so
// only storage that will be filled (not merely reserved) is handed here.
// Does nothing below kSgHeapFilledBlockBytes. True when the pages were
// mapped in (false on a system that cannot, which then faults as before).
PLATFORM_API bool MapInBlockToFill(void *data, std::size_t bytes);

// How many bytes MapInBlockToFill has mapped in so far in this process, for
// the tests that pin which reads use it.
PLATFORM_API std::size_t MappedInBlockBytes();
