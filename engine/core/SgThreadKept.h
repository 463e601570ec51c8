#pragma once
// A per-thread work list (the notices going up and down the graph, the frees
// waiting their turn) that outlives every C++ object of its thread.
//
// Nodes freed by static destructors, after the thread's own thread_local
// objects are gone, still use these lists, so they cannot be plain
// thread_local objects. The program's first thread keeps its list to the
// end (it is never destroyed); any other thread's list is freed when that
// thread ends, after its thread_local objects, through a key of the thread
// library whose destructor runs last: a thread that reads scenes and ends
// leaves nothing behind.
#include <pthread.h>

namespace SgThreadKeptDetail {
template <class T>
void Free(void *object)
{
    delete static_cast<T *>(object);
}

template <class T, class Tag>
pthread_key_t Key()
{
    static const pthread_key_t key = [] {
        pthread_key_t made{};
        pthread_key_create(&made, &Free<T>);
        return made;
    }();
    return key;
}
} // namespace SgThreadKeptDetail

// The calling thread's T, made at its first use. `Tag` tells apart two lists
// of one type.
template <class T, class Tag = T>
T &SgThreadKept()
{
    thread_local T *object = nullptr;
    if (!object) {
        object = new T();
        pthread_setspecific(SgThreadKeptDetail::Key<T, Tag>(), object);
    }
    return *object;
}
