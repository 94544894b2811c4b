#pragma once
#include "core/RefPtr.h"
#include "database/GameNumbers.h"
#include "database/Towns/Town.h"
#include "database/Trade/AutoTradeLogic.h"
#include "shared/DbAction/FieldAction.h"

#include <array>

namespace Database {
class Trader;
}

namespace Shared {

// A stop appended to a trade route, its prices the trader's default prices and no good traded
// yet; the applying side's sea map recomputes the route's duration and its running figures
// start afresh.
class DbActionAutoTradeAdd : public FieldAction<DbActionAutoTradeAdd> {
public:
    static constexpr Sv2ClActionType kType = Sv2ClActionType::AutoTradeAdd;
    using Prices = std::array<float, Database::kGoodCount>;

    DbActionAutoTradeAdd() = default;
    DbActionAutoTradeAdd(Database::AutoTradeLogic* route, const Database::Trader* trader, Database::Town* town);

    template <class Self, class V>
    static void fields(Self& self, V& v)
    {
        v.id(self.m_route);
        v.id(self.m_town);
        for (auto& price : self.m_secondDefaults) {
            v.field(price);
        }
        for (auto& price : self.m_firstDefaults) {
            v.field(price);
        }
    }

    void execute(ActionContext& context) override;

    Database::AutoTradeLogic* route() const { return m_route.get(); }

private:
    Core::RefPtr<Database::AutoTradeLogic> m_route;
    Core::RefPtr<Database::Town> m_town;
    Prices m_secondDefaults = {};
    Prices m_firstDefaults = {};
};

} // namespace Shared
