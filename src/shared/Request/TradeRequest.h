#pragma once
#include "core/RefPtr.h"
#include "database/Fleet/Convoy.h"
#include "database/Fleet/Trek.h"
#include "database/Towns/Town.h"
#include "database/Traders/Office.h"
#include "shared/Request/RequestAction.h"

#include <cstdint>

namespace Shared {

// Goods moved between two parties: a convoy, a trading office, a cart train, a town's market or
// a second convoy. Sell moves them from the first-named party to the second (to a town: the
// player sells at its market); without it they go the other way.
struct TradeRequest {
    static constexpr Cl2SvActionType kType = Cl2SvActionType::Trade;

    Core::RefPtr<Database::Town> town{}; // none for a move between own carriers
    Core::RefPtr<Database::Convoy> convoy{};
    Core::RefPtr<Database::Trek> trek{};
    Core::RefPtr<Database::Office> office{};
    Core::RefPtr<Database::Convoy> secondConvoy{};
    std::uint32_t good = 0;   // 0 to 19
    std::uint32_t amount = 0; // asked for; after a trade on the server, the amount really traded
    bool sell = false;        // any value but 0 sells (or moves away from the first-named carrier)

    template <class Self, class V>
    static void fields(Self& self, V& v)
    {
        v.id(self.town);
        v.id(self.convoy);
        v.id(self.trek);
        v.id(self.office);
        v.id(self.secondConvoy);
        v.field(self.good, self.amount);
        v.template as<std::uint32_t>(self.sell);
    }
};

} // namespace Shared
