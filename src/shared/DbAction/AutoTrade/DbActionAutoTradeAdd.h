#pragma once
#include "core/RefPtr.h"
#include "shared/DbAction/ActionBase.h"

#include <array>

namespace Database {
class AutoTradeLogic;
class Town;
class Trader;
} // namespace Database

namespace Shared {

class TradeRouteDays;

// A stop appended to a trade route, its prices the trader's default prices and no good traded
// yet; the route's duration is recomputed and its running figures start afresh.
// id AutoTradeLogic; id Town; second defaults f32 x 20; first defaults f32 x 20
class DbActionAutoTradeAdd : public Sv2ClAction {
public:
    static constexpr Sv2ClActionType kType = Sv2ClActionType::AutoTradeAdd;
    static constexpr std::size_t kGoodCount = 20;
    using Prices = std::array<float, kGoodCount>;

    DbActionAutoTradeAdd();
    DbActionAutoTradeAdd(TradeRouteDays* seaMap, Database::AutoTradeLogic* route, const Database::Trader* trader,
                         Database::Town* town);
    ~DbActionAutoTradeAdd() override;

    // The applying side's sea map; not on the wire.
    void setSeaMap(TradeRouteDays* seaMap) { m_seaMap = seaMap; }

    void execute(ActionContext& context) override;
    void write(Translation& translation, ActionWriter& out) const override;
    void read(Translation& translation, ActionReader& in) override;

private:
    TradeRouteDays* m_seaMap = nullptr;
    Core::RefPtr<Database::AutoTradeLogic> m_route;
    Core::RefPtr<Database::Town> m_town;
    Prices m_secondDefaults = {};
    Prices m_firstDefaults = {};
};

} // namespace Shared
