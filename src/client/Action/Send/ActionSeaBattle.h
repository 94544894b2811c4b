#pragma once
// The orders of the real-time sea battle and the town battle: a ship's target, sails, broadside,
// ammunition and tactic, giving up or changing the battle's state, the ship the player commands
// and a tower's haste. The target and sail orders show in the client's copy at once.
#include "client/Action/Send/SendAction.h"
#include "database/Battles/SeaBattle.h"
#include "database/Battles/SeaBattleShip.h"
#include "database/Geometry/Vector4.h"
#include "database/TownMap/Building.h"
#include "database/Traders/Trader.h"
#include "shared/DbAction/ActionDataSeaBattleShipFire.h"

#include <cstdint>

namespace Shared {
class DataMgr;
}

namespace Client {

// A ship attacks or follows another ship, or sails towards a point.
class ActionSeaBattleShipTarget final : public SendAction<ActionSeaBattleShipTarget> {
public:
    static constexpr Shared::Cl2SvActionType kType = Shared::Cl2SvActionType::SeaBattleShipTarget;
    // The tactic of a ship that steers towards a point.
    static constexpr std::uint32_t kSteerToPoint = 5;

    ActionSeaBattleShipTarget(Database::SeaBattleShip* ship, Database::SeaBattleShip* target)
        : m_ship(ship), m_target(target), m_hasTarget(true)
    {
    }
    ActionSeaBattleShipTarget(const Database::Vector4& position, Database::SeaBattleShip* ship)
        : m_ship(ship), m_position(position), m_hasTarget(false)
    {
    }

    // Once written, also gives the order to the client's copy of the ship.
    void written() const { applyToShip(); }

    // Of the position only x, y and z travel.
    template <class Self, class V>
    static void fields(Self& self, V& v)
    {
        mappedId(v, self.m_ship);
        v.field(self.m_hasTarget);
        if (self.m_hasTarget) {
            mappedId(v, self.m_target);
        } else {
            v.field(self.m_position.x, self.m_position.y, self.m_position.z);
        }
    }

private:
    void applyToShip() const;

    Core::RefPtr<Database::SeaBattleShip> m_ship;
    Core::RefPtr<Database::SeaBattleShip> m_target;
    Database::Vector4 m_position;
    bool m_hasTarget;
};

// Raises or lowers the sails by one quarter.
class ActionSeaBattleShipSails final : public SendAction<ActionSeaBattleShipSails> {
public:
    static constexpr Shared::Cl2SvActionType kType = Shared::Cl2SvActionType::SeaBattleShipSails;

    ActionSeaBattleShipSails(Database::SeaBattleShip* ship, bool raise) : m_ship(ship), m_raise(raise) {}

    // Once written, also steps the sail level of the client's copy of the ship.
    void written() const;

    template <class Self, class V>
    static void fields(Self& self, V& v)
    {
        mappedId(v, self.m_ship);
        v.field(self.m_raise);
    }

private:
    Core::RefPtr<Database::SeaBattleShip> m_ship;
    bool m_raise;
};

// A broadside of the ship at the enemy each side can reach (none when a side reaches none).
class ActionSeaBattleShipFire final : public SendAction<ActionSeaBattleShipFire> {
public:
    static constexpr Shared::Cl2SvActionType kType = Shared::Cl2SvActionType::SeaBattleShipFire;

    // slot: the local player's; without a ship the shot holds slot -1 and no records.
    ActionSeaBattleShipFire(const Shared::DataMgr& rules, Database::SeaBattleShip* ship, std::int32_t slot);

    const Shared::ActionDataSeaBattleShipFire& shot() const { return *m_shot; }

    template <class Self, class V>
    static void fields(Self& self, V& v)
    {
        Shared::ActionDataSeaBattleShipFire::fields(*self.m_shot, v);
    }

private:
    Core::RefPtr<Shared::ActionDataSeaBattleShipFire> m_shot;
};

class ActionSeaBattleShipAmmo final : public SendAction<ActionSeaBattleShipAmmo> {
public:
    static constexpr Shared::Cl2SvActionType kType = Shared::Cl2SvActionType::SeaBattleShipAmmo;

