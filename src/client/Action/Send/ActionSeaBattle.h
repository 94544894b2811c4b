#pragma once
// The orders of the real-time sea battle and the town battle: a ship's target, sails, broadside,
// ammunition and tactic, giving up or changing the battle's state, the ship the player commands
// and a tower's haste. The target and sail orders show in the client's copy at once.
#include "client/Action/Send/SendRequest.h"
#include "shared/Request/BattleRequests.h"

#include <cstdint>

namespace Shared {
class DataMgr;
}

namespace Client {

// A ship attacks or follows another ship, or sails towards a point.
class ActionSeaBattleShipTarget final : public SendRequest<Shared::SeaBattleShipTargetRequest> {
public:
    static constexpr std::uint32_t kSteerToPoint = Shared::SeaBattleShipTargetRequest::kSteerToPoint;

    ActionSeaBattleShipTarget(Database::SeaBattleShip* ship, Database::SeaBattleShip* target)
        : SendRequest({.ship = ship, .hasTarget = true, .target = target})
    {
    }
    ActionSeaBattleShipTarget(const Database::Vector4& position, Database::SeaBattleShip* ship)
        : SendRequest({.ship = ship, .hasTarget = false, .point = position})
    {
    }

protected:
    // Once written, also gives the order to the client's copy of the ship.
    void written() const override;
};

// Raises or lowers the sails by one quarter.
class ActionSeaBattleShipSails final : public SendRequest<Shared::SeaBattleShipSailsRequest> {
public:
    ActionSeaBattleShipSails(Database::SeaBattleShip* ship, bool raise) : SendRequest({.ship = ship, .raise = raise}) {}

protected:
    // Once written, also steps the sail level of the client's copy of the ship.
    void written() const override;
};

// A broadside of the ship at the enemy each side can reach (none when a side reaches none).
class ActionSeaBattleShipFire final : public SendRequest<Shared::SeaBattleShipFireRequest> {
public:
    // slot: the local player's; without a ship the shot holds slot -1 and no records.
    ActionSeaBattleShipFire(const Shared::DataMgr& rules, Database::SeaBattleShip* ship, std::int32_t slot);

    const Shared::ActionDataSeaBattleShipFire& shot() const { return *m_payload.fire; }
};

class ActionSeaBattleShipAmmo final : public SendRequest<Shared::SeaBattleShipAmmoRequest> {
public:
    ActionSeaBattleShipAmmo(Database::SeaBattleShip* ship, std::uint8_t ammunition, std::uint8_t slot)
        : SendRequest({.ship = ship, .ammunition = ammunition, .seat = slot})
    {
    }
};

class ActionSeaBattleShipTactic final : public SendRequest<Shared::SeaBattleShipTacticRequest> {
public:
    ActionSeaBattleShipTactic(Database::SeaBattleShip* ship, Database::SeaBattleShip* second, std::int32_t tactic,
                              std::uint8_t slot)
        : SendRequest({.ship = ship, .leader = second, .tactic = static_cast<std::uint32_t>(tactic), .seat = slot})
    {
    }
};

class ActionSeaBattleAbort final : public SendRequest<Shared::SeaBattleAbortRequest> {
public:
    explicit ActionSeaBattleAbort(Database::SeaBattle* battle) : SendRequest({.battle = battle}) {}
};

class ActionSeaBattleState final : public SendRequest<Shared::SeaBattleStateRequest> {
public:
    ActionSeaBattleState(Database::SeaBattle* battle, std::int32_t state, bool flag)
        : SendRequest({.battle = battle, .state = static_cast<std::uint32_t>(state), .flag = flag})
    {
    }
};

// The ship the player commands in the battle.
class ActionSeaBattleShipSelection final : public SendRequest<Shared::SeaBattleShipSelectionRequest> {
public:
    ActionSeaBattleShipSelection(Database::Trader* player, Database::SeaBattleShip* ship, std::uint8_t slot)
        : SendRequest({.trader = player, .ship = ship, .seat = slot})
    {
    }
};

class ActionTownBattleTowerHaste final : public SendRequest<Shared::TownBattleTowerHasteRequest> {
public:
    explicit ActionTownBattleTowerHaste(Database::Building* tower) : SendRequest({.tower = tower}) {}
};

} // namespace Client
