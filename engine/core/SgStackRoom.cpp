#include "engine/core/SgStackRoom.h"

#include <pthread.h>

#include <cstdint>

namespace {

constexpr size_t kUnknownRoom = size_t{1} << 40;
// Not asked yet: no stack lies at address 1.
constexpr uintptr_t kNotAsked = 1;

struct ThreadStack {
    uintptr_t bottom = 0;  // the lowest address; 0 when unknown
    uintptr_t limit = 0;   // below it the stack is short
};

// Asked once per thread (for the main thread the C library reads the
// process's map and the stack limit). A thread of a small stack keeps a
// quarter of it in reserve: a whole mebibyte would leave it no room at all.
ThreadStack AskThreadStack()
{
    ThreadStack stack;
    pthread_attr_t attr;
    if (pthread_getattr_np(pthread_self(), &attr) != 0)
        return stack;
    void *low = nullptr;
    size_t size = 0;
    if (pthread_attr_getstack(&attr, &low, &size) == 0) {
        stack.bottom = reinterpret_cast<uintptr_t>(low);
        stack.limit = stack.bottom + (size / 4 < SgStackRoom::kReserve ? size / 4 : SgStackRoom::kReserve);
    }
    pthread_attr_destroy(&attr);
    return stack;
}

// Plain words, so that the check every traversal step makes is a load and a
// comparison.
thread_local uintptr_t t_bottom = kNotAsked;
thread_local uintptr_t t_limit = 0;

void Ask()
{
    const ThreadStack stack = AskThreadStack();
    t_bottom = stack.bottom;
    t_limit = stack.limit;
}

} // namespace

namespace SgStackRoom {

size_t Below()
{
    if (t_bottom == kNotAsked)
        Ask();
    if (t_bottom == 0)
        return kUnknownRoom;
    const auto frame = reinterpret_cast<uintptr_t>(__builtin_frame_address(0));
    return frame > t_bottom ? frame - t_bottom : 0;
}

bool IsShort()
{
    if (t_bottom == kNotAsked)
        Ask();
    return reinterpret_cast<uintptr_t>(__builtin_frame_address(0)) < t_limit;
}

} // namespace SgStackRoom
