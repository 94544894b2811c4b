#include "core/Vfs/ResourceBase.h"

namespace Core {

ResourceBase::ResourceBase(ResourceData& record, ResourceManagerBase& manager)
    : m_record(&record), m_id(record.id()), m_manager(&manager)
{
}

ResourceBase::~ResourceBase()
{
    m_manager->release(m_id, this);
    m_manager.reset();
}

bool ResourceBase::requestLoad() { return m_manager->load(m_id); }

bool ResourceBase::tryAddReference() const
{
    // Acquire on every read: a count of 0 seen here orders the dying holder's last use of the
    // record before whatever this thread does next (an eviction may free the record).
    std::uint32_t old = m_countWord.load(std::memory_order_acquire);
    do {
        if (old == 0) {
            return false;
        }
    } while (!m_countWord.compare_exchange_weak(old, old + kCountUnit, std::memory_order_acq_rel,
                                                std::memory_order_acquire));
    return true;
}

} // namespace Core
