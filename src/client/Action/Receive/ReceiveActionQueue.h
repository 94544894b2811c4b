#pragma once
#include "client/Action/Receive/ClientSide.h"
#include "shared/DbAction/ActionBaseQueue.h"
#include "shared/DbAction/Sv2ClActionType.h"

#include <cstdint>

namespace Shared {
class ActionContext;
} // namespace Shared

namespace Client {

class ClientData;

// The server's actions that reached the client, in arrival order, until the client's next update
// executes them. Every number of the server's stream has one row of the client's table
// (ClientActions.h): the object the client makes for it and what that object acts on.
class ReceiveActionQueue : public Shared::ActionBaseQueue<Shared::Sv2ClActionType> {
public:
    using Kind = SideKind;
    using Context = ReceiveContext;

    // Makes the row's object holding the client where its class holds one.
    using Creator = Action* (*)(ClientData* client);
    struct Row {
        Kind kind = Kind::None;
        Context context = Context::None;
        Creator create = nullptr;
    };

    static constexpr std::uint32_t kNumbers = static_cast<std::uint32_t>(Shared::Sv2ClActionType::Count);

    // The row of a number; an empty row for one that is not assigned or beyond the table.
    static Row row(std::uint32_t number);
    // Whether an action of the number is executed with the client's sea map: where its row's
    // context names it.
    static bool executesWithSeaMap(std::uint32_t number);

    ClientData* owner() const { return m_owner; }
    // Set by the client on itself when it is initialised; the objects created keep it.
    void setOwner(ClientData* owner) { m_owner = owner; }

    // A new action of the number's row (count 1, type set, references empty, holding the owner
    // where its class holds the client); none for an unassigned number.
    Action* create(std::uint32_t type) override;
    bool peerMaySend(std::uint32_t type) const override;

    // Takes every queued action off the queue, then executes them in arrival order, each in the
    // client's context, whose sea map it sees only where its row gives it one, and lets them go.
    // Actions that arrive meanwhile wait for the next call.
    void execute(const Shared::ActionContext& client);

private:
    ClientData* m_owner = nullptr;
};

} // namespace Client
