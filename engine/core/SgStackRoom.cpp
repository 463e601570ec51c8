#include "engine/core/SgStackRoom.h"

#include <pthread.h>

#include <cstdint>

namespace {

constexpr size_t kUnknownRoom = size_t{1} << 40;

struct ThreadStack {
    uintptr_t bottom = 0;  // the lowest address; 0 when unknown
    size_t reserve = SgStackRoom::kReserve;
};

// Asked once per thread (for the main thread the C library reads the
// process's map and the stack limit). A thread of a small stack keeps a
// quarter of it in reserve: a whole mebibyte would leave it no room at all.
const ThreadStack &CallingThreadStack()
{
    thread_local ThreadStack t_stack;
    thread_local bool t_asked = false;
    if (t_asked)
        return t_stack;
    t_asked = true;
    pthread_attr_t attr;
    if (pthread_getattr_np(pthread_self(), &attr) != 0)
        return t_stack;
    void *low = nullptr;
    size_t size = 0;
    if (pthread_attr_getstack(&attr, &low, &size) == 0) {
        t_stack.bottom = reinterpret_cast<uintptr_t>(low);
        t_stack.reserve = size / 4 < SgStackRoom::kReserve ? size / 4 : SgStackRoom::kReserve;
    }
    pthread_attr_destroy(&attr);
    return t_stack;
}

} // namespace

namespace SgStackRoom {

size_t Below()
{
    const uintptr_t bottom = CallingThreadStack().bottom;
    if (bottom == 0)
        return kUnknownRoom;
    const auto frame = reinterpret_cast<uintptr_t>(__builtin_frame_address(0));
    return frame > bottom ? frame - bottom : 0;
}

bool IsShort()
{
    return Below() < CallingThreadStack().reserve;
}

} // namespace SgStackRoom
