#pragma once
#include "core/RefPtr.h"
#include "database/Trade/AutoTradeLogic.h"
#include "shared/DbAction/FieldAction.h"

#include <cstdint>

namespace Shared {

// Whether a good is traded at a stop; a traded good takes new prices for both halves of its
// order, each half keeping its amount and whether it is in use or suspended.
class DbActionAutoTradeMode : public FieldAction<DbActionAutoTradeMode> {
public:
    static constexpr Sv2ClActionType kType = Sv2ClActionType::AutoTradeMode;

    DbActionAutoTradeMode() = default;
    DbActionAutoTradeMode(Database::AutoTradeLogic* route, std::uint8_t stop, std::uint8_t good, std::uint8_t action,
                          float firstPrice, float secondPrice);

    template <class Self, class V>
    static void fields(Self& self, V& v)
    {
        v.id(self.m_route);
        v.field(self.m_secondPrice, self.m_firstPrice, self.m_stop, self.m_action, self.m_good);
    }

    void execute(ActionContext& context) override;

    Database::AutoTradeLogic* route() const { return m_route.get(); }
    std::uint8_t stop() const { return m_stop; }

private:
    Core::RefPtr<Database::AutoTradeLogic> m_route;
    float m_secondPrice = 0.0f;
    float m_firstPrice = 0.0f;
    std::uint8_t m_stop = 0;
    std::uint8_t m_action = 0;
    std::uint8_t m_good = 0;
};

} // namespace Shared
