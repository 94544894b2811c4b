/*
 * Damages or misuses blocks of a checking allocator on purpose and compares the reports with the
 * expected ids and texts. The fixture starts the memory system for each test and collects its
 * messages, so a fault is recorded and the test goes on. Without the collector a double free ends
 * the process, which the last test shows in a child.
 */
#include "platform/kit/CheckingMemorySystem.h"
#include "platform/kit/MemoryRouter.h"
#include "platform/os/Fatal.h"
#include "support/RecordingKitError.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

using Checking = kit::CheckingAllocator;

class CheckingMemorySystemTest : public ::testing::Test {
protected:
    void SetUp() override { heap = &system.mainInit({}, kit::MemorySystem::FlagAll).heap(); }
    // Runs after the leak test as well, which has already quit by itself, so a second quit must be
    // harmless.
    void TearDown() override { system.mainQuit(kit::MemorySystem::FlagAll); }

    std::vector<std::uint32_t> errorIds() const
    {
        std::vector<std::uint32_t> ids;
        for (const auto& m : errors.messagesOfKind(kit::Error::ErrorKind)) {
            ids.push_back(m.id);
        }
        return ids;
    }

    // Declared before the system, so it is in place when the system is built and still there when
    // it is destroyed.
    testsupport::RecordingKitError errors;
    kit::CheckingMemorySystem system{kit::MallocAllocator::instance()};
    kit::MemoryAllocator* heap = nullptr;
};

TEST_F(CheckingMemorySystemTest, EveryAllocatorOfTheRouterChecks)
{
    kit::MemoryRouter& main = *system.mainRouter();
    EXPECT_EQ(&main.heap(), &system.checkingAllocator());
    EXPECT_EQ(&main.temp(), &system.checkingAllocator());
    EXPECT_EQ(&main.debug(), &system.checkingAllocator());
}

TEST_F(CheckingMemorySystemTest, ACleanBlockIsFreedWithoutAReport)
{
    void* p = heap->blockAlloc(32);
    std::memset(p, 0, 32);
    heap->blockFree(p, 32);
    EXPECT_TRUE(errors.messages().empty());
    EXPECT_EQ(system.checkingAllocator().liveBlocks(), 0U);
}

TEST_F(CheckingMemorySystemTest, ReportsADoubleFree)
{
    void* p = heap->blockAlloc(32);
    heap->blockFree(p, 32);
    heap->blockFree(p, 32);
    EXPECT_EQ(errorIds(), std::vector<std::uint32_t>{Checking::kDoubleFreeId});
    EXPECT_NE(errors.messages()[0].text.find("Double free"), std::string::npos);
}

TEST_F(CheckingMemorySystemTest, ReportsAFreeOfABlockItNeverHandedOut)
{
    alignas(16) char local[64] = {};
    // The pointer lies one guard size into the array, so that the bytes in front of it, where a
    // guard would be, still belong to the array.
    heap->blockFree(local + Checking::kGuardSize, 16);
    EXPECT_EQ(errorIds(), std::vector<std::uint32_t>{Checking::kUnknownBlockId});
}

TEST_F(CheckingMemorySystemTest, ReportsOverrunsOnEitherSideAndStillFreesTheBlock)
{
    struct Case {
        std::ptrdiff_t offset;
        const char* side;
    };
    // The nearest and the farthest guard byte on each side: for 24 bytes, offset 24 is the first
    // one behind the block and -1 the last one in front.
    for (const Case& c : {Case{24, "after"}, Case{24 + Checking::kGuardSize - 1, "after"}, Case{-1, "before"},
                          Case{-static_cast<std::ptrdiff_t>(Checking::kGuardSize), "before"}}) {
        errors.clear();
        auto* p = static_cast<char*>(heap->blockAlloc(24));
        p[c.offset] = 0; // into the guard bytes
        heap->blockFree(p, 24);
        ASSERT_EQ(errorIds(), std::vector<std::uint32_t>{Checking::kOverrunId}) << c.offset;
        EXPECT_NE(errors.messages()[0].text.find(c.side), std::string::npos) << errors.messages()[0].text;
        EXPECT_EQ(system.checkingAllocator().liveBlocks(), 0U);
    }
}

TEST_F(CheckingMemorySystemTest, ReportsAFreeWithTheWrongSize)
{
    void* p = heap->blockAlloc(40);
    heap->blockFree(p, 48);
    EXPECT_EQ(errorIds(), std::vector<std::uint32_t>{Checking::kSizeMismatchId});
    EXPECT_EQ(system.checkingAllocator().liveBlocks(), 0U);
}

TEST_F(CheckingMemorySystemTest, ReportsBlocksLeakedAtQuitAndFreesThem)
{
    // Allocations are numbered from 1 and a number is not given again: the first block is freed,
    // so 2 and 3 remain, with 20 + 30 = 50 bytes in the closing summary.
    void* kept = heap->blockAlloc(10);
    heap->blockAlloc(20);
    heap->blockFree(kept, 10);
    heap->blockAlloc(30);
    system.mainQuit(kit::MemorySystem::FlagAll);
    const auto leaks = errors.messagesOfKind(kit::Error::Warning);
    ASSERT_EQ(leaks.size(), 3U);
    EXPECT_NE(leaks[0].text.find("allocation 2 (20 bytes)"), std::string::npos) << leaks[0].text;
    EXPECT_NE(leaks[1].text.find("allocation 3 (30 bytes)"), std::string::npos) << leaks[1].text;
    EXPECT_EQ(leaks[2].text, "2 blocks (50 bytes) leaked");
    EXPECT_EQ(leaks[2].id, Checking::kLeakId);
    EXPECT_EQ(system.checkingAllocator().liveBlocks(), 0U);
}

TEST(CheckingMemorySystemDeathTest, ADoubleFreeEndsTheProcessWithoutAnErrorHandler)
{
    // The threadsafe style runs the test binary anew for the child instead of going on from a bare
    // fork. The system is built inside the statement, so it lives and ends in that child.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            kit::CheckingMemorySystem system(kit::MallocAllocator::instance());
            kit::MemoryAllocator& heap = system.mainInit({}, kit::MemorySystem::FlagAll).heap();
            void* p = heap.blockAlloc(8);
            heap.blockFree(p, 8);
            heap.blockFree(p, 8);
        },
        ::testing::ExitedWithCode(os::kFatalExitCode), "Double free");
}

} // namespace