    ActionSeaBattleShipAmmo(Database::SeaBattleShip* ship, std::uint8_t ammunition, std::uint8_t slot)
        : m_ship(ship), m_ammunition(ammunition), m_slot(slot)
    {
    }

    template <class Self, class V>
    static void fields(Self& self, V& v)
    {
        mappedId(v, self.m_ship);
        v.field(self.m_ammunition, self.m_slot);
    }

private:
    Core::RefPtr<Database::SeaBattleShip> m_ship;
    std::uint8_t m_ammunition;
    std::uint8_t m_slot;
};

class ActionSeaBattleShipTactic final : public SendAction<ActionSeaBattleShipTactic> {
public:
    static constexpr Shared::Cl2SvActionType kType = Shared::Cl2SvActionType::SeaBattleShipTactic;

    ActionSeaBattleShipTactic(Database::SeaBattleShip* ship, Database::SeaBattleShip* second, std::int32_t tactic,
                              std::uint8_t slot)
        : m_ship(ship), m_second(second), m_tactic(tactic), m_slot(slot)
    {
    }

    template <class Self, class V>
    static void fields(Self& self, V& v)
    {
        v.id(self.m_ship);
        v.id(self.m_second);
        v.field(self.m_tactic, self.m_slot);
    }

private:
    Core::RefPtr<Database::SeaBattleShip> m_ship;
    Core::RefPtr<Database::SeaBattleShip> m_second;
    std::int32_t m_tactic;
    std::uint8_t m_slot;
};

class ActionSeaBattleAbort final : public SendAction<ActionSeaBattleAbort> {
public:
    static constexpr Shared::Cl2SvActionType kType = Shared::Cl2SvActionType::SeaBattleAbort;

    explicit ActionSeaBattleAbort(Database::SeaBattle* battle) : m_battle(battle) {}

    template <class Self, class V>
    static void fields(Self& self, V& v)
    {
        mappedId(v, self.m_battle);
    }

private:
    Core::RefPtr<Database::SeaBattle> m_battle;
};

class ActionSeaBattleState final : public SendAction<ActionSeaBattleState> {
public:
    static constexpr Shared::Cl2SvActionType kType = Shared::Cl2SvActionType::SeaBattleState;

    ActionSeaBattleState(Database::SeaBattle* battle, std::int32_t state, bool flag)
        : m_battle(battle), m_state(state), m_flag(flag)
    {
    }

    template <class Self, class V>
    static void fields(Self& self, V& v)
    {
        mappedId(v, self.m_battle);
        v.field(self.m_state, self.m_flag);
    }

private:
    Core::RefPtr<Database::SeaBattle> m_battle;
    std::int32_t m_state;
    bool m_flag;
};

// The ship the player commands in the battle.
class ActionSeaBattleShipSelection final : public SendAction<ActionSeaBattleShipSelection> {
public:
    static constexpr Shared::Cl2SvActionType kType = Shared::Cl2SvActionType::SeaBattleShipSelection;

    ActionSeaBattleShipSelection(Database::Trader* player, Database::SeaBattleShip* ship, std::uint8_t slot)
        : m_player(player), m_ship(ship), m_slot(slot)
    {
    }

    template <class Self, class V>
    static void fields(Self& self, V& v)
    {
        v.id(self.m_player);
        v.id(self.m_ship);
        v.field(self.m_slot);
    }

private:
    Core::RefPtr<Database::Trader> m_player;
    Core::RefPtr<Database::SeaBattleShip> m_ship;
    std::uint8_t m_slot;
};

class ActionTownBattleTowerHaste final : public SendAction<ActionTownBattleTowerHaste> {
public:
    static constexpr Shared::Cl2SvActionType kType = Shared::Cl2SvActionType::TownBattleTowerHaste;

    explicit ActionTownBattleTowerHaste(Database::Building* tower) : m_tower(tower) {}

    template <class Self, class V>
    static void fields(Self& self, V& v)
    {
        mappedId(v, self.m_tower);
    }

private:
    Core::RefPtr<Database::Building> m_tower;
};

} // namespace Client
