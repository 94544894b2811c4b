/*
 * Runs the same scenarios against four memory systems, built by the factories in a table, and then
 * checks the usage report of one of them. In the shared scenarios a system draws its memory from a
 * counting allocator, hands out allocators through routers, is quit and destroyed, and only then
 * are allocations and frees compared. A recorder of errors lives beside it, so some scenarios also
 * require that no error or warning was raised on the way. The threaded scenario passes blocks
 * between workers through a locked queue and detects damage by the byte pattern written into each
 * block.
 */
#include "platform/kit/CheckingMemorySystem.h"
#include "platform/kit/FreeListMemorySystem.h"
#include "platform/kit/MemoryRouter.h"
#include "platform/kit/OptimizerMemorySystem.h"
#include "platform/kit/SimpleMemorySystem.h"
#include "platform/os/Thread.h"
#include "support/CountingAllocator.h"
#include "support/RecordingKitError.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <cstring>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace {

using Flags = kit::MemorySystem::Flags;
using Slot = kit::MemoryRouter::Slot;

struct SystemKind {
    // Becomes the last part of the test's name, so it must be unique in the table and made of
    // letters, digits or underscores, as GoogleTest demands.
    const char* name;
    // Builds a new system over the given allocator. The fixture passes its own counting allocator,
    // which has to outlive the system.
    std::function<std::unique_ptr<kit::MemorySystem>(kit::MemoryAllocator&)> make;
};

const SystemKind kSystems[] = {
    {"Checking", [](kit::MemoryAllocator& b) { return std::make_unique<kit::CheckingMemorySystem>(b); }},
    {"Optimizer", [](kit::MemoryAllocator& b) { return std::make_unique<kit::OptimizerMemorySystem>(b); }},
    {"Simple", [](kit::MemoryAllocator& b) { return std::make_unique<kit::SimpleMemorySystem>(b); }},
    {"FreeList", [](kit::MemoryAllocator& b) { return std::make_unique<kit::FreeListMemorySystem>(b); }},
};

// Members are destroyed in reverse order, so the system goes first, while the allocator it draws
// from and the error recorder still exist. Keep the system declared last.
class MemorySystemTest : public ::testing::TestWithParam<SystemKind> {
protected:
    void SetUp() override { system = GetParam().make(base); }

    testsupport::RecordingKitError errors;
    // Forwards to the malloc allocator and counts. Equal counts at the end of a test mean that all
    // the system took was given back.
    testsupport::CountingAllocator base{kit::MallocAllocator::instance()};
    std::unique_ptr<kit::MemorySystem> system;
};

TEST_P(MemorySystemTest, FillsTheMainRouterAndTheDefaultHeapUntilQuit)
{
    kit::MemoryRouter& main = system->mainInit({}, Flags::FlagAll);
    EXPECT_STREQ(main.name(), "main");
    for (Slot slot : {Slot::Stack, Slot::Temp, Slot::Heap, Slot::Debug}) {
        EXPECT_NE(main.allocator(slot), nullptr);
    }
    // While the system is up, the default heap is no longer the plain malloc allocator. The check
    // after mainQuit shows that it is put back.
    EXPECT_NE(&kit::MemoryRouter::defaultHeap(), &kit::MallocAllocator::instance());
    // An empty first argument to mainInit leaves these sizes in force: 200 × 1024 = 204800 and 6 ×
    // 1024 × 1024 = 6291456.
    EXPECT_EQ(system->frameInfo().scratchChunkSize, 204800U);
    EXPECT_EQ(system->frameInfo().frameBufferSize, 6291456U);

    kit::MemoryRouter::setCurrent(&main);
    void* block = kit::MemoryRouter::currentHeap().blockAlloc(40);
    void* scratch = main.stack().blockAlloc(1000);
    // A free passes the size that was asked for, here and in the other tests, because blockFree
    // takes it from the caller.
    main.stack().blockFree(scratch, 1000);
    kit::MemoryRouter::currentHeap().blockFree(block, 40);

    system->mainQuit(Flags::FlagAll);
    // The test set the current router but never clears it: mainQuit has to do so, or the pointer
    // would outlast the router it names.
    EXPECT_EQ(kit::MemoryRouter::current(), nullptr);
    EXPECT_EQ(&kit::MemoryRouter::defaultHeap(), &kit::MallocAllocator::instance());
    // The counts are compared only after the system is destroyed, so that memory it keeps until
    // its destructor is not taken for a leak.
    system.reset();
    EXPECT_EQ(base.allocations.load(), base.frees.load());
    EXPECT_TRUE(errors.messagesOfKind(kit::Error::ErrorKind).empty());
    EXPECT_TRUE(errors.messagesOfKind(kit::Error::Warning).empty());
}

