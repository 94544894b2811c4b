/*
 * Checks how Core::Core picks and builds a memory system from a mode, publishes itself, and gives
 * threads a router of their own. The threaded tests run once per mode from 0 to 4: SetUp starts
 * the memory system and makes its router current, workers bracket their allocations with
 * initThread and exitThread, and TearDown quits the system before it reads the recorded errors.
 * Payload objects are filled with a known byte and counted in g_live, so damaged and leaked blocks
 * both show up as numbers.
 */
#include "core/Core.h"
#include "core/Nettrack/NettrackHookAllocator.h"
#include "core/ReferencedObject.h"
#include "platform/kit/CheckingMemorySystem.h"
#include "platform/kit/FreeListMemorySystem.h"
#include "platform/kit/MemoryRouter.h"
#include "platform/kit/OptimizerMemorySystem.h"
#include "platform/kit/SimpleMemorySystem.h"
#include "platform/os/Fatal.h"
#include "platform/os/Thread.h"
#include "support/CountingAllocator.h"
#include "support/RecordingKitError.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <deque>
#include <mutex>
#include <string>
#include <vector>

namespace {

// Atomic because worker threads construct and destroy payloads at the same time. SetUp puts it
// back to 0 for the threaded tests.
std::atomic<int> g_live{0};

// A counted object whose payload tells whether anything else wrote into it.
class Payload : public Core::ReferencedObject {
public:
    Payload() { ++g_live; }
    ~Payload() override { --g_live; }
    virtual bool intact() const = 0;
};

// N sets the size of the object and so of the block the heap must serve. A stray write is noticed
// only where it differs from the seed, so blocks alive together need differing seeds.
template <std::size_t N>
class Blob final : public Payload {
public:
    explicit Blob(unsigned char seed) : m_seed(seed) { std::memset(m_bytes, seed, N); }
    bool intact() const override
    {
        for (unsigned char b : m_bytes) {
            if (b != m_seed) {
                return false;
            }
        }
        return true;
    }

private:
    unsigned char m_seed;
    unsigned char m_bytes[N];
};

// The kind is reduced modulo 5, so a running counter can be passed: 8 gives 3 and a Blob<600>, 9
// gives 4 and falls to the default. The caller takes over the initial reference and ends it with
// removeReference.
Payload* makePayload(int kind, unsigned char seed)
{
    switch (kind % 5) {
    case 0: return new Blob<1>(seed);
    case 1: return new Blob<40>(seed);
    case 2: return new Blob<200>(seed);
    case 3: return new Blob<600>(seed);
    default: return new Blob<5000>(seed);
    }
}

TEST(Core, ChecksMemoryOnlyWithMinusDOnTheCommandLine)
{
    struct Case {
        const char* commandLine;
        int mode;
    };
    // The switch is found as a case-sensitive piece of text anywhere in the line: "-debugger" and
    // the directory "x-dir" both contain "-d" and select mode 1, while "-D" does not.
    for (const Case& c : {Case{"merchant.exe", 0}, Case{"merchant.exe -d", 1}, Case{"merchant.exe -debugger", 1},
                          Case{"C:\\games\\x-dir\\merchant.exe", 1}, Case{"merchant.exe -nettrack -safe", 0},
                          Case{"merchant.exe -D", 0}, Case{"", 0}}) {
        EXPECT_EQ(Core::Core::memoryModeForCommandLine(c.commandLine), c.mode) << c.commandLine;
    }
}

TEST(Core, BuildsTheMemorySystemOfEachMode)
{
    kit::MallocAllocator& base = kit::MallocAllocator::instance();
    // Tells the concrete type by trying one cast after another. "none" stands for a null result or
    // for a type that is not tried here.
    const auto kindOf = [&](int mode) -> std::string {
        auto system = Core::Core::createMemorySystem(mode, base);
        if (dynamic_cast<kit::CheckingMemorySystem*>(system.get())) return "checking";
        if (dynamic_cast<kit::OptimizerMemorySystem*>(system.get())) return "optimizer";
        if (dynamic_cast<kit::SimpleMemorySystem*>(system.get())) return "simple";
        if (dynamic_cast<kit::FreeListMemorySystem*>(system.get())) return "free list";
        return "none";
    };
    EXPECT_EQ(kindOf(1), "checking");
    EXPECT_EQ(kindOf(2), "optimizer");
    EXPECT_EQ(kindOf(3), "simple");
    // Modes outside 1 to 3, negative ones included, fall back to the free list system.
    for (int mode : {0, 4, 5, -1, 99}) {
        EXPECT_EQ(kindOf(mode), "free list") << mode;
    }
}

TEST(Core, PublishesItselfAndTheMainRouterUntilItGoes)
{
    {
        Core::Core core;
        EXPECT_EQ(Core::Core::instance(), &core);
        kit::MemoryRouter& main = core.initMemorySystem(Core::Core::memoryModeForCommandLine("merchant -d"));
        EXPECT_EQ(core.memoryMode(), 1);
        EXPECT_NE(dynamic_cast<kit::CheckingMemorySystem*>(core.memorySystem()), nullptr);
        EXPECT_EQ(core.mainRouter(), &main);
        EXPECT_EQ(core.memorySystem()->frameInfo().scratchChunkSize, 204800U);
        EXPECT_FALSE(core.tracking());
    } // the destructor quits the memory system
    EXPECT_EQ(Core::Core::instance(), nullptr);
    EXPECT_EQ(&kit::MemoryRouter::defaultHeap(), &kit::MallocAllocator::instance());
}

TEST(Core, WithMinusDADoubleFreeIsReported)
{
    // Declared before the core and so destroyed after it: the recorder is still there while the
    // core shuts down.
    testsupport::RecordingKitError errors;
    Core::Core core;
    kit::MemoryRouter::setCurrent(&core.initMemorySystem(1));
    kit::MemoryAllocator& heap = kit::MemoryRouter::currentHeap();
    void* p = heap.blockAlloc(64);
    heap.blockFree(p, 64);
    heap.blockFree(p, 64);
    // Messages are read after the quit, so an additional error raised by shutting down would break
    // the count of one.
    core.quitMemorySystem();
    const auto reported = errors.messagesOfKind(kit::Error::ErrorKind);
    ASSERT_EQ(reported.size(), 1U);
    EXPECT_EQ(reported[0].id, kit::CheckingAllocator::kDoubleFreeId);
}

class CoreThreadTest : public ::testing::TestWithParam<int> {
protected:
    void SetUp() override
    {
        g_live = 0;
        kit::MemoryRouter::setCurrent(&core.initMemorySystem(GetParam()));
    }
    void TearDown() override
    {
        // The quit comes first because leaks are reported by it; checking the recorder earlier
        // would miss them.
        core.quitMemorySystem();
        EXPECT_TRUE(errors.messagesOfKind(kit::Error::ErrorKind).empty());
        EXPECT_TRUE(errors.messagesOfKind(kit::Error::Warning).empty()); // no leaks in checking mode
    }

