#pragma once
// What a client looks at: the server sends it the details of the records it observes. Each
// request names the client's seat; none empties the observation.
#include "core/RefPtr.h"
#include "database/Battles/SeaBattle.h"
#include "database/Battles/SeaBattleShip.h"
#include "database/Fleet/Convoy.h"
#include "database/Fleet/Ship.h"
#include "database/Fleet/Trek.h"
#include "database/TownMap/Building.h"
#include "database/Towns/Town.h"
#include "shared/Request/RequestAction.h"

#include <cstdint>

namespace Shared {

// The seat's open town (slot 0) or its market-partner town (slot 1).
struct ObserveTownRequest {
    static constexpr Cl2SvActionType kType = Cl2SvActionType::ObserveTown;

    std::uint8_t seat = 0;
    std::uint8_t slot = 0; // bit 0 chooses the slot
    Core::RefPtr<Database::Town> town{};

    template <class Self, class V>
    static void fields(Self& self, V& v)
    {
        v.field(self.seat, self.slot);
        mappedId(v, self.town);
    }
};

// One of the seat's two observed convoys; slot 0 is the open one.
struct ObserveConvoyRequest {
    static constexpr Cl2SvActionType kType = Cl2SvActionType::ObserveConvoy;

    std::uint8_t seat = 0;
    std::uint8_t slot = 0; // bit 0 chooses the slot
    Core::RefPtr<Database::Convoy> convoy{};

    template <class Self, class V>
    static void fields(Self& self, V& v)
    {
        v.field(self.seat, self.slot);
        mappedId(v, self.convoy);
    }
};

// One of the seat's two observed ships.
struct ObserveShipRequest {
    static constexpr Cl2SvActionType kType = Cl2SvActionType::ObserveShip;

    std::uint8_t seat = 0;
    std::uint8_t slot = 0; // bit 0 chooses the slot
    Core::RefPtr<Database::Ship> ship{};

    template <class Self, class V>
    static void fields(Self& self, V& v)
    {
        v.field(self.seat, self.slot);
        mappedId(v, self.ship);
    }
};

// The seat's observed building.
struct ObserveBuildingRequest {
    static constexpr Cl2SvActionType kType = Cl2SvActionType::ObserveBuilding;

    std::uint8_t seat = 0;
    Core::RefPtr<Database::Building> building{};

    template <class Self, class V>
    static void fields(Self& self, V& v)
    {
        v.field(self.seat);
        mappedId(v, self.building);
    }
};

// The seat's observed cart train.
struct ObserveTrekRequest {
    static constexpr Cl2SvActionType kType = Cl2SvActionType::ObserveTrek;

    std::uint8_t seat = 0;
    Core::RefPtr<Database::Trek> train{};

    template <class Self, class V>
    static void fields(Self& self, V& v)
    {
        v.field(self.seat);
        mappedId(v, self.train);
    }
};

// The seat's observed sea battle.
struct ObserveSeaBattleRequest {
    static constexpr Cl2SvActionType kType = Cl2SvActionType::ObserveSeaBattle;

    std::uint8_t seat = 0;
    Core::RefPtr<Database::SeaBattle> battle{};

    template <class Self, class V>
    static void fields(Self& self, V& v)
    {
        v.field(self.seat);
        mappedId(v, self.battle);
    }
};

// The ship of a sea battle the seat looks at.
struct ObserveSeaBattleShipRequest {
    static constexpr Cl2SvActionType kType = Cl2SvActionType::ObserveSeaBattleShip;

    std::uint8_t seat = 0;
    Core::RefPtr<Database::SeaBattleShip> ship{};

    template <class Self, class V>
    static void fields(Self& self, V& v)
    {
        v.field(self.seat);
        mappedId(v, self.ship);
    }
};

} // namespace Shared
