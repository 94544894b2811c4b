// The client's classes of the cart-train numbers.
#include "client/Action/Receive/ActionSv2ClTrekArrive.h"
#include "client/Action/Receive/ActionSv2ClTrekBattleCreate.h"
#include "client/Action/Receive/ActionSv2ClTrekBattleDestroy.h"
#include "client/Action/Receive/ActionSv2ClTrekCreate.h"
#include "client/Action/Receive/ActionSv2ClTrekDestroy.h"
#include "client/Action/Receive/ActionSv2ClTrekRename.h"
#include "client/Action/Receive/ActionSv2ClTrekSend.h"
#include "client/Action/Receive/ActionSv2ClTrekTarget.h"
#include "client/Action/Receive/ClientActionCreators.h"

namespace Client {

// Creates the cart-train action for a number. Each case only constructs the object and passes on
// the client pointer; reading the message and applying it are not done here. Every successful call
// allocates with new, so the caller must see to the release.
Shared::Sv2ClAction* createTrekAction(std::uint32_t number, ClientData* client)
{
    using Shared::Sv2ClActionType;
    // The cast lets the cases use the enum's names, so they follow the shared numbering if its
    // values change.
    switch (static_cast<Sv2ClActionType>(number)) {
    case Sv2ClActionType::TrekCreate:
        return new ActionSv2ClTrekCreate(client);
    case Sv2ClActionType::TrekDestroy:
        return new ActionSv2ClTrekDestroy(client);
    case Sv2ClActionType::TrekSend:
        return new ActionSv2ClTrekSend(client);
    case Sv2ClActionType::TrekArrive:
        return new ActionSv2ClTrekArrive(client);
    case Sv2ClActionType::TrekTarget:
        return new ActionSv2ClTrekTarget(client);
    case Sv2ClActionType::TrekRename:
        return new ActionSv2ClTrekRename(client);
    case Sv2ClActionType::TrekBattleCreate:
        return new ActionSv2ClTrekBattleCreate(client);
    case Sv2ClActionType::TrekBattleDestroy:
        return new ActionSv2ClTrekBattleDestroy(client);
    // Numbers without a case return null without allocating, which lets the caller tell an
    // unhandled number from a created action.
    default:
        return nullptr;
    }
}

} // namespace Client
