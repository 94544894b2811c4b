// The client's classes of the ship trade, transfer and scrapping numbers.
#include "client/Action/Receive/ActionSv2ClShipScrap.h"
#include "client/Action/Receive/ActionSv2ClShipTrade.h"
#include "client/Action/Receive/ActionSv2ClShipTransfer.h"
#include "client/Action/Receive/ClientActionCreators.h"

namespace Client {

// Picks the class by the action number and returns a new object built on the client. No pointer to
// it is kept here, so the caller has to take it over. A number outside the three cases gives null,
// which the caller must test for.
Shared::Sv2ClAction* createShipAction(std::uint32_t number, ClientData* client)
{
    switch (static_cast<Shared::Sv2ClActionType>(number)) {
    case Shared::Sv2ClActionType::ShipTrade:
        return new ActionSv2ClShipTrade(client);
    case Shared::Sv2ClActionType::ShipTransfer:
        return new ActionSv2ClShipTransfer(client);
    case Shared::Sv2ClActionType::ShipScrap:
        return new ActionSv2ClShipScrap(client);
    default:
        return nullptr;
    }
}

} // namespace Client
