#pragma once
// A player's orders in a sea battle (target, leader, sails, broadside, ammunition, tactic,
// retreat, the battle's next state, the ship a seat commands) and the haste order to a defence
// tower in a siege. A seat is the number of the player's client in the game.
#include "core/RefPtr.h"
#include "database/Battles/SeaBattle.h"
#include "database/Battles/SeaBattleShip.h"
#include "database/Geometry/Vector4.h"
#include "database/TownMap/Building.h"
#include "database/Traders/Trader.h"
#include "shared/DbAction/ActionDataSeaBattleShipFire.h"
#include "shared/Request/RequestAction.h"

#include <cstdint>

namespace Shared {

// A battle ship attacks or follows another ship, or sails towards a point of the battle field.
struct SeaBattleShipTargetRequest {
    static constexpr Cl2SvActionType kType = Cl2SvActionType::SeaBattleShipTarget;
    // The tactic of a ship steered to a point.
    static constexpr std::uint32_t kSteerToPoint = 5;

    Core::RefPtr<Database::SeaBattleShip> ship{};
    bool hasTarget = false; // any value but 0: the target follows, else the point
    Core::RefPtr<Database::SeaBattleShip> target{};
    Database::Vector4 point{}; // only x, y and z travel

    template <class Self, class V>
    static void fields(Self& self, V& v)
    {
        mappedId(v, self.ship);
        v.field(self.hasTarget);
        if (self.hasTarget) {
            mappedId(v, self.target);
        } else {
            v.field(self.point.x, self.point.y, self.point.z);
        }
    }
};

// A battle ship follows a leader (none: it follows nobody).
struct SeaBattleShipLeaderRequest {
    static constexpr Cl2SvActionType kType = Cl2SvActionType::SeaBattleShipLeader;

    Core::RefPtr<Database::SeaBattleShip> ship{};
    Core::RefPtr<Database::SeaBattleShip> leader{};
    std::uint8_t seat = 0;

    template <class Self, class V>
    static void fields(Self& self, V& v)
    {
        v.id(self.ship);
        v.id(self.leader);
        v.field(self.seat);
    }
};

// A battle ship sets one more quarter of sail, or takes one in.
struct SeaBattleShipSailsRequest {
    static constexpr Cl2SvActionType kType = Cl2SvActionType::SeaBattleShipSails;

    Core::RefPtr<Database::SeaBattleShip> ship{};
    bool raise = false; // any value but 0 raises

    template <class Self, class V>
    static void fields(Self& self, V& v)
    {
        mappedId(v, self.ship);
        v.field(self.raise);
    }
};

// A battle ship fires the broadsides its player ordered.
struct SeaBattleShipFireRequest {
    static constexpr Cl2SvActionType kType = Cl2SvActionType::SeaBattleShipFire;

    Core::RefPtr<ActionDataSeaBattleShipFire> fire = Core::makeRef<ActionDataSeaBattleShipFire>();

    template <class Self, class V>
    static void fields(Self& self, V& v)
    {
        ActionDataSeaBattleShipFire::fields(*self.fire, v);
    }
};

// A battle ship loads another kind of ammunition.
struct SeaBattleShipAmmoRequest {
    static constexpr Cl2SvActionType kType = Cl2SvActionType::SeaBattleShipAmmo;

    Core::RefPtr<Database::SeaBattleShip> ship{};
    std::uint8_t ammunition = 0;
    std::uint8_t seat = 0;

    template <class Self, class V>
    static void fields(Self& self, V& v)
    {
        mappedId(v, self.ship);
        v.field(self.ammunition, self.seat);
    }
};

// A battle ship takes a tactic (below 5 the formations the battle steers) and a leader.
struct SeaBattleShipTacticRequest {
    static constexpr Cl2SvActionType kType = Cl2SvActionType::SeaBattleShipTactic;

    Core::RefPtr<Database::SeaBattleShip> ship{};
    Core::RefPtr<Database::SeaBattleShip> leader{};
    std::uint32_t tactic = 0;
    std::uint8_t seat = 0;

    template <class Self, class V>
    static void fields(Self& self, V& v)
    {
        v.id(self.ship);
        v.id(self.leader);
        v.field(self.tactic, self.seat);
    }
};

// A player's side breaks the battle off.
struct SeaBattleAbortRequest {
    static constexpr Cl2SvActionType kType = Cl2SvActionType::SeaBattleAbort;

    Core::RefPtr<Database::SeaBattle> battle{};

    template <class Self, class V>
    static void fields(Self& self, V& v)
    {
        mappedId(v, self.battle);
    }
};

// A player decides how his battle goes on.
struct SeaBattleStateRequest {
    static constexpr Cl2SvActionType kType = Cl2SvActionType::SeaBattleState;
    // States asked for: fought in real time, resolved at once, ended.
    static constexpr std::uint32_t kRealTime = Database::SeaBattle::kRealTimeRunning;
    static constexpr std::uint32_t kResolved = Database::SeaBattle::kAutomatic;
    static constexpr std::uint32_t kEnded = Database::SeaBattle::kWindUp;

    Core::RefPtr<Database::SeaBattle> battle{};
    std::uint32_t state = 0;
    // Clear with kRealTime or kResolved, the attack of a town's merchant costs the attacker his
    // standing; set with kEnded, a hideout's blockade the battle beat off is lifted. Only 1 sets it.
    bool flag = false;

    template <class Self, class V>
    static void fields(Self& self, V& v)
    {
        mappedId(v, self.battle);
        v.field(self.state);
        v.strictBool(self.flag);
    }
};

// A seat of the trader takes command of a battle ship.
struct SeaBattleShipSelectionRequest {
    static constexpr Cl2SvActionType kType = Cl2SvActionType::SeaBattleShipSelection;

    Core::RefPtr<Database::Trader> trader{};
    Core::RefPtr<Database::SeaBattleShip> ship{};
    std::uint8_t seat = 0;

    template <class Self, class V>
    static void fields(Self& self, V& v)
    {
        v.id(self.trader);
        v.id(self.ship);
        v.field(self.seat);
    }
};

// A defence tower of a besieged town fires a volley.
struct TownBattleTowerHasteRequest {
    static constexpr Cl2SvActionType kType = Cl2SvActionType::TownBattleTowerHaste;

    Core::RefPtr<Database::Building> tower{};

    template <class Self, class V>
    static void fields(Self& self, V& v)
    {
        mappedId(v, self.tower);
    }
};

} // namespace Shared
