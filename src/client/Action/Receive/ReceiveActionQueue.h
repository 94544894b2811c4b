#pragma once
#include "shared/DbAction/ActionBaseQueue.h"
#include "shared/DbAction/Sv2ClActionType.h"

#include <cstdint>

namespace Shared {
class ActionContext;
} // namespace Shared

namespace Client {

class ClientData;

// The server's actions that reached the client, in arrival order, until the client's next update
// executes them. Every number of the server's stream has one row: the object the client makes
// for it and what that object is given besides its type.
class ReceiveActionQueue : public Shared::ActionBaseQueue<Shared::Sv2ClActionType> {
public:
    // What the client makes for a number.
    enum class Kind : std::uint8_t {
        None,     // nothing: the number is not assigned
        Shared,   // the shared action itself: the change and nothing more
        DbUpdate, // the shared action wrapped: the change, then the client's reaction
        Client,   // a class of the client's own
    };
    // What the object acts on besides its records.
    enum class Context : std::uint8_t { None, Client, SeaMap, ClientAndSeaMap };

    using Creator = Action* (*)(std::uint32_t number, ClientData* client);
    struct Row {
        Kind kind = Kind::None;
        Context context = Context::None;
        Creator create = nullptr;
    };

    static constexpr std::uint32_t kNumbers = static_cast<std::uint32_t>(Shared::Sv2ClActionType::Count);

    // The row of a number; an empty row for one that is not assigned or beyond the table.
    static Row row(std::uint32_t number);
    // Whether an action of the number is executed with the client's sea map: the rows given it,
    // and the sea battles' wrappers, which take it from the client when they execute.
    static bool executesWithSeaMap(std::uint32_t number);

    ClientData* owner() const { return m_owner; }
    // Set by the client on itself when it is initialised; the objects created keep it.
    void setOwner(ClientData* owner) { m_owner = owner; }

    // A new action of the number's row (count 1, type set, references empty, holding the owner
    // where its row says so); none for an unassigned number.
    Action* create(std::uint32_t type) override;

    // Takes every queued action off the queue, then executes them in arrival order, each in the
    // client's context, whose sea map it sees only where its row gives it one, and lets them go.
    // Actions that arrive meanwhile wait for the next call.
    void execute(const Shared::ActionContext& client);

private:
    ClientData* m_owner = nullptr;
};

} // namespace Client
