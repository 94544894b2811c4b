// Under AddressSanitizer the pools hide what they keep: a read of a pooled block after its free,
// or past the bytes asked for, is reported like one of a block of the C allocator.
#include "platform/kit/FreeListPool.h"
#include "platform/kit/MemoryRouter.h"
#include "platform/kit/PoolPoison.h"
#include "platform/kit/ScratchStack.h"
#include "platform/kit/ThreadFreeList.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>

namespace {

char readByte(const void* p, std::size_t offset)
{
    return static_cast<const volatile char*>(p)[offset];
}

struct Case {
    const char* what;
    // Allocates 24 bytes, writes them, frees the block when `free` is set; returns it.
    std::function<void*(bool free)> run;
};

TEST(PoolPoison, ReadsAfterTheFreeOrPastTheEndOfAPooledBlockAreReported)
{
    if (!kit::pool::kPoisons) {
        GTEST_SKIP() << "built without AddressSanitizer";
    }
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    constexpr std::size_t kBytes = 24; // in a class of 32
    const Case cases[] = {
        {"shared pool",
         [](bool free) {
             static kit::FreeListPool pool(kit::MallocAllocator::instance(), nullptr);
             void* p = pool.blockAlloc(kBytes);
             std::memset(p, 1, kBytes);
             if (free) {
                 pool.blockFree(p, kBytes);
             }
             return p;
         }},
        {"thread free list",
         [](bool free) {
             static kit::FreeListPool pool(kit::MallocAllocator::instance(), nullptr);
             static kit::ThreadFreeList heap(pool);
             void* p = heap.blockAlloc(kBytes);
             std::memset(p, 1, kBytes);
             if (free) {
                 heap.blockFree(p, kBytes);
             }
             return p;
         }},
        {"scratch stack",
         [](bool free) {
             static kit::ScratchStack stack(kit::MallocAllocator::instance(), 1024);
             void* p = stack.blockAlloc(kBytes);
             std::memset(p, 1, kBytes);
             if (free) {
                 stack.blockFree(p, kBytes);
             }
             return p;
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_DEATH(readByte(c.run(true), 0), "use-after-poison");
        EXPECT_DEATH(readByte(c.run(false), kBytes), "use-after-poison");
        // What was asked for stays usable, and a freed block serves again.
        void* p = c.run(true);
        void* again = c.run(false);
        EXPECT_EQ(again, p);
        EXPECT_EQ(readByte(again, kBytes - 1), 1);
    }
}

} // namespace
