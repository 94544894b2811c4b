#pragma once
#include "core/RefPtr.h"
#include "shared/DbAction/ActionBase.h"

#include <cstdint>

namespace Database {
class AutoTradeLogic;
}

namespace Shared {

class TradeRouteDays;

// A change of a trade route's stop list or of a stop's flags. Removing and moving stops
// recompute the route's duration.
// id AutoTradeLogic; value s32; kind u8
class DbActionAutoTradeChange : public Sv2ClAction {
public:
    static constexpr Sv2ClActionType kType = Sv2ClActionType::AutoTradeChange;

    enum class Kind : std::uint8_t {
        RemoveStop = 0, // the stop at the value's low byte
        MoveStop = 1,   // from the low byte to the second byte
        SetFlag1 = 2,
        ClearFlag1 = 3,
        SetFlag2 = 4,
        ClearFlag2 = 5,
    };

    DbActionAutoTradeChange();
    DbActionAutoTradeChange(TradeRouteDays* seaMap, Database::AutoTradeLogic* route, std::int32_t value,
                            Kind kind);
    ~DbActionAutoTradeChange() override;

    // The applying side's sea map; not on the wire.
    void setSeaMap(TradeRouteDays* seaMap) { m_seaMap = seaMap; }

    void execute(ActionContext& context) override;
    void write(Translation& translation, ActionWriter& out) const override;
    void read(Translation& translation, ActionReader& in) override;

private:
    TradeRouteDays* m_seaMap = nullptr;
    Core::RefPtr<Database::AutoTradeLogic> m_route;
    std::int32_t m_value = 0;
    std::uint8_t m_kind = 0;
};

} // namespace Shared
