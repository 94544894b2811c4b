/*
 * Runs the default buffer calls of the allocator base class over a subclass that implements just
 * the block calls and records each block's size, so that a lost block or a free with the wrong
 * size shows.
 */
#include "platform/kit/MemoryRouter.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>

namespace {

// Keeps the size of every block it handed out, to check the defaults free with the right size.
class CountingAllocator final : public kit::MemoryAllocator {
public:
    void* blockAlloc(std::size_t numBytes) override
    {
        void* p = kit::MallocAllocator::instance().blockAlloc(numBytes);
        live[p] = numBytes;
        return p;
    }
    void blockFree(void* p, std::size_t numBytes) override
    {
        // at throws for a pointer that is not live, so a second free or a foreign pointer fails
        // the test too.
        EXPECT_EQ(live.at(p), numBytes);
        live.erase(p);
        kit::MallocAllocator::instance().blockFree(p, numBytes);
    }

    std::map<void*, std::size_t> live;
};

TEST(MemoryAllocator, DefaultBufferResizeKeepsTheContentsAndFreesTheOldBuffer)
{
    CountingAllocator allocator;
    std::size_t size = 8;
    auto* buffer = static_cast<char*>(allocator.bufAlloc(size));
    EXPECT_EQ(size, 8u);
    std::memcpy(buffer, "abcdefgh", 8);

    std::size_t grown = 32;
    auto* bigger = static_cast<char*>(allocator.bufRealloc(buffer, size, grown));
    EXPECT_EQ(grown, 32u);
    EXPECT_EQ(std::memcmp(bigger, "abcdefgh", 8), 0);
    EXPECT_EQ(allocator.live.size(), 1u);

    // Shrinking can keep just the 3 bytes that fit; the old size, 32, is needed to free the bigger
    // block.
    std::size_t shrunk = 3;
    auto* smaller = static_cast<char*>(allocator.bufRealloc(bigger, grown, shrunk));
    EXPECT_EQ(std::memcmp(smaller, "abc", 3), 0);
    allocator.bufFree(smaller, shrunk);

    std::size_t fresh = 4;
    // A null old buffer of size 0 makes the call a plain allocation.
    allocator.bufFree(allocator.bufRealloc(nullptr, 0, fresh), fresh);
    EXPECT_TRUE(allocator.live.empty());
}

} // namespace
