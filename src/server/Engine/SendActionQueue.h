#pragma once
// The server's outgoing actions: everything that changes the world is queued here, applied to
// the server's own database, and written for the clients in the order it was applied.
#include "core/RefPtr.h"
#include "shared/DbAction/ActionBase.h"
#include "shared/DbAction/ActionBaseQueue.h"

#include <cstdint>
#include <deque>
#include <vector>

namespace Shared {
class ActionContext;
class Translation;
} // namespace Shared

namespace Server {

class ServerData;

class SendActionQueue {
public:
    // The applied actions as they are written for the clients. A send queue: it never reads a
    // stream, so it creates no action.
    class PrivateQueue : public Shared::Sv2ClActionQueue {};

    // Actions apply in the server's context and name records by the server's Translation.
    SendActionQueue(Shared::ActionContext& context, Shared::Translation& translation)
        : m_context(context), m_translation(translation)
    {
    }
    SendActionQueue(const SendActionQueue&) = delete;
    SendActionQueue& operator=(const SendActionQueue&) = delete;

    ServerData* owner() const { return m_owner; }
    void setOwner(ServerData* owner) { m_owner = owner; }

    // Takes over the caller's reference; null is ignored. An action that must be in force at
    // once is applied here and joins the applied actions, so it is written ahead of pending
    // ones pushed before it; the others wait for the next flush.
    void push(Shared::Sv2ClAction* action);
    // Applies the pending actions in order (and those they queue meanwhile), then writes every
    // applied action into the stream and lets it go. Nothing happens without an owner.
    void flush(std::vector<std::uint8_t>& stream);
    // Applies the pending actions and lets every action go unwritten (the world run forward
    // before a game starts is nobody's to see).
    void applyAndDiscard();
    // Lets every action go, unapplied and unwritten.
    void clear();

    bool empty() const { return m_pending.empty() && m_applied.empty(); }
    std::size_t pendingCount() const { return m_pending.size(); }

private:
    void applyPending();

    Shared::ActionContext& m_context;
    Shared::Translation& m_translation;
    ServerData* m_owner = nullptr;
    PrivateQueue m_applied;
    std::deque<Core::RefPtr<Shared::Sv2ClAction>> m_pending;
};

} // namespace Server
