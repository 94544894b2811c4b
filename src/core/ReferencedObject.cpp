/*
 * Implements the reference count and the allocation of counted objects. The checked class changes
 * the count with atomic exchanges, the unchecked one with a plain load and store on the same word.
 * The methods are not virtual, so the static type of the pointer decides which pair runs.
 */
#include "core/ReferencedObject.h"

#include "platform/kit/MemoryRouter.h"

#include <new>

namespace Core {

void* ReferencedObject::operator new(std::size_t size)
{
    // A heap that is the base allocator itself answers null when memory runs out.
    if (void* p = kit::MemoryRouter::currentHeap().blockAlloc(size)) {
        return p;
    }
    throw std::bad_alloc();
}

void ReferencedObject::operator delete(void* p, std::size_t size)
{
    // The destructor is virtual, so size is that of the complete object even when it is deleted
    // through this base.
    kit::MemoryRouter::currentHeap().blockFree(p, size);
}

ReferencedObject::ReferencedObject()
    : m_countWord(kCountUnit)
{
}

void ReferencedObject::addReference() const
{
    std::uint32_t old = m_countWord.load(std::memory_order_relaxed);
    // A failed exchange reloads old, so each retry adds to the current count.
    while (!m_countWord.compare_exchange_weak(old, old + kCountUnit, std::memory_order_relaxed)) {
    }
}

void ReferencedObject::removeReference() const
{
    std::uint32_t old = m_countWord.load(std::memory_order_relaxed);
    std::uint32_t next = 0;
    do {
        next = old - kCountUnit;
    } while (!m_countWord.compare_exchange_weak(old, next, std::memory_order_acq_rel));
    // old is the value the successful exchange replaced, so only one thread sees the drop from 1
    // to 0.
    if (old == 1) {
        delete this;
    }
}

void ReferencedObjectUnchecked::addReference() const
{
    // Two separate steps: a second thread changing the count in between would have its change
    // overwritten.
    m_countWord.store(m_countWord.load(std::memory_order_relaxed) + kCountUnit, std::memory_order_relaxed);
}

void ReferencedObjectUnchecked::removeReference() const
{
    const std::uint32_t next = m_countWord.load(std::memory_order_relaxed) - kCountUnit;
    m_countWord.store(next, std::memory_order_relaxed);
    if (next == 0) {
        delete this;
    }
}

} // namespace Core
