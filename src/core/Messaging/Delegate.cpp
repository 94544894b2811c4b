#include "core/Messaging/Delegate.h"

#include <mutex>
#include <utility>
#include <vector>

namespace Core {

namespace {

// Per-thread last-in-first-out store of invocation snapshots. Nested invocations stack on top
// of each other; indices stay valid when the vector grows.
std::vector<DelegateBase::Connection*>& scratchStack()
{
    thread_local std::vector<DelegateBase::Connection*> stack;
    return stack;
}

} // namespace

DelegateBase::Connection::Connection(std::uint32_t hash, MethodBase* clone, DelegateBase* delegate)
    : m_hash(hash)
    , m_method(RefPtr<MethodBase>::adopt(clone))
    , m_delegate(delegate)
{
}

DelegateBase::ConnectionRef::ConnectionRef(const ConnectionRef& other)
    : m_connection(other.m_connection)
{
    if (m_connection != nullptr) {
        m_connection->m_handles.fetch_add(1, std::memory_order_acq_rel);
    }
}

DelegateBase::ConnectionRef::ConnectionRef(ConnectionRef&& other) noexcept
    : m_connection(std::exchange(other.m_connection, nullptr))
{
}

DelegateBase::ConnectionRef& DelegateBase::ConnectionRef::operator=(const ConnectionRef& other)
{
    Connection* source = other.m_connection;
    if (source != nullptr) {
        source->m_handles.fetch_add(1, std::memory_order_acq_rel);
    }
    release();
    m_connection = source;
    return *this;
}

DelegateBase::ConnectionRef& DelegateBase::ConnectionRef::operator=(ConnectionRef&& other) noexcept
{
    if (this != &other) {
        release();
        m_connection = std::exchange(other.m_connection, nullptr);
    }
    return *this;
}

void DelegateBase::ConnectionRef::release()
{
    Connection* connection = std::exchange(m_connection, nullptr);
    if (connection == nullptr) {
        return;
    }
    // While this handle counts, the connection is in its table; hold the memory across the
    // decrement so a concurrent last release elsewhere cannot free it under us.
    const RefPtr<Connection> hold(connection);
    if (connection->m_handles.fetch_sub(1, std::memory_order_acq_rel) - 1 <= 0) {
        disconnect(connection->delegate(), connection);
    }
}

DelegateBase::~DelegateBase()
{
    // Connections keep their delegate alive, so none is left here.
}

DelegateBase::ConnectionRef DelegateBase::connectMethod(const MethodBase& method)
{
    const std::uint32_t hash = method.hash();
    std::lock_guard lock(m_lock);
    void* found = m_table.find(hash, [&method](void* value) {
        return static_cast<Connection*>(value)->method().equals(method);
    });
    if (found != nullptr) {
        auto* connection = static_cast<Connection*>(found);
        // A count at 0 here belongs to a last release whose removal has not run yet: it finds
        // the count raised again and keeps the connection.
        connection->m_handles.fetch_add(1, std::memory_order_acq_rel);
        return ConnectionRef(connection);
    }
    auto* connection = new Connection(hash, method.clone(), this); // its count is the table's
    m_table.insert(hash, connection);
    return ConnectionRef(connection);
}

void DelegateBase::disconnect(DelegateBase* delegate, Connection* connection)
{
    if (delegate == nullptr || connection == nullptr) {
        return;
    }
    RefPtr<Connection> removed;
    {
        std::lock_guard lock(delegate->m_lock);
        if (connection->m_handles.load(std::memory_order_acquire) <= 0 &&
            delegate->m_table.remove(connection->m_hash, connection)) {
            connection->m_connected.store(false, std::memory_order_release);
            removed = RefPtr<Connection>::adopt(connection); // the table's reference
        }
    }
}

std::size_t DelegateBase::connectionCount() const
{
    std::lock_guard lock(m_lock);
    return m_table.size();
}

DelegateBase::Snapshot::Snapshot(const DelegateBase& delegate)
    : m_base(scratchStack().size())
    , m_count(0)
{
    std::vector<Connection*>& stack = scratchStack();
    std::lock_guard lock(delegate.m_lock);
    stack.reserve(m_base + delegate.m_table.size());
    delegate.m_table.forEach([&stack](void* value) {
        auto* connection = static_cast<Connection*>(value);
        connection->addReference();
        stack.push_back(connection);
    });
    m_count = stack.size() - m_base;
}

DelegateBase::Snapshot::~Snapshot()
{
    std::vector<Connection*>& stack = scratchStack();
    for (std::size_t i = 0; i < m_count; ++i) {
        stack[m_base + i]->removeReference();
    }
    stack.resize(m_base);
}

DelegateBase::Connection* DelegateBase::Snapshot::operator[](std::size_t i) const
{
    return scratchStack()[m_base + i];
}

} // namespace Core
