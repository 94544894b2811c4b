/*
 * Makes the client's objects for incoming action numbers and executes the queued ones. A constant
 * table gives each number its kind, context and creator; create() and executesWithSeaMap() both
 * read it through row(), which answers an empty row beyond the table. The owner must be set before
 * create(), since each new object is given that pointer.
 */
#include "client/Action/Receive/ReceiveActionQueue.h"

#include "client/Action/Receive/ClientActions.h"
#include "shared/DbAction/ActionContext.h"

#include <array>
#include <vector>

namespace Client {

namespace {

using Row = ReceiveActionQueue::Row;

// Built at compile time and indexed directly by the number, so a lookup needs no search.
constexpr std::array<Row, 256> kRows = ClientSv2ClActions::byNumber<Row>([]<class TableRow>() {
    using Side = typename TableRow::Side;
    return Row{Side::kKind, Side::kContext, &Side::make};
});

} // namespace

ReceiveActionQueue::Row ReceiveActionQueue::row(std::uint32_t number)
{
    return number < kRows.size() ? kRows[number] : Row{};
}

bool ReceiveActionQueue::executesWithSeaMap(std::uint32_t number)
{
    return hasSeaMap(row(number).context);
}

ReceiveActionQueue::Action* ReceiveActionQueue::create(std::uint32_t type)
{
    const Row made = row(type);
    return made.create != nullptr ? made.create(m_owner) : nullptr;
}

bool ReceiveActionQueue::peerMaySend(std::uint32_t type) const
{
    return ClientSv2ClActions::peerMaySend(type);
}

void ReceiveActionQueue::execute(const Shared::ActionContext& client)
{
    std::vector<Action*> actions;
    for (Action* action = head(); action != nullptr; action = action->next()) {
        // This extra reference keeps the action alive once clear() has let the queue go of it;
        // removeReference() below returns it.
        action->addReference();
        actions.push_back(action);
    }
    clear();
    for (Action* action : actions) {
        // A fresh copy for each action, so taking the sea map from one leaves it for the next.
        Shared::ActionContext context = client;
        if (!executesWithSeaMap(action->typeByte())) {
            context.setSeaMap(nullptr);
        }
        action->execute(context);
        action->removeReference();
    }
}

} // namespace Client
