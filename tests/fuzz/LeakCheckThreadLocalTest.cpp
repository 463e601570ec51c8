// The leak check of a sanitizer run survives the thread-local blocks of
// libraries loaded with dlopen wherever malloc places them. The runtimes of
// clang 14 and GCC 12 took a block that starts 16 bytes into a page for an
// old C library's layout and scanned a bogus range: the check's tracer died
// of SIGSEGV at exit. Which block landed there followed the allocations
// before it, so it struck the fuzz replays on two processors only; here the
// block is put there on purpose.
#include <gtest/gtest.h>

#include <dlfcn.h>
#include <unistd.h>

#include <condition_variable>
#include <cstdint>
#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif

namespace {

#if defined(__SANITIZE_ADDRESS__)

constexpr uintptr_t kPage = 4096;
// The offset the runtimes misread: a chunk of the allocator's smallest class
// that begins a page.
constexpr uintptr_t kMisreadOffset = 16;
// Threads tried before giving up on placing a block (each holds its first
// allocations, so a later one starts elsewhere).
constexpr int kMaxTries = 64;

using BlockFn = void *(*)();

// Keeps the small chunks each thread took alive, so no later allocation
// reuses the place.
std::vector<void *> &Held()
{
    static auto *held = new std::vector<void *>;
    return *held;
}

// In a new thread that then waits (its block stays until it ends): takes
// chunks of the block's size until the next one would begin a page, then
// touches the library's variable. The thread's block, or null.
void *PlaceBlockInNewThread(BlockFn block, std::mutex &lock, std::condition_variable &placed, bool &release,
                            std::vector<std::thread> &threads)
{
    void *where = nullptr;
    bool done = false;
    threads.emplace_back([&] {
        std::vector<void *> taken;
        for (int i = 0; i < 1024; ++i) {
            void *chunk = std::malloc(sizeof(unsigned int) * 2);
            taken.push_back(chunk);
            // The allocator hands a thread's chunks out in rising order,
            // 32 bytes apart: the next one begins the following page.
            if (reinterpret_cast<uintptr_t>(chunk) % kPage == kPage - kMisreadOffset)
                break;
        }
        void *mine = block();
        std::unique_lock<std::mutex> guard(lock);
        Held().insert(Held().end(), taken.begin(), taken.end());
        where = mine;
        done = true;
        placed.notify_all();
        placed.wait(guard, [&] { return release; });
    });
    std::unique_lock<std::mutex> guard(lock);
    placed.wait(guard, [&] { return done; });
    return where;
}

// In the child of the death test: a block at the misread offset, live in a
// waiting thread while the leak check runs. Exits 0 when the check returns,
// 2 when no block could be placed.
[[noreturn]] void CheckLeaksWithMisplacedBlock(const std::string &library)
{
    void *handle = dlopen(library.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr)
        _exit(3);
    auto block = reinterpret_cast<BlockFn>(dlsym(handle, "ThreadLocalBlock"));
    if (block == nullptr)
        _exit(3);
    std::mutex lock;
    std::condition_variable placed;
    bool release = false;
    std::vector<std::thread> threads;
    bool misplaced = false;
    for (int i = 0; i < kMaxTries && !misplaced; ++i)
        misplaced = reinterpret_cast<uintptr_t>(PlaceBlockInNewThread(block, lock, placed, release, threads)) %
                        kPage ==
                    kMisreadOffset;
    if (!misplaced)
        _exit(2);
    __lsan_do_recoverable_leak_check();
    _exit(0);
}

#endif

} // namespace

TEST(LeakCheckThreadLocal, SurvivesADlopenedBlockThatBeginsAPage)
{
#if defined(__SANITIZE_ADDRESS__)
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(CheckLeaksWithMisplacedBlock(FENNIX_TLS_BLOCK_LIBRARY), ::testing::ExitedWithCode(0), "")
        << "the leak check died (or exit 2: no block could be placed 16 bytes into a page; 3: the library did "
           "not load)";
#else
    GTEST_SKIP() << "only the sanitizer build runs a leak check";
#endif
}
