#pragma once
// Stand-ins for the queues and wrappers that the server and the client core own: the server's
// send queue, the receive queues with a creator per type number, and the two wrappers of a
// shared database action.
#include "core/RefPtr.h"
#include "shared/DbAction/ActionBase.h"
#include "shared/DbAction/ActionBaseQueue.h"
#include "shared/DbAction/ActionContext.h"
#include "shared/DbAction/SharedActions.h"

#include <array>
#include <cstdint>
#include <deque>
#include <functional>
#include <type_traits>
#include <vector>

namespace TestSupport {

// A context with nothing in it, for an action applied on its own where it needs no side's data.
Shared::ActionContext& plainContext();

inline int g_serverBookkeeping = 0; // executes of server wrappers
inline int g_clientNotifications = 0; // executes of client wrappers

// Server::ServerActionDbUpdate: the shared execute, then the server's bookkeeping.
template <class X>
class ServerDbUpdate : public X {
public:
    using X::X;
    void execute(Shared::ActionContext& context) override
    {
        X::execute(context);
        ++g_serverBookkeeping;
    }
};

// Client::ActionDbUpdate: read as the shared action, write nothing, execute and notify.
template <class X>
class ClientDbUpdate : public X {
public:
    using X::X;
    void write(Shared::Translation&, Shared::ActionWriter&) const override {}
    void execute(Shared::ActionContext& context) override
    {
        X::execute(context);
        ++g_clientNotifications;
    }
};

// The shared table of the queue's direction.
template <class T>
struct SharedTable;
template <>
struct SharedTable<Shared::Sv2ClActionType> {
    using Type = Shared::SharedSv2ClActions;
};
template <>
struct SharedTable<Shared::Cl2SvActionType> {
    using Type = Shared::SharedCl2SvActions;
};

// A receive queue: it starts with the client's class (ClientDbUpdate) of every row of the
// shared table, and a test may set another creator for a number.
template <class T>
class ReceiveQueue : public Shared::ActionBaseQueue<T> {
public:
    using Action = Shared::ActionBase<T>;
    using Creator = std::function<Action*()>;
    using Table = typename SharedTable<T>::Type;

    ReceiveQueue();

    void setCreator(T type, Creator creator);
    // The class A for A's own number.
    template <class A>
    void add()
    {
        setCreator(A::kType, [] { return new A(); });
    }
    // A under another number.
    template <class A>
    void addAs(T type)
    {
        setCreator(type, [] { return new A(); });
    }
    // No creator for the number: reading it is an unknown number.
    void remove(T type);

    Action* create(std::uint32_t type) override;
    bool peerMaySend(std::uint32_t type) const override;

private:
    std::array<Creator, 256> m_creators;
};

// Both directions are compiled once, with the client's class of every shared row.
extern template class ReceiveQueue<Shared::Sv2ClActionType>;
extern template class ReceiveQueue<Shared::Cl2SvActionType>;

// Server::SendActionQueue: at-once actions join the executed list and run when pushed, the
// others when flushed; the flush writes the executed list in execution order.
class ServerSendQueue {
public:
    // The server's actions are applied in its context (its Translation, sea map, rule tables).
    ServerSendQueue(Shared::Translation& translation, Shared::ActionContext& context)
        : m_translation(translation), m_context(context)
    {
    }

    // Takes over the caller's reference; null is ignored.
    void push(Shared::Sv2ClAction* action);
    void flush(std::vector<std::uint8_t>& stream);
    // Drops what is queued without executing or writing it.
    void clear();

    std::size_t pendingCount() const { return m_pending.size(); }

private:
    Shared::Translation& m_translation;
    Shared::ActionContext& m_context;
    Shared::Sv2ClActionQueue m_executed;
    std::deque<Core::RefPtr<Shared::Sv2ClAction>> m_pending;
};

} // namespace TestSupport
