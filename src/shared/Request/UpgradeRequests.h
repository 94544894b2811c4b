#pragma once
// The upgrades a player pays for: a donation to a town's upgrade project, a defence tower's next
// weapon and a town building's next level.
#include "core/RefPtr.h"
#include "database/TownMap/Building.h"
#include "database/Towns/Town.h"
#include "database/Traders/Trader.h"
#include "shared/Request/RequestAction.h"

#include <cstdint>

namespace Shared {

// A player gives money towards a town's upgrade project.
struct UpgradeDonationRequest {
    static constexpr Cl2SvActionType kType = Cl2SvActionType::UpgradeDonation;

    Core::RefPtr<Database::Trader> trader{};
    Core::RefPtr<Database::Town> town{};
    std::int32_t amount = 0;
    std::uint8_t projectKind = 0;

    template <class Self, class V>
    static void fields(Self& self, V& v)
    {
        mappedId(v, self.trader);
        mappedId(v, self.town);
        v.field(self.amount, self.projectKind);
    }
};

// The mayor has a defence tower raised to a level: 1 or 2 from stage 0, 4 or 5 from stage 3.
struct UpgradeTowerRequest {
    static constexpr Cl2SvActionType kType = Cl2SvActionType::UpgradeTower;

    Core::RefPtr<Database::Building> tower{};
    Core::RefPtr<Database::Trader> trader{};
    std::uint8_t level = 0;

    template <class Self, class V>
    static void fields(Self& self, V& v)
    {
        mappedId(v, self.tower);
        mappedId(v, self.trader);
        v.field(self.level);
    }
};

// The mayor has a town's church, shipyard or school raised a level.
struct UpgradeBuildingRequest {
    static constexpr Cl2SvActionType kType = Cl2SvActionType::UpgradeBuilding;

    Core::RefPtr<Database::Building> building{};
    Core::RefPtr<Database::Trader> trader{};
    std::int32_t cost = 0;  // the cost the client shows; the server charges what its rules say
    std::uint8_t level = 0; // the new level as the client counts it; the server does not use it

    template <class Self, class V>
    static void fields(Self& self, V& v)
    {
        mappedId(v, self.building);
        mappedId(v, self.trader);
        v.field(self.cost, self.level);
    }
};

} // namespace Shared