TEST_P(MemorySystemTest, ThreadInitAndQuitCoverThePartsTheFlagsName)
{
    system->mainInit({}, Flags::FlagAll);
    kit::MemoryRouter router;
    // The temporary flag fills the Stack and Temp slots and leaves Heap null.
    system->threadInit(router, "worker", Flags::FlagTemporary);
    EXPECT_STREQ(router.name(), "worker");
    EXPECT_NE(router.allocator(Slot::Stack), nullptr);
    EXPECT_NE(router.allocator(Slot::Temp), nullptr);
    EXPECT_EQ(router.allocator(Slot::Heap), nullptr);
    kit::MemoryAllocator* stack = router.allocator(Slot::Stack);

    // A second threadInit on the same router adds the missing slots. The unchanged stack pointer
    // shows that the part already there is not built again.
    system->threadInit(router, "worker", Flags::FlagPersistent);
    EXPECT_EQ(router.allocator(Slot::Stack), stack);
    EXPECT_NE(router.allocator(Slot::Heap), nullptr);
    EXPECT_NE(router.allocator(Slot::Debug), nullptr);

    // The halves can also be quit one by one: the heap has to survive the loss of the temporary
    // part.
    system->threadQuit(router, Flags::FlagTemporary);
    EXPECT_EQ(router.allocator(Slot::Stack), nullptr);
    EXPECT_EQ(router.allocator(Slot::Temp), nullptr);
    EXPECT_NE(router.allocator(Slot::Heap), nullptr);
    system->threadQuit(router, Flags::FlagPersistent);
    EXPECT_EQ(router.allocator(Slot::Heap), nullptr);
    EXPECT_EQ(router.allocator(Slot::Debug), nullptr);

    system->mainQuit(Flags::FlagAll);
    system.reset();
    EXPECT_EQ(base.allocations.load(), base.frees.load());
}

// A block whose bytes tell whether anything else wrote into it.
struct Block {
    unsigned char* p;
    // The size travels with the pointer because whoever frees the block, perhaps another thread,
    // must pass it to blockFree.
    std::size_t size;
    unsigned char pattern;
};

// The memory at p must hold at least size bytes. All of them are written, so an overlap with
// another live block shows up in one of the two patterns.
Block fill(void* p, std::size_t size, unsigned char pattern)
{
    std::memset(p, pattern, size);
    return {static_cast<unsigned char*>(p), size, pattern};
}

// Stops at the first byte that differs. It must run before the block is freed, since the bytes
// belong to the allocator afterwards.
bool intact(const Block& b)
{
    for (std::size_t i = 0; i < b.size; ++i) {
        if (b.p[i] != b.pattern) {
            return false;
        }
    }
    return true;
}

// Six workers allocate blocks of mixed sizes, give a third of them to a shared queue and free what
// they find there, so a block is often freed by a thread other than the one that allocated it.
// Each block is checked against its pattern just before its free.
TEST_P(MemorySystemTest, ThreadsFreeEachOthersBlocks)
{
    kit::MemoryRouter& main = system->mainInit({}, Flags::FlagAll);
    kit::MemoryRouter::setCurrent(&main);

    constexpr int kThreads = 6;
    constexpr int kRounds = 3000;
    // The sizes lie on both sides of 512, with 512 and 513 next to each other, so that small and
    // large blocks are mixed in each thread.
    constexpr std::size_t kSizes[] = {1, 8, 16, 24, 48, 100, 200, 512, 513, 700, 4000};
    std::mutex exchangeMutex;
    std::deque<Block> exchange;
    // Atomic because the workers add to it without holding the mutex.
    std::atomic<int> damaged{0};

    // Takes the oldest block, or nothing when the queue is empty. The lock covers only the queue:
    // the caller then owns the block alone and checks and frees it unlocked.
    auto take = [&]() -> std::optional<Block> {
        std::lock_guard lock(exchangeMutex);
        if (exchange.empty()) {
            return std::nullopt;
        }
        Block b = exchange.front();
        exchange.pop_front();
        return b;
    };
    auto work = [&](int id, bool withRouter) {
        kit::MemoryRouter router;
        if (withRouter) {
            system->threadInit(router, "worker", Flags::FlagAll);
            kit::MemoryRouter::setCurrent(&router);
        }
        std::vector<Block> mine;
        for (int i = 0; i < kRounds; ++i) {
            // 7 and the 11 sizes share no factor, so a thread steps through all sizes in 11
            // rounds. For id 0 the indices run 0, 7, 3, 10, which gives 1, 512, 24 and 4000 bytes.
            const std::size_t size = kSizes[(i * 7 + id) % std::size(kSizes)];
            // The cast keeps the value modulo 256: id 2 in round 200 gives 262, stored as 6.
            const auto pattern = static_cast<unsigned char>(id * 31 + i);
            Block b = fill(kit::MemoryRouter::currentHeap().blockAlloc(size), size, pattern);
            if (i % 3 == 0) {
                std::lock_guard lock(exchangeMutex);
                // From here on the block belongs to whichever thread takes it, and this one must
                // not touch it again.
                exchange.push_back(b);
            } else {
                mine.push_back(b);
            }
            if (withRouter && i % 5 == 0) {
                // Scratch memory is freed within the same round and never enters the queue: a
                // thread uses only its own router's stack.
                void* s = router.stack().blockAlloc(size);
                std::memset(s, 0xEE, size);
                router.stack().blockFree(s, size);
            }
            // Each worker takes in 1500 rounds but gives in only 1000, so the queue tends to stay
            // short. Finding it empty is normal.
            if (i % 2 == 0) {
                if (auto other = take()) { // most likely another thread's block
                    damaged += intact(*other) ? 0 : 1;
                    kit::MemoryRouter::currentHeap().blockFree(other->p, other->size);
                }
            }
            // About 50 blocks stay live per thread and the oldest goes first, so a block sits
            // through many later allocations before it is checked.
            if (mine.size() > 50) {
                damaged += intact(mine.front()) ? 0 : 1;
                kit::MemoryRouter::currentHeap().blockFree(mine.front().p, mine.front().size);
                mine.erase(mine.begin());
            }
        }
        for (const Block& b : mine) {
            damaged += intact(b) ? 0 : 1;
            kit::MemoryRouter::currentHeap().blockFree(b.p, b.size);
        }
        if (withRouter) {
            // Cleared first, so the thread is not left with a current router that is being taken
            // down and then goes out of scope.
            kit::MemoryRouter::setCurrent(nullptr);
            system->threadQuit(router, Flags::FlagAll);
        }
    };
    {
        // The inner scope ends the life of the thread objects. The draining loop and mainQuit
        // below count on the workers having finished by then.
        std::vector<os::Thread> threads;
        for (int t = 0; t < kThreads; ++t) {
            // The last thread has no router: it uses the default heap.
            threads.emplace_back("worker", [&work, t] { work(t, t != kThreads - 1); });
        }
    }
    // Blocks of threads that have quit, freed on the main thread.
    while (auto b = take()) {
        damaged += intact(*b) ? 0 : 1;
        kit::MemoryRouter::currentHeap().blockFree(b->p, b->size);
    }
    EXPECT_EQ(damaged.load(), 0);

    system->mainQuit(Flags::FlagAll);
    system.reset();
    EXPECT_EQ(base.allocations.load(), base.frees.load());
    EXPECT_TRUE(errors.messagesOfKind(kit::Error::ErrorKind).empty());
    EXPECT_TRUE(errors.messagesOfKind(kit::Error::Warning).empty());
}