    // Keep this order: members are destroyed in reverse, so the core goes while the recorder still
    // exists.
    testsupport::RecordingKitError errors;
    Core::Core core;
};

TEST_P(CoreThreadTest, AThreadAllocatesThroughItsOwnRouterAndIsTornDownCleanly)
{
    std::string threadName;
    std::string routerName;
    bool ownRouter = false;
    int allocations = 0;
    int frees = 0;
    os::Thread thread("worker", [&] {
        core.initThread(false);
        kit::MemoryRouter* router = kit::MemoryRouter::current();
        // A failed assertion leaves only this lambda. The results outside then keep their initial
        // values, and the checks after the join fail too.
        ASSERT_NE(router, nullptr);
        ownRouter = router != core.mainRouter();
        routerName = router->name();
        threadName = os::currentThreadName();

        // Wrapped as an allocation hook would wrap it.
        testsupport::CountingAllocator counting(router->heap());
        router->replaceHeap(counting);
        Payload* a = makePayload(1, 7);
        Payload* b = makePayload(3, 8);
        a->removeReference();
        b->removeReference();
        // The wrapper is a local of this lambda, so the router gets its former heap back before
        // the thread is torn down. Both payloads are already released, so their frees were counted
        // by the wrapper that served them.
        router->replaceHeap(counting.inner());
        allocations = counting.allocations;
        frees = counting.frees;

        core.exitThread();
        EXPECT_EQ(kit::MemoryRouter::current(), nullptr);
        core.exitThread(); // a second exit does nothing
    });
    thread.join();
    EXPECT_TRUE(ownRouter);
    EXPECT_EQ(routerName, "worker");
    EXPECT_EQ(threadName, "worker");
    EXPECT_EQ(allocations, 2);
    EXPECT_EQ(frees, 2);
    EXPECT_EQ(g_live.load(), 0);
}

TEST_P(CoreThreadTest, WithTrackingOnAThreadsHeapIsHookedUntilItExits)
{
    // Switched on before the thread starts, because the hook is put in place while initThread
    // runs.
    core.setTracking(true);
    bool hooked = false;
    bool unhooked = false;
    os::Thread thread("tracked", [&] {
        core.initThread(false);
        Core::NettrackHookAllocator* hook = Core::NettrackHookAllocator::threadHook();
        hooked = hook != nullptr && &kit::MemoryRouter::current()->heap() == hook;
        makePayload(1, 3)->removeReference();
        core.exitThread();
        unhooked = Core::NettrackHookAllocator::threadHook() == nullptr;
    });
    thread.join();
    core.setTracking(false);
    EXPECT_TRUE(hooked);
    EXPECT_TRUE(unhooked);
    EXPECT_EQ(g_live.load(), 0);
}

TEST_P(CoreThreadTest, ThreadsReleaseEachOthersObjects)
{
    // Six threads share 1000 payloads each, 6000 in all. Each takes at most one in 667 of its
    // rounds, 4002 together, so at least 1998 are left for the main thread to release after their
    // makers have exited.
    constexpr int kThreads = 6;
    constexpr int kRounds = 2000;
    std::mutex exchangeMutex;
    std::deque<Payload*> exchange;
    std::atomic<int> damaged{0};
    // The lock covers only the queue. The payload is checked and released outside it, so heap work
    // of different threads can overlap.
    auto take = [&]() -> Payload* {
        std::lock_guard lock(exchangeMutex);
        if (exchange.empty()) {
            return nullptr;
        }
        Payload* p = exchange.front();
        exchange.pop_front();
        return p;
    };
    // The check must precede the release, which may destroy the object.
    auto release = [&](Payload* p) {
        damaged += p->intact() ? 0 : 1;
        p->removeReference();
    };
    {
        std::vector<os::Thread> threads;
        for (int t = 0; t < kThreads; ++t) {
            // The index is captured by value, since the loop changes it while the workers run.
            threads.emplace_back("worker", [&, t] {
                core.initThread(false);
                std::vector<Payload*> mine;
                for (int i = 0; i < kRounds; ++i) {
                    // Adding t makes threads build different sizes in the same round. The seed
                    // wraps at 256: round 100 of thread 2 gives 1302, stored as 22.
                    Payload* p = makePayload(i + t, static_cast<unsigned char>(i * 13 + t));
                    if (i % 2 == 0) {
                        std::lock_guard lock(exchangeMutex);
                        exchange.push_back(p);
                    } else {
                        mine.push_back(p);
                    }
                    if (i % 3 == 0) {
                        if (Payload* other = take()) {
                            release(other);
                        }
                    }
                    // At most 40 own payloads survive a round. Releasing the oldest one mixes
                    // frees with younger blocks that stay in use.
                    if (mine.size() > 40) {
                        release(mine.front());
                        mine.erase(mine.begin());
                    }
                }
                for (Payload* p : mine) {
                    release(p);
                }
                core.exitThread();
            });
        }
    }
    while (Payload* p = take()) { // objects of threads that have gone
        release(p);
    }
    EXPECT_EQ(damaged.load(), 0);
    EXPECT_EQ(g_live.load(), 0);
}

// Modes 0 and 4 both run on the free list system.
INSTANTIATE_TEST_SUITE_P(AllModes, CoreThreadTest, ::testing::Values(0, 1, 2, 3, 4),
                         [](const auto& info) { return "Mode" + std::to_string(info.param); });

TEST(CoreDeathTest, SettingUpAThreadTwiceIsFatal)
{
    // The threadsafe style runs the test binary anew for the child process instead of continuing
    // from a fork, which matters once threads have been started.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            Core::Core core;
            core.initMemorySystem(0);
            core.initThread(false);
            core.initThread(false);
        },
        ::testing::ExitedWithCode(os::kFatalExitCode), "set up already");
}

TEST(CoreDeathTest, SettingUpAThreadWithoutAMemorySystemIsFatal)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // Without initMemorySystem there is no memory system to give the thread a router, so
    // initThread must end the process.
    EXPECT_EXIT(
        {
            Core::Core core;
            core.initThread(false);
        },
        ::testing::ExitedWithCode(os::kFatalExitCode), "not running");
}

} // namespace
