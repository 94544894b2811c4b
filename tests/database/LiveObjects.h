/*
 * Puts a counting router in place of the thread's current one and restores that one at the end, so
 * nested instances must end in reverse order.
 */
#pragma once
// Counts the counted objects allocated on this thread while it lives.
#include "platform/kit/MemoryRouter.h"
#include "support/CountingAllocator.h"

namespace RecordTest {

class LiveObjects {
public:
    LiveObjects()
        : m_router(m_counter, "main"), m_previous(kit::MemoryRouter::current())
    {
        kit::MemoryRouter::setCurrent(&m_router);
    }
    ~LiveObjects() { kit::MemoryRouter::setCurrent(m_previous); }
    LiveObjects(const LiveObjects&) = delete;
    LiveObjects& operator=(const LiveObjects&) = delete;

    int count() const { return m_counter.allocations - m_counter.frees; }

private:
    // Declared ahead of the router, which is built on it and destroyed before it.
    testsupport::CountingAllocator m_counter{kit::MallocAllocator::instance()};
    kit::MemoryRouter m_router;
    kit::MemoryRouter* m_previous;
};

} // namespace RecordTest
