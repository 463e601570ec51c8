#pragma once
// Runs a test's work on a thread of a stack of the size given: the engine
// bounds reading and traversal by the room left on the calling thread's
// stack, so a test of deep scenes says how much stack its thread has, as the
// host's commands do (host/common/CommandStack.h).
#include <pthread.h>

#include <cstddef>
#include <functional>

#include <gtest/gtest.h>

inline void RunOnOwnStack(size_t bytes, const std::function<void()> &work)
{
    struct Job {
        const std::function<void()> *work;
    } job{&work};
    pthread_attr_t attr;
    ASSERT_EQ(pthread_attr_init(&attr), 0);
    ASSERT_EQ(pthread_attr_setstacksize(&attr, bytes), 0);
    pthread_t thread;
    const int made = pthread_create(
        &thread, &attr,
        [](void *argument) -> void * {
            (*static_cast<Job *>(argument)->work)();
            return nullptr;
        },
        &job);
    pthread_attr_destroy(&attr);
    ASSERT_EQ(made, 0) << "no thread of " << bytes << " bytes of stack";
    pthread_join(thread, nullptr);
}
