/*
 * Checks a stack allocator that carves blocks from chunks taken from a counting source. The tests
 * follow addresses, the number of live blocks and the calls that reach the source, through frees
 * in order, out of order and of blocks that are not live. Since memory is reused from the top
 * down, the order of the calls in each test decides the addresses it expects.
 */
#include "platform/kit/MemoryRouter.h"
#include "platform/kit/ScratchStack.h"
#include "support/CountingAllocator.h"
#include "support/RecordingKitError.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>

namespace {

class ScratchStackTest : public ::testing::Test {
protected:
    static constexpr std::size_t kChunk = 1024;
    testsupport::CountingAllocator source{kit::MallocAllocator::instance()};
};

TEST_F(ScratchStackTest, ReusesTheTopAfterEachFree)
{
    kit::ScratchStack stack(source, kChunk);
    void* a = stack.blockAlloc(100);
    void* b = stack.blockAlloc(10);
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(a) % kit::ScratchStack::kAlignment, 0U);
    // 100 bytes take up 7 × 16 = 112, so the next block starts there.
    EXPECT_EQ(static_cast<char*>(b), static_cast<char*>(a) + 112); // 100 rounded up to 16
    std::memset(a, 1, 100);
    std::memset(b, 2, 10);
    stack.blockFree(b, 10);
    EXPECT_EQ(stack.blockAlloc(10), b);
    EXPECT_EQ(source.allocations.load(), 1); // one chunk so far
}

TEST_F(ScratchStackTest, ABlockFreedOutOfOrderIsReclaimedWithTheBlocksAboveIt)
{
    kit::ScratchStack stack(source, kChunk);
    void* a = stack.blockAlloc(64);
    void* b = stack.blockAlloc(64);
    stack.blockFree(a, 64);
    // The freed block still counts as live, because its space cannot be reused while another block
    // lies above it.
    EXPECT_EQ(stack.liveBlocks(), 2U);
    EXPECT_NE(stack.blockAlloc(64), a); // a is still under b
    // This is the block allocated two lines up, found by its address: it follows b directly, as 64
    // is already a multiple of 16.
    stack.blockFree(static_cast<char*>(b) + 64, 64);
    // Freeing b uncovers a, which was freed earlier, and both are reclaimed at once: the count
    // drops from 2 to 0.
    stack.blockFree(b, 64);
    EXPECT_EQ(stack.liveBlocks(), 0U);
    EXPECT_EQ(stack.blockAlloc(64), a);
}

TEST_F(ScratchStackTest, GrowsByChunksAndSendsLargeBlocksToTheSource)
{
    {
        kit::ScratchStack stack(source, kChunk);
        // Leaves 16 of the chunk's 1024 bytes, too few for the 64 asked for next.
        void* first = stack.blockAlloc(kChunk - 16);
        void* second = stack.blockAlloc(64); // does not fit: a second chunk
        EXPECT_EQ(stack.chunkCount(), 2U);
        // A block larger than a chunk is the source's third allocation and adds no chunk. Its free
        // goes straight back to the source.
        void* large = stack.blockAlloc(4 * kChunk);
        EXPECT_EQ(source.allocations.load(), 3);
        stack.blockFree(large, 4 * kChunk);
        EXPECT_EQ(source.frees.load(), 1);
        stack.blockFree(second, 64);
        stack.blockFree(first, kChunk - 16);
        // Exactly one chunk's worth fits, which fills the first chunk and sends the next 16 bytes
        // to the start of the second.
        EXPECT_EQ(stack.blockAlloc(kChunk), first); // the spare chunk is kept for reuse
        EXPECT_EQ(stack.blockAlloc(16), second);
        EXPECT_EQ(stack.chunkCount(), 2U);
        stack.blockAlloc(3 * kChunk); // left live: the destructor frees it
    }
    EXPECT_EQ(source.allocations.load(), source.frees.load());
}

TEST_F(ScratchStackTest, FreeingABlockThatIsNotLiveIsAnAssert)
{
    testsupport::RecordingKitError errors;
    kit::ScratchStack stack(source, kChunk);
    int other = 0;
    void* a = stack.blockAlloc(32);
    // One pointer never came from the stack and the other is freed twice. Each gives one assert
    // and leaves the live count alone, so it ends at 0 and does not wrap around.
    stack.blockFree(&other, sizeof other);
    stack.blockFree(a, 32);
    stack.blockFree(a, 32);
    ASSERT_EQ(errors.messages().size(), 2U);
    EXPECT_EQ(errors.messages()[0].kind, kit::Error::Assert);
    EXPECT_EQ(stack.liveBlocks(), 0U);
}

} // namespace
