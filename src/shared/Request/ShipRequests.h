#pragma once
// A player's requests about single ships and the shipyards.
#include "core/RefPtr.h"
#include "core/WideString.h"
#include "database/Fleet/Convoy.h"
#include "database/Fleet/Ship.h"
#include "database/Fleet/ShipYard.h"
#include "database/Towns/Town.h"
#include "database/Traders/Trader.h"
#include "shared/Request/RequestAction.h"

#include <cstdint>

namespace Shared {

// The ship joins a convoy, or without a convoy leaves its convoy for the town. The town follows
// only a convoy id of 0: an id of a convoy that is gone still names one.
struct ShipTransferRequest {
    static constexpr Cl2SvActionType kType = Cl2SvActionType::ShipTransfer;

    Core::RefPtr<Database::Ship> ship{};
    Core::RefPtr<Database::Convoy> convoy{};
    Core::RefPtr<Database::Town> town{};

    template <class Self, class V>
    static void fields(Self& self, V& v)
    {
        mappedId(v, self.ship);
        bool toTown = !self.convoy;
        if constexpr (V::kReads) {
            std::uint32_t convoyId = 0;
            v.id(self.convoy, convoyId);
            toTown = convoyId == 0;
        } else {
            mappedId(v, self.convoy);
        }
        if (toTown) {
            mappedId(v, self.town);
        }
    }
};

// A ship laid up in a town becomes a convoy of its own, named when the name holds a character.
struct ShipCreateConvoyRequest {
    static constexpr Cl2SvActionType kType = Cl2SvActionType::ShipCreateConvoy;

    Core::RefPtr<Database::Ship> ship{};
    Core::WideString name{};
    std::uint8_t selectingPlayer = 0; // the slot whose client selects the new convoy

    template <class Self, class V>
    static void fields(Self& self, V& v)
    {
        mappedId(v, self.ship);
        archiveText(v, self.name);
        v.field(self.selectingPlayer);
    }
};

// A ship in port gets an upgrade at the town's shipyard.
struct ShipUpgradeRequest {
    static constexpr Cl2SvActionType kType = Cl2SvActionType::ShipUpgrade;

    Core::RefPtr<Database::Ship> ship{};
    std::uint8_t level = 0;

    template <class Self, class V>
    static void fields(Self& self, V& v)
    {
        mappedId(v, self.ship);
        v.field(self.level);
    }
};

// A new ship of a type ordered at the town's shipyard.
struct ShipBuildRequest {
    static constexpr Cl2SvActionType kType = Cl2SvActionType::ShipBuild;

    Core::RefPtr<Database::Town> town{};
    Core::RefPtr<Database::Trader> trader{};
    std::uint8_t shipType = 0;

    template <class Self, class V>
    static void fields(Self& self, V& v)
    {
        mappedId(v, self.town);
        mappedId(v, self.trader);
        v.field(self.shipType);
    }
};

// A ship a shipyard offers bought by the trader.
struct ShipBuyRequest {
    static constexpr Cl2SvActionType kType = Cl2SvActionType::ShipBuy;

    Core::RefPtr<Database::Ship> ship{};
    Core::RefPtr<Database::Trader> trader{};

    template <class Self, class V>
    static void fields(Self& self, V& v)
    {
        mappedId(v, self.ship);
        mappedId(v, self.trader);
    }
};

// A laid-up ship repaired at the town's shipyard.
struct ShipRepairRequest {
    static constexpr Cl2SvActionType kType = Cl2SvActionType::ShipRepair;

    Core::RefPtr<Database::Ship> ship{};

    template <class Self, class V>
    static void fields(Self& self, V& v)
    {
        mappedId(v, self.ship);
    }
};

// A ship sold to the shipyard of the town it lies in.
struct ShipSellRequest {
    static constexpr Cl2SvActionType kType = Cl2SvActionType::ShipSell;

    Core::RefPtr<Database::Ship> ship{};

    template <class Self, class V>
    static void fields(Self& self, V& v)
    {
        mappedId(v, self.ship);
    }
};

// A ship in a convoy becomes a battle ship, or stops being one.
struct ShipBattleShipRequest {
    static constexpr Cl2SvActionType kType = Cl2SvActionType::ShipBattleShip;

    Core::RefPtr<Database::Ship> ship{};
    bool armed = false; // only 1 arms

    template <class Self, class V>
    static void fields(Self& self, V& v)
    {
        mappedId(v, self.ship);
        v.strictBool(self.armed);
    }
};

// A waiting order of the trader's taken back from a shipyard's queue. The order's value and flag
// byte travel with its index, so that only the order the player saw is cancelled.
struct ShipCancelRequest {
    static constexpr Cl2SvActionType kType = Cl2SvActionType::ShipCancel;

    Core::RefPtr<Database::ShipYard> yard{};
    Core::RefPtr<Database::Trader> trader{};
    std::uint32_t orderValue = 0; // the amount the order holds
    std::uint16_t orderIndex = 0; // in the yard's queue; 0 is the order being built
    std::uint8_t orderFlag = 0;   // the order's ship type byte

    template <class Self, class V>
    static void fields(Self& self, V& v)
    {
        mappedId(v, self.yard);
        mappedId(v, self.trader);
        v.field(self.orderValue, self.orderIndex, self.orderFlag);
    }
};

} // namespace Shared
