#pragma once
// The orders about single ships: moving a ship between convoys and towns, a new convoy from a
// ship, and the shipyard's upgrades, new ships, purchases, repairs, sales, arming and the
// cancelling of an order.
#include "client/Action/Send/SendRequest.h"
#include "shared/Request/ShipRequests.h"

#include <cstdint>

namespace Client {

// The ship joins a convoy, or without a convoy is laid up in a town.
class ActionShipTransfer final : public SendRequest<Shared::ShipTransferRequest> {
public:
    ActionShipTransfer(Database::Ship* ship, Database::Convoy* convoy) : SendRequest({.ship = ship, .convoy = convoy})
    {
    }
    ActionShipTransfer(Database::Ship* ship, Database::Town* town) : SendRequest({.ship = ship, .town = town}) {}
};

class ActionShipCreateConvoy final : public SendRequest<Shared::ShipCreateConvoyRequest> {
public:
    ActionShipCreateConvoy(Database::Ship* ship, const Core::WideString& name, std::uint8_t value)
        : SendRequest({.ship = ship, .name = Shared::requestText(name), .selectingPlayer = value})
    {
    }
};

class ActionShipRequestUpgrade final : public SendRequest<Shared::ShipUpgradeRequest> {
public:
    ActionShipRequestUpgrade(Database::Ship* ship, std::uint8_t kind) : SendRequest({.ship = ship, .level = kind}) {}
};

class ActionShipRequestBuild final : public SendRequest<Shared::ShipBuildRequest> {
public:
    ActionShipRequestBuild(Database::Town* town, Database::Trader* player, std::uint8_t shipType)
        : SendRequest({.town = town, .trader = player, .shipType = shipType})
    {
    }
};

class ActionShipRequestBuy final : public SendRequest<Shared::ShipBuyRequest> {
public:
    ActionShipRequestBuy(Database::Ship* ship, Database::Trader* buyer) : SendRequest({.ship = ship, .trader = buyer})
    {
    }
};

class ActionShipRequestRepair final : public SendRequest<Shared::ShipRepairRequest> {
public:
    explicit ActionShipRequestRepair(Database::Ship* ship) : SendRequest({.ship = ship}) {}
};

class ActionShipRequestSell final : public SendRequest<Shared::ShipSellRequest> {
public:
    explicit ActionShipRequestSell(Database::Ship* ship) : SendRequest({.ship = ship}) {}
};

class ActionShipRequestBattleShip final : public SendRequest<Shared::ShipBattleShipRequest> {
public:
    ActionShipRequestBattleShip(Database::Ship* ship, bool flag) : SendRequest({.ship = ship, .armed = flag}) {}
};

// Cancels an order of the shipyard's list. An index outside the list, or an order of someone
// else, leaves the request empty (records none, values 0).
class ActionShipRequestCancel final : public SendRequest<Shared::ShipCancelRequest> {
public:
    ActionShipRequestCancel(Database::ShipYard* yard, Database::Trader* player, std::uint16_t index);

private:
    static Shared::ShipCancelRequest orderOf(Database::ShipYard* yard, Database::Trader* player, std::uint16_t index);
};

} // namespace Client
