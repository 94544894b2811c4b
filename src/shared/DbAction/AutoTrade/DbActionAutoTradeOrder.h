#pragma once
#include "core/RefPtr.h"
#include "shared/DbAction/ActionBase.h"

#include <cstdint>

namespace Database {
class AutoTradeLogic;
}

namespace Shared {

// One good of one stop: set or suspend a half of its order, or move it in the stop's order.
// id AutoTradeLogic; price f32; amount s32; stop index u8; good u8; kind u8
class DbActionAutoTradeOrder : public Sv2ClAction {
public:
    static constexpr Sv2ClActionType kType = Sv2ClActionType::AutoTradeOrder;

    enum class Kind : std::uint8_t {
        SetFirst = 0,
        SetSecond = 1,
        SuspendSecond = 2,
        SuspendFirst = 3,
        Move = 4, // to the place in the amount's low byte
    };

    DbActionAutoTradeOrder();
    DbActionAutoTradeOrder(Database::AutoTradeLogic* route, std::uint8_t stop, std::uint8_t good, Kind kind,
                           std::int32_t amount, float price);
    ~DbActionAutoTradeOrder() override;

    void execute(ActionContext& context) override;
    void write(Translation& translation, ActionWriter& out) const override;
    void read(Translation& translation, ActionReader& in) override;

private:
    Core::RefPtr<Database::AutoTradeLogic> m_route;
    float m_price = 0.0f;
    std::int32_t m_amount = 0;
    std::uint8_t m_stop = 0;
    std::uint8_t m_good = 0;
    std::uint8_t m_kind = 0;
};

} // namespace Shared