TEST_P(MemorySystemTest, RoutersOfThreadsThatNeverQuitAreTakenDownAtQuit)
{
    system->mainInit({}, Flags::FlagAll);
    {
        kit::MemoryRouter router;
        system->threadInit(router, "worker", Flags::FlagAll);
        // The heap block is returned, while the stack block below is not: the teardown has to cope
        // with a stack that still holds something.
        router.heap().blockFree(router.heap().blockAlloc(64), 64);
        router.stack().blockAlloc(64); // left on the stack
    } // the router goes without threadQuit
    kit::MemoryRouter again; // may well sit at the same address
    // Should the address be the same as before, this must still give the new router working
    // allocators and not those of the one that is gone.
    system->threadInit(again, "worker", Flags::FlagAll);
    again.stack().blockFree(again.stack().blockAlloc(32), 32);
    system->threadQuit(again, Flags::FlagAll);
    system->mainQuit(Flags::FlagAll);
    system.reset();
    // Holds only if mainQuit and the destructor also gave back what the abandoned router's
    // allocators had taken.
    EXPECT_EQ(base.allocations.load(), base.frees.load());
}

INSTANTIATE_TEST_SUITE_P(AllModes, MemorySystemTest, ::testing::ValuesIn(kSystems),
                         [](const auto& info) { return std::string(info.param.name); });

// The report is compared as exact text and in order, so sizes that were not used must not add
// lines of their own.
TEST(OptimizerMemorySystem, ReportsHowEachBlockSizeWasUsedAtQuit)
{
    testsupport::RecordingKitError errors;
    kit::OptimizerMemorySystem system(kit::MallocAllocator::instance());
    kit::MemoryRouter& main = system.mainInit({}, kit::MemorySystem::FlagAll);
    // All three blocks are live together, which sets the peak of 3. They are freed before the next
    // allocation of that size.
    void* small[3];
    for (void*& p : small) {
        p = main.heap().blockAlloc(24);
    }
    for (void* p : small) {
        main.heap().blockFree(p, 24);
    }
    // The fourth allocation of 24 bytes raises the total to 4, but with nothing else live the peak
    // stays at 3. 24 bytes are reported under 32.
    main.heap().blockFree(main.heap().blockAlloc(24), 24);
    main.heap().blockFree(main.heap().blockAlloc(1000), 1000);
    system.mainQuit(kit::MemorySystem::FlagAll);

    std::vector<std::string> texts;
    for (const auto& m : errors.messagesOfKind(kit::Error::Report)) {
        texts.push_back(m.text);
    }
    EXPECT_EQ(texts, (std::vector<std::string>{"Blocks of 32 bytes: 4 allocations, at most 3 live",
                                               "Blocks over 512 bytes: 1 allocations, at most 1 live"}));
}

} // namespace
