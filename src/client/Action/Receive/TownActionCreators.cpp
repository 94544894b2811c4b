// The client's classes of the town, building, game-end, trade-route and sea-battle numbers.
#include "client/Action/Receive/ActionGameEnd.h"
#include "client/Action/Receive/ActionSeaBattleReceiveShipFire.h"
#include "client/Action/Receive/ActionSeaBattleSelectShip.h"
#include "client/Action/Receive/ActionSv2ClAutoTrade.h"
#include "client/Action/Receive/ActionSv2ClBuildingDestroy.h"
#include "client/Action/Receive/ActionSv2ClBuildingRemove.h"
#include "client/Action/Receive/ActionSv2ClTownCreateTown.h"
#include "client/Action/Receive/ClientActionCreators.h"

namespace Client {

// Picks the action class by number and returns a fresh object for each call, built with the client
// pointer as given. Nothing is cached or shared between calls, and the caller is left holding the
// raw pointer.
Shared::Sv2ClAction* createTownAction(std::uint32_t number, ClientData* client)
{
    using Shared::Sv2ClActionType;
    // The raw number is cast without a range check; the default branch catches the values that
    // have no case.
    switch (static_cast<Sv2ClActionType>(number)) {
    case Sv2ClActionType::TownCreateTown:
        return new ActionSv2ClTownCreateTown(client);
    case Sv2ClActionType::BuildingDestroy:
        return new ActionSv2ClBuildingDestroy(client);
    case Sv2ClActionType::BuildingRemove:
        return new ActionSv2ClBuildingRemove(client);
    case Sv2ClActionType::GameEnd:
        return new ActionGameEnd(client);
    case Sv2ClActionType::AutoTradeAdd:
        return new ActionSv2ClAutoTradeAdd(client);
    case Sv2ClActionType::AutoTradeChange:
        return new ActionSv2ClAutoTradeChange(client);
    case Sv2ClActionType::SeaBattleReceiveShipFire:
        return new ActionSeaBattleReceiveShipFire(client);
    case Sv2ClActionType::SeaBattleSelectShip:
        return new ActionSeaBattleSelectShip(client);
    // Null means that the number belongs to none of the groups handled here. A new action of these
    // groups needs its own case, or it ends up here too.
    default:
        return nullptr;
    }
}

} // namespace Client
