#pragma once
#include "core/RefPtr.h"
#include "database/OrderEntry.h"
#include "shared/DbAction/ActionBase.h"

#include <array>
#include <cstdint>

namespace Database {
class AutoTradeLogic;
class AutoTradeStop;
} // namespace Database

namespace Shared {

// Every setting of one stop replaced by another stop's: flags, traded goods, order and prices.
// The order is rebuilt by the same steps on both sides, not copied place by place.
// id AutoTradeLogic; stop index u8; flag 1 bool; flag 2 bool; per good: order place u8,
// action u8, first amount s32, second amount s32, first price f32, second price f32
class DbActionAutoTradeCopy : public Sv2ClAction {
public:
    static constexpr Sv2ClActionType kType = Sv2ClActionType::AutoTradeCopy;
    static constexpr std::size_t kGoodCount = 20;
    static constexpr std::uint8_t kNoStop = 255;

    DbActionAutoTradeCopy();
    DbActionAutoTradeCopy(Database::AutoTradeLogic* route, std::uint8_t stop, const Database::AutoTradeStop& source);
    ~DbActionAutoTradeCopy() override;

    void execute(ActionContext& context) override;
    void write(Translation& translation, ActionWriter& out) const override;
    void read(Translation& translation, ActionReader& in) override;

private:
    Core::RefPtr<Database::AutoTradeLogic> m_route;
    std::uint8_t m_stop = kNoStop;
    bool m_flag1 = false;
    bool m_flag2 = false;
    std::array<std::uint8_t, kGoodCount> m_order = {};
    std::array<std::uint8_t, kGoodCount> m_actions = {};
    std::array<Database::OrderEntry, kGoodCount> m_entries = {};
};

} // namespace Shared
