// Finding the module a field serves happens on every write of a dataflow
// port (the formula of a parametric model runs through it each frame): it
// must cost no lock. The process's mutex locks are counted here, on the
// calling thread only, and forwarded to the C library.
#include <gtest/gtest.h>

#include <dlfcn.h>
#include <pthread.h>

#include <atomic>

#include "engine/core/FieldModule.h"
#include "tests/engine/core/TestNodes.h"

namespace {
thread_local long long t_locksTaken = 0;
} // namespace

extern "C" int pthread_mutex_lock(pthread_mutex_t *mutex)
{
    using Lock = int (*)(pthread_mutex_t *);
    // No function-local static: its guard may itself take a lock.
    static std::atomic<Lock> s_next{nullptr};
    Lock next = s_next.load(std::memory_order_acquire);
    if (!next) {
        next = reinterpret_cast<Lock>(dlsym(RTLD_NEXT, "pthread_mutex_lock"));
        s_next.store(next, std::memory_order_release);
    }
    ++t_locksTaken;
    return next(mutex);
}

namespace {

struct LockPortCase {
    const char *what;
    bool inNode;
};

const LockPortCase kLockPortCases[] = {{"a field of a node", true}, {"a field standing alone", false}};

} // namespace

TEST(FieldModuleLockTest, FindingAndWritingThroughAPortTakesNoLock)
{
    InitTestClasses();
    for (const LockPortCase &c : kLockPortCases) {
        SgRef<TestShape> from = new TestShape, to = new TestShape;
        SgFDouble alone;
        SgFDouble &source = c.inNode ? from->m_radius : alone;
        static_cast<DxOutBase &>(source).Connect(static_cast<DxInBase &>(to->m_radius));
        ASSERT_NE(source.GetModule(), nullptr) << c.what;
        const long long before = t_locksTaken;
        constexpr int kWrites = 50;
        for (int i = 0; i < kWrites; ++i) {
            ASSERT_NE(source.GetModule(), nullptr) << c.what;
            source = 1.0 + i;
            ASSERT_EQ(to->m_radius.Get(true), 1.0 + i) << c.what;
        }
        EXPECT_EQ(t_locksTaken - before, 0) << c.what << ": locks taken in " << kWrites << " writes";
        EXPECT_EQ(source.GetContainer(), c.inNode ? static_cast<SgFieldMngr *>(from.get()) : nullptr)
            << c.what << ": a port stays in its container";
    }
}
