#pragma once
#include "core/Messaging/ConnectionTable.h"
#include "core/Messaging/Method.h"
#include "core/Messaging/MethodInterface.h"
#include "core/RefPtr.h"
#include "core/ReferencedObject.h"
#include "core/SpinInterLock.h"

#include <atomic>
#include <cstddef>
#include <cstdint>

namespace Render {
class Device;
} // namespace Render

namespace Core {

template <class A>
class Delegate;

// The multicast callback without its argument type: the connection table, its lock and the
// connections with their handles.
class DelegateBase : public ReferencedObject {
public:
    class ConnectionRef;

    // One subscription. Its handle count says how many handles keep it subscribed; its
    // reference count only keeps the memory alive (the table, running invocations and a
    // releasing handle each hold one).
    class Connection final : public ReferencedObject {
    public:
        Connection(std::uint32_t hash, MethodBase* clone, DelegateBase* delegate);

        const MethodBase& method() const { return *m_method; }
        DelegateBase* delegate() const { return m_delegate.get(); }
        std::uint32_t hash() const { return m_hash; }
        std::int32_t handleCount() const { return m_handles.load(std::memory_order_acquire); }
        // False once the connection has left its delegate's table: it is never called again.
        bool isConnected() const { return m_connected.load(std::memory_order_acquire); }

    private:
        friend class DelegateBase;
        friend class ConnectionRef;

        std::atomic<std::int32_t> m_handles{1};
        std::atomic<bool> m_connected{true};
        std::uint32_t m_hash;
        RefPtr<MethodBase> m_method;
        RefPtr<DelegateBase> m_delegate;
    };

    // The subscriber's handle: holds one count of a connection, or nothing. Copies count
    // too; the last handle to go disconnects the method. Handles may go on any thread.
    class ConnectionRef {
    public:
        ConnectionRef() = default;
        ConnectionRef(const ConnectionRef& other);
        ConnectionRef(ConnectionRef&& other) noexcept;
        // Counts the source before uncounting the old target, so self-assignment is safe.
        ConnectionRef& operator=(const ConnectionRef& other);
        ConnectionRef& operator=(ConnectionRef&& other) noexcept;
        ~ConnectionRef() { release(); }

        // Ends this handle's count (disconnecting on the last one) and leaves the handle null.
        void reset() { release(); }

        Connection* get() const { return m_connection; }
        explicit operator bool() const { return m_connection != nullptr; }
        bool operator==(const ConnectionRef& other) const { return m_connection == other.m_connection; }

    private:
        friend class DelegateBase;
        explicit ConnectionRef(Connection* counted) : m_connection(counted) {}
        void release();

        Connection* m_connection = nullptr;
    };

    DelegateBase() = default;
    ~DelegateBase() override;

    // Removes the connection from its delegate when no handle counts it any more.
    static void disconnect(DelegateBase* delegate, Connection* connection);

    std::size_t connectionCount() const;

    // Subscribes the method to one of a render device's events (its frame, lost, reset,
    // activated and deactivated delegates).
    static ConnectionRef connectDevice(const MethodInterface<Render::Device*>& method,
                                       Delegate<Render::Device*>& delegate);

protected:
    ConnectionRef connectMethod(const MethodBase& method);

    // The connections of one invocation, in table order, each held for the invocation; they
    // live in the calling thread's scratch stack.
    class Snapshot {
    public:
        explicit Snapshot(const DelegateBase& delegate);
        ~Snapshot();
        Snapshot(const Snapshot&) = delete;
        Snapshot& operator=(const Snapshot&) = delete;

        std::size_t size() const { return m_count; }
        Connection* operator[](std::size_t i) const;

    private:
        std::size_t m_base;
        std::size_t m_count;
    };

private:
    mutable SpinInterLock m_lock;
    ConnectionTable m_table;
};

// The multicast callback over one argument: every connected method is called with it.
template <class A>
class Delegate : public DelegateBase {
public:
    using MethodType = MethodInterface<A>;

    // Subscribes the method; connecting the same binding again gives the same connection.
    ConnectionRef connect(const MethodType& method) { return connectMethod(method); }
    template <class T>
    ConnectionRef connect(T* object, void (T::*function)(A))
    {
        return connectMethod(Method<T, A>(object, function));
    }

    // Calls the methods connected when the call starts, in table order, without the lock held:
    // handlers may connect and disconnect; a connection dropped by an earlier handler of the
    // same call is skipped, one made during the call is first called by the next.
    void invoke(A argument) const
    {
        const Snapshot snapshot(*this);
        for (std::size_t i = 0; i < snapshot.size(); ++i) {
            const Connection* connection = snapshot[i];
            if (connection->isConnected()) {
                static_cast<const MethodType&>(connection->method()).invoke(static_cast<A>(argument));
            }
        }
    }
};

inline DelegateBase::ConnectionRef DelegateBase::connectDevice(const MethodInterface<Render::Device*>& method,
                                                               Delegate<Render::Device*>& delegate)
{
    return delegate.connect(method);
}

} // namespace Core
