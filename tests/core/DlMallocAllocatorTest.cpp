/*
 * Tests the allocator's block and buffer calls, then the region grower beneath it. morecore moves
 * a break inside one reserved region: growth returns the old break, shrinking the new one, zero
 * the current one, and a refused request the failure value. Memory is committed behind the break
 * in steps, which the tests observe through os::queryMemory.
 */
#include "core/DlMallocAllocator.h"
#include "platform/os/VirtualMemory.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

using Core::DlMallocAllocator;

TEST(DlMallocAllocator, AllocatesFreesAndResizes)
{
    DlMallocAllocator& a = DlMallocAllocator::instance();
    EXPECT_EQ(&a, &DlMallocAllocator::instance());

    std::size_t size = 48;
    // The size is read back after the call and must still be 48, so the request was not rounded
    // up.
    auto* p = static_cast<char*>(a.bufRealloc(nullptr, 0, size)); // no old block: a new one
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(size, 48U);
    // The 15 bytes are 14 characters and the terminating zero, which the string comparison after
    // the resize relies on.
    std::memcpy(p, "merchant house", 15);
    size = 4096;
    p = static_cast<char*>(a.bufRealloc(p, 48, size));
    ASSERT_NE(p, nullptr);
    EXPECT_STREQ(p, "merchant house");
    a.bufFree(p, size);

    void* q = a.blockAlloc(0);
    EXPECT_NE(q, nullptr);
    a.blockFree(q, 0);
}

TEST(DlMallocAllocator, ReportsNoStatisticsAndTheSizeItIsGiven)
{
    DlMallocAllocator& a = DlMallocAllocator::instance();
    void* p = a.blockAlloc(100);
    const auto stats = a.memoryStatistics();
    EXPECT_EQ(stats.allocated, 0U);
    EXPECT_EQ(stats.inUse, 0U);
    EXPECT_EQ(stats.peakInUse, 0U);
    EXPECT_EQ(stats.available, 0U);
    EXPECT_EQ(a.allocatedSize(p, 100), 100U);
    // The answer is the size passed in, even 7 for a block of 100 bytes, so callers must remember
    // the real size.
    EXPECT_EQ(a.allocatedSize(p, 7), 7U);
    a.resetPeakMemoryStatistics();
    a.blockFree(p, 100);
}

// The region grower keeps process-wide state: every test starts and ends without a region.
class MoreCoreTest : public ::testing::Test {
protected:
    void SetUp() override { DlMallocAllocator::releaseRegion(); }
    void TearDown() override { DlMallocAllocator::releaseRegion(); }

    static char* grow(std::ptrdiff_t n) { return static_cast<char*>(DlMallocAllocator::morecore(n)); }
    static char* failure() { return static_cast<char*>(DlMallocAllocator::moreCoreFailure()); }

    static constexpr std::ptrdiff_t k64K = 0x10000;
    static constexpr std::ptrdiff_t k1M = 0x100000;
    // 384 MiB, the whole span the break can move in.
    static constexpr std::ptrdiff_t kRegion = 0x18000000;
};

TEST_F(MoreCoreTest, ZeroBeforeAnyGrowthReturnsTheRegionStartWithTheFirst32MiBCommitted)
{
    char* start = grow(0);
    ASSERT_NE(start, failure());
    ASSERT_NE(start, nullptr);
    EXPECT_EQ(grow(0), start);

    os::MemoryRegion committed = os::queryMemory(start);
    EXPECT_EQ(committed.state, os::MemoryState::Committed);
    EXPECT_EQ(static_cast<char*>(committed.base) + committed.size, start + 0x2000000);
    os::MemoryRegion reserved = os::queryMemory(start + 0x2000000);
    EXPECT_EQ(reserved.state, os::MemoryState::Reserved);
    // At least, not exactly: the reserved run has to reach the region's end but may be reported as
    // longer.
    EXPECT_GE(static_cast<char*>(reserved.base) + reserved.size, start + kRegion);
}

TEST_F(MoreCoreTest, GrowsAndShrinksTheBreak)
{
    char* start = grow(0);
    EXPECT_EQ(grow(3 * k64K), start);           // the old break
    EXPECT_EQ(grow(0), start + 3 * k64K);
    EXPECT_EQ(grow(-2 * k64K), start + k64K);   // the new break
    EXPECT_EQ(grow(0), start + k64K);
    start[0] = 1;
    start[k64K - 1] = 1;
}

TEST_F(MoreCoreTest, CommitsBeyondTheCommittedEndInStepsOfAtLeastOneMiB)
{
    char* start = grow(0);
    EXPECT_EQ(grow(0x2000000 - k64K), start);
    // The break goes from 64 KiB below the 32 MiB mark to 64 KiB above it. Only 64 KiB are
    // lacking, yet a full 1 MiB is committed, so the end moves to 33 MiB.
    char* brk = grow(2 * k64K); // crosses the committed end: one more step of 1 MiB
    EXPECT_EQ(brk, start + 0x2000000 - k64K);
    brk[2 * k64K - 1] = 1;
    os::MemoryRegion committed = os::queryMemory(start);
    EXPECT_EQ(static_cast<char*>(committed.base) + committed.size, start + 0x2000000 + k1M);

    // The break ends at 40 MiB and 64 KiB, while the committed end moves by the full 8 MiB from 33
    // to 41 MiB.
    char* big = grow(8 * k1M); // larger than a step: the request itself is committed
    big[8 * k1M - 1] = 1;
    committed = os::queryMemory(start);
    EXPECT_EQ(static_cast<char*>(committed.base) + committed.size, start + 0x2000000 + 9 * k1M);
}

TEST_F(MoreCoreTest, RequestsBeyond384MiBReturnMinusOneAndChangeNothing)
{
    char* start = grow(0);
    EXPECT_EQ(grow(kRegion + k64K), failure());
    EXPECT_EQ(grow(0), start);

    // Grow in 16 MiB steps until the region is used up.
    std::ptrdiff_t total = 0;
    while (grow(16 * k1M) != failure()) {
        total += 16 * k1M;
    }
    // With steps of 16 MiB the two bounds accept a total of 368 or 384 MiB.
    EXPECT_LE(total, kRegion);
    EXPECT_GT(total, kRegion - 32 * k1M);
    EXPECT_EQ(grow(0), start + total);
    start[total - 1] = 1;
    EXPECT_EQ(grow(kRegion), failure());
    EXPECT_EQ(grow(0), start + total);
}

TEST_F(MoreCoreTest, RefusesRequestsThatAreNotMultiplesOf64KiBOrBelowTheStart)
{
    char* start = grow(0);
    EXPECT_EQ(grow(4096), failure());
    EXPECT_EQ(grow(-1), failure());
    // The break is still at the start, so even a well-formed step of 64 KiB down has to be
    // refused.
    EXPECT_EQ(grow(-k64K), failure());
    EXPECT_EQ(grow(0), start);
}

} // namespace
