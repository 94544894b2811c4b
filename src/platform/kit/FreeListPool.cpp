/*
 * Keeps one free list per 16-byte size class, up to 512 bytes, and passes larger requests to the
 * base allocator. When a list runs dry, a 64 KiB slab is cut into blocks for it; freed blocks
 * return to their list, and slabs go back to the base in the destructor. take and give hold the
 * lock while they change the lists. Blocks on a list stay hidden, so links are reached by showing
 * them briefly.
 */
#include "platform/kit/FreeListPool.h"

#include "platform/kit/PoolPoison.h"

namespace kit {

FreeListPool::FreeListPool(MemoryAllocator& base, Usage* usage)
    : m_base(base), m_usage(usage)
{
}

FreeListPool::~FreeListPool()
{
    for (void* slab : m_slabs) {
        // Blocks in the slab may still be hidden, so the whole slab is shown before the base
        // allocator gets it back.
        pool::show(slab, kSlabSize);
        m_base.blockFree(slab, kSlabSize);
    }
}

FreeListPool::FreeBlock* FreeListPool::nextOf(FreeBlock* block)
{
    pool::show(block, sizeof(FreeBlock));
    FreeBlock* next = block->next;
    pool::hide(block, sizeof(FreeBlock));
    return next;
}

void FreeListPool::setNext(FreeBlock* block, FreeBlock* next)
{
    pool::show(block, sizeof(FreeBlock));
    block->next = next;
    pool::hide(block, sizeof(FreeBlock));
}

void FreeListPool::handOut(void* p, std::size_t numBytes) { pool::show(p, numBytes); }

// Hides the full class size, not just the bytes requested: a 100-byte block is in class 99 / 16 =
// 6, so 7 * 16 = 112 bytes are hidden.
void FreeListPool::takeBack(void* p, std::size_t numBytes) { pool::hide(p, classSize(classOf(numBytes))); }

void* FreeListPool::blockAlloc(std::size_t numBytes)
{
    if (!isSmall(numBytes)) {
        void* p = blockAllocOrFail(m_base, numBytes);
        countAllocation(numBytes);
        return p;
    }
    std::size_t taken = 0;
    FreeBlock* block = take(classOf(numBytes), 1, taken);
    // Counted after take, so a request that ends in an exception leaves the counters alone.
    countAllocation(numBytes);
    handOut(block, numBytes);
    return block;
}

void FreeListPool::blockFree(void* p, std::size_t numBytes)
{
    if (p == nullptr) {
        return;
    }
    // Needs the same numBytes as the allocation: the size alone decides the counter, the list and
    // whether the base allocator owns the block.
    countFree(numBytes);
    if (!isSmall(numBytes)) {
        m_base.blockFree(p, numBytes);
        return;
    }
    auto* block = static_cast<FreeBlock*>(p);
    takeBack(block, numBytes);
    setNext(block, nullptr);
    give(classOf(numBytes), block, block, 1);
}

FreeListPool::FreeBlock* FreeListPool::take(std::size_t sizeClass, std::size_t count, std::size_t& taken)
{
    std::lock_guard lock(m_mutex);
    List& list = m_lists[sizeClass];
    if (list.head == nullptr) {
        // Runs under the lock taken above. If the base allocator has no memory this throws, and
        // the list is still empty but valid.
        cutSlab(sizeClass);
    }
    FreeBlock* first = list.head;
    FreeBlock* last = first;
    taken = 1;
    // Walks the list to the last block to hand out. It may stop short of count, because a
    // non-empty list is not topped up from a new slab.
    for (FreeBlock* next = nextOf(last); taken < count && next != nullptr; next = nextOf(last)) {
        last = next;
        ++taken;
    }
    list.head = nextOf(last);
    list.count -= taken;
    // Cuts the chain off from the blocks that stay in the list; without this the caller could walk
    // into blocks other threads may take.
    setNext(last, nullptr);
    return first;
}

void FreeListPool::give(std::size_t sizeClass, FreeBlock* first, FreeBlock* last, std::size_t count)
{
    std::lock_guard lock(m_mutex);
    List& list = m_lists[sizeClass];
    // The chain is spliced in front of the list through its last block, so the cost does not
    // depend on count.
    setNext(last, list.head);
    list.head = first;
    list.count += count;
}

void FreeListPool::cutSlab(std::size_t sizeClass)
{
    // Room is made before the slab is allocated, so push_back cannot throw and lose the slab.
    m_slabs.reserve(m_slabs.size() + 1);
    auto* slab = static_cast<char*>(blockAllocOrFail(m_base, kSlabSize));
    m_slabs.push_back(slab);
    const std::size_t size = classSize(sizeClass);
    List& list = m_lists[sizeClass];
    // Goes from the last whole block down to offset 0, so the list starts at the lowest address.
    // For 112-byte blocks, 65536 / 112 gives 585 blocks and the first offset is 584 * 112 = 65408.
    // The test for 0 comes before the subtraction because offset is unsigned.
    for (std::size_t offset = (kSlabSize / size - 1) * size;; offset -= size) {
        auto* block = reinterpret_cast<FreeBlock*>(slab + offset);
        block->next = list.head;
        list.head = block;
        ++list.count;
        if (offset == 0) {
            break;
        }
    }
    // Hidden last, since the loop above writes the links directly.
    pool::hide(slab, kSlabSize);
}

void FreeListPool::countAllocation(std::size_t numBytes)
{
    if (m_usage == nullptr) {
        return;
    }
    ClassUsage& usage = (*m_usage)[isSmall(numBytes) ? classOf(numBytes) : kClassCount];
    usage.allocations.fetch_add(1, std::memory_order_relaxed);
    const std::int64_t live = usage.live.fetch_add(1, std::memory_order_relaxed) + 1;
    std::int64_t peak = usage.peakLive.load(std::memory_order_relaxed);
    // A failed exchange reloads peak, so the loop ends once this thread has stored its value or
    // another has stored one at least as high.
    while (live > peak && !usage.peakLive.compare_exchange_weak(peak, live, std::memory_order_relaxed)) {
    }
}

void FreeListPool::countFree(std::size_t numBytes)
{
    if (m_usage == nullptr) {
        return;
    }
    (*m_usage)[isSmall(numBytes) ? classOf(numBytes) : kClassCount].live.fetch_sub(1, std::memory_order_relaxed);
}

} // namespace kit
