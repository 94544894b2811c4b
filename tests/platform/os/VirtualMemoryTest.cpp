/*
 * Checks the page sizes the system reports and the life of a memory range from reservation through
 * partial commit to release. The steps build on one another: each query reads the state that the
 * call before it left, and the whole range goes back in one release.
 */
#include "platform/os/SystemInfo.h"
#include "platform/os/VirtualMemory.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

TEST(SystemInfo, ReportsUsableSizes)
{
    EXPECT_GE(os::processorCount(), 1U);
    const std::size_t page = os::pageSize();
    EXPECT_NE(page, 0U);
    // A power of two shares no bit with the number below it: 4096 & 4095 is 0.
    EXPECT_EQ(page & (page - 1), 0U);
    EXPECT_EQ(os::allocationGranularity() % page, 0U);
}

TEST(VirtualMemory, ReservedMemoryIsCommittedInPartsAndReleasedAsAWhole)
{
    constexpr std::size_t kSize = 8 << 20;
    constexpr std::size_t kCommitted = 1 << 20;
    auto* base = static_cast<char*>(os::reserveMemory(kSize));
    ASSERT_NE(base, nullptr);

    // Neighbouring mappings of the same kind may be listed as one run with ours.
    const auto contains = [](const os::MemoryRegion& r, const char* from, const char* to) {
        const auto* start = static_cast<const char*>(r.base);
        return start <= from && start + r.size >= to;
    };
    os::MemoryRegion region = os::queryMemory(base);
    EXPECT_EQ(region.state, os::MemoryState::Reserved);
    EXPECT_TRUE(contains(region, base, base + kSize));

    ASSERT_TRUE(os::commitMemory(base, kCommitted));
    std::memset(base, 0x5A, kCommitted);
    region = os::queryMemory(base + 100);
    EXPECT_EQ(region.state, os::MemoryState::Committed);
    EXPECT_TRUE(contains(region, base, base + kCommitted));
    // The end can be checked exactly, because the bytes after it are still only reserved and so
    // cannot join this run.
    EXPECT_EQ(static_cast<char*>(region.base) + region.size, base + kCommitted);
    region = os::queryMemory(base + kCommitted);
    EXPECT_EQ(region.state, os::MemoryState::Reserved);
    EXPECT_EQ(region.base, base + kCommitted);
    EXPECT_TRUE(contains(region, base + kCommitted, base + kSize));

    ASSERT_TRUE(os::releaseMemory(base, kSize));
    EXPECT_EQ(os::queryMemory(base).state, os::MemoryState::Free);
}

TEST(VirtualMemory, NothingIsReservedForZeroBytes)
{
    EXPECT_EQ(os::reserveMemory(0), nullptr);
}

} // namespace
