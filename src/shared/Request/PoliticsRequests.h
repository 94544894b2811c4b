#pragma once
// A player's part in the politics of the towns: standing for mayor, the mayor's use of the town
// treasury (deposits and withdrawals, the tax rate, price guarantees, the petition for a higher
// town rank), poor relief and donations at the church, the town's defence convoy, the player's own
// marks on a town and the menace of a town.
#include "core/RefPtr.h"
#include "database/Fleet/Convoy.h"
#include "database/Towns/Town.h"
#include "database/Traders/Trader.h"
#include "shared/Request/RequestAction.h"

#include <cstdint>

namespace Shared {

// The trader stands for mayor in his home town.
struct PlayerTownCandidateRequest {
    static constexpr Cl2SvActionType kType = Cl2SvActionType::PlayerTownCandidate;

    Core::RefPtr<Database::Trader> trader{};
    Core::RefPtr<Database::Town> town{};

    template <class Self, class V>
    static void fields(Self& self, V& v)
    {
        mappedId(v, self.trader);
        mappedId(v, self.town);
    }
};

// Money paid into the town treasury (above 0) or taken out of it by the mayor (0 or less).
struct PlayerTownTreasuryRequest {
    static constexpr Cl2SvActionType kType = Cl2SvActionType::PlayerTownTreasury;

    Core::RefPtr<Database::Trader> trader{};
    Core::RefPtr<Database::Town> town{};
    std::int32_t amount = 0;

    template <class Self, class V>
    static void fields(Self& self, V& v)
    {
        mappedId(v, self.trader);
        mappedId(v, self.town);
        v.field(self.amount);
    }
};

// The mayor sets the town's tax rate.
struct PlayerTownTaxRateRequest {
    static constexpr Cl2SvActionType kType = Cl2SvActionType::PlayerTownTaxRate;

    Core::RefPtr<Database::Trader> trader{};
    Core::RefPtr<Database::Town> town{};
    std::uint8_t rate = 0; // percent, 0 to 25

    template <class Self, class V>
    static void fields(Self& self, V& v)
    {
        v.id(self.trader);
        v.id(self.town);
        v.field(self.rate);
    }
};

// The mayor guarantees a price for an amount of a good, paid from the treasury.
struct PlayerTownGuaranteeRequest {
    static constexpr Cl2SvActionType kType = Cl2SvActionType::PlayerTownGuarantee;

    Core::RefPtr<Database::Trader> trader{};
    Core::RefPtr<Database::Town> town{};
    std::uint8_t good = 0;  // 0 to 19
    std::uint8_t level = 0; // tenths of the price, 1 to 10
    std::uint32_t amount = 0;

    template <class Self, class V>
    static void fields(Self& self, V& v)
    {
        v.id(self.trader);
        v.id(self.town);
        v.field(self.good, self.level, self.amount);
    }
};

// The mayor petitions for the town's next rank.
struct PlayerTownUpgradeRequest {
    static constexpr Cl2SvActionType kType = Cl2SvActionType::PlayerTownUpgrade;

    Core::RefPtr<Database::Trader> trader{};
    Core::RefPtr<Database::Town> town{};

    template <class Self, class V>
    static void fields(Self& self, V& v)
    {
        v.id(self.trader);
        v.id(self.town);
    }
};

// The trader feeds the town's poor from his office's storage.
struct PlayerTownPoorReliefRequest {
    static constexpr Cl2SvActionType kType = Cl2SvActionType::PlayerTownPoorRelief;

    Core::RefPtr<Database::Trader> trader{};
    Core::RefPtr<Database::Town> town{};
    std::uint8_t size = 0; // only bit 0 counts: 1 a large relief, 0 a small one

    template <class Self, class V>
    static void fields(Self& self, V& v)
    {
        v.id(self.trader);
        v.id(self.town);
        v.field(self.size);
    }
};

// A gift to the town's church; with payDebts the trader buys his bad reputation off instead.
struct PlayerTownDonateRequest {
    static constexpr Cl2SvActionType kType = Cl2SvActionType::PlayerTownDonate;

    Core::RefPtr<Database::Trader> trader{};
    Core::RefPtr<Database::Town> town{};
    bool payDebts = false; // only 1 sets it

    template <class Self, class V>
    static void fields(Self& self, V& v)
    {
        v.id(self.trader);
        v.id(self.town);
        v.strictBool(self.payDebts);
    }
};

// The convoy that guards the town; none ends the guard duty.
struct PlayerTownDefenceConvoyRequest {
    static constexpr Cl2SvActionType kType = Cl2SvActionType::PlayerTownDefenceConvoy;

    Core::RefPtr<Database::Town> town{};
    Core::RefPtr<Database::Convoy> convoy{};

    template <class Self, class V>
    static void fields(Self& self, V& v)
    {
        v.id(self.town);
        v.id(self.convoy);
    }
};

// Bits added to the player's flag word for the town.
struct PlayerTownFlagsRequest {
    static constexpr Cl2SvActionType kType = Cl2SvActionType::PlayerTownFlags;

    Core::RefPtr<Database::Trader> trader{};
    Core::RefPtr<Database::Town> town{};
    std::uint32_t bits = 0;

    template <class Self, class V>
    static void fields(Self& self, V& v)
    {
        v.id(self.trader);
        v.id(self.town);
        v.field(self.bits);
    }
};

// The player threatens a town.
struct PlayerMenaceRequest {
    static constexpr Cl2SvActionType kType = Cl2SvActionType::PlayerMenace;

    Core::RefPtr<Database::Trader> trader{};
    Core::RefPtr<Database::Town> town{};
    std::uint8_t value = 0; // the server does not use it

    template <class Self, class V>
    static void fields(Self& self, V& v)
    {
        v.id(self.trader);
        v.id(self.town);
        v.field(self.value);
    }
};

} // namespace Shared
