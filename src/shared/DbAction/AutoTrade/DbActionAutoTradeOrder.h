#pragma once
#include "core/RefPtr.h"
#include "database/Trade/AutoTradeLogic.h"
#include "shared/DbAction/FieldAction.h"

#include <cstdint>

namespace Shared {

// One good of one stop: set or suspend a half of its order, or move it in the stop's order.
class DbActionAutoTradeOrder : public FieldAction<DbActionAutoTradeOrder> {
public:
    static constexpr Sv2ClActionType kType = Sv2ClActionType::AutoTradeOrder;

    enum class Kind : std::uint8_t {
        SetFirst = 0,
        SetSecond = 1,
        SuspendSecond = 2,
        SuspendFirst = 3,
        Move = 4, // to the place in the amount's low byte
    };

    DbActionAutoTradeOrder() = default;
    DbActionAutoTradeOrder(Database::AutoTradeLogic* route, std::uint8_t stop, std::uint8_t good, Kind kind,
                           std::int32_t amount, float price);

    template <class Self, class V>
    static void fields(Self& self, V& v)
    {
        v.id(self.m_route);
        v.field(self.m_price, self.m_amount, self.m_stop, self.m_good, self.m_kind);
    }

    void execute(ActionContext& context) override;

    Database::AutoTradeLogic* route() const { return m_route.get(); }
    std::uint8_t stop() const { return m_stop; }

private:
    Core::RefPtr<Database::AutoTradeLogic> m_route;
    float m_price = 0.0f;
    std::int32_t m_amount = 0;
    std::uint8_t m_stop = 0;
    std::uint8_t m_good = 0;
    std::uint8_t m_kind = 0;
};

} // namespace Shared
