#pragma once
// The room left on the calling thread's stack. Work that recurses once per
// level of a scene (reading a nested block, traversing a group, writing one)
// asks before it goes a level deeper, so that a scene nested deeper than the
// thread's stack can take is refused with a message rather than ending the
// process: the bound follows the stack the thread was given (the host's
// commands run on a large one), not a count fixed for the smallest.
#include <cstddef>

#include "engine/core/NodaraExport.h"

namespace SgStackRoom {

// Left below the deepest level that asks: the work done there (a boolean's
// cut, the printer of a message, a sanitizer's larger frames) runs below it.
constexpr size_t kReserve = size_t{1} << 20;

// Bytes of the calling thread's stack below the caller's frame; a large
// number when the system does not tell.
NODARA_API size_t Below();
// Whether less than kReserve (a quarter of a smaller stack) is left below
// the caller.
NODARA_API bool IsShort();

} // namespace SgStackRoom
