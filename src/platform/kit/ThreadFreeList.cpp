#include "platform/kit/ThreadFreeList.h"

namespace kit {

void* ThreadFreeList::blockAlloc(std::size_t numBytes)
{
    if (!FreeListPool::isSmall(numBytes)) {
        return m_pool.blockAlloc(numBytes);
    }
    List& list = m_lists[FreeListPool::classOf(numBytes)];
    if (list.head == nullptr) {
        list.head = m_pool.take(FreeListPool::classOf(numBytes), kBatch, list.count);
    }
    FreeListPool::FreeBlock* block = list.head;
    list.head = FreeListPool::nextOf(block);
    --list.count;
    m_pool.countAllocation(numBytes);
    FreeListPool::handOut(block, numBytes);
    return block;
}

void ThreadFreeList::blockFree(void* p, std::size_t numBytes)
{
    if (p == nullptr) {
        return;
    }
    if (!FreeListPool::isSmall(numBytes)) {
        m_pool.blockFree(p, numBytes);
        return;
    }
    m_pool.countFree(numBytes);
    const std::size_t sizeClass = FreeListPool::classOf(numBytes);
    List& list = m_lists[sizeClass];
    auto* block = static_cast<FreeListPool::FreeBlock*>(p);
    FreeListPool::takeBack(block, numBytes);
    FreeListPool::setNext(block, list.head);
    list.head = block;
    if (++list.count > kMaxKept) {
        FreeListPool::FreeBlock* last = list.head;
        for (std::size_t i = 1; i < kBatch; ++i) {
            last = FreeListPool::nextOf(last);
        }
        FreeListPool::FreeBlock* first = list.head;
        list.head = FreeListPool::nextOf(last);
        list.count -= kBatch;
        m_pool.give(sizeClass, first, last, kBatch);
    }
}

void ThreadFreeList::returnAll()
{
    for (std::size_t sizeClass = 0; sizeClass < m_lists.size(); ++sizeClass) {
        List& list = m_lists[sizeClass];
        if (list.head == nullptr) {
            continue;
        }
        FreeListPool::FreeBlock* last = list.head;
        for (FreeListPool::FreeBlock* next = FreeListPool::nextOf(last); next != nullptr;
             next = FreeListPool::nextOf(last)) {
            last = next;
        }
        m_pool.give(sizeClass, list.head, last, list.count);
        list = {};
    }
}

} // namespace kit
