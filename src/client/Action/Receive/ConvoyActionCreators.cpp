// The client's classes of the convoy numbers.
#include "client/Action/Receive/ActionConvoyBlockade.h"
#include "client/Action/Receive/ActionConvoyCreate.h"
#include "client/Action/Receive/ActionConvoyDefence.h"
#include "client/Action/Receive/ActionConvoyDestroy.h"
#include "client/Action/Receive/ActionConvoyIntoPort.h"
#include "client/Action/Receive/ActionConvoyMove.h"
#include "client/Action/Receive/ActionConvoyMoveVia.h"
#include "client/Action/Receive/ActionConvoySwapCaptains.h"
#include "client/Action/Receive/ClientActionCreators.h"

namespace Client {

// Returns a new object as a bare pointer and keeps no hold on it, so the caller has to take it
// over. The client pointer goes to the constructor unchecked.
Shared::Sv2ClAction* createConvoyAction(std::uint32_t number, ClientData* client)
{
    using Shared::Sv2ClActionType;
    // Each case must agree with the side the class has in the client's table, or the two would
    // make different objects for one number.
    switch (static_cast<Sv2ClActionType>(number)) {
    case Sv2ClActionType::CreateConvoy:
        return new ActionConvoyCreate(client);
    case Sv2ClActionType::ConvoyDestroy:
        return new ActionConvoyDestroy(client);
    case Sv2ClActionType::ConvoyMove:
        return new ActionConvoyMove(client);
    case Sv2ClActionType::ConvoyMoveVia:
        return new ActionConvoyMoveVia(client);
    case Sv2ClActionType::ConvoyIntoPort:
        return new ActionConvoyIntoPort(client);
    case Sv2ClActionType::ConvoySwapCaptains:
        return new ActionConvoySwapCaptains(client);
    case Sv2ClActionType::ConvoyBlockade:
        return new ActionConvoyBlockade(client);
    case Sv2ClActionType::ConvoyDefence:
        return new ActionConvoyDefence(client);
    // Convoy actions that the client takes unchanged, such as Shared::DbActionConvoyStop, have no
    // case here, so null does not mean the number is invalid.
    default:
        return nullptr;
    }
}

} // namespace Client
