#pragma once
#include "core/RefPtr.h"
#include "database/Trade/AutoTradeLogic.h"
#include "shared/DbAction/FieldAction.h"

#include <cstdint>

namespace Shared {

// Lifts the limit of one half of every order of a stop: side 0 the second amounts, side 1 the
// first; a negative amount stays.
class DbActionAutoTradeSwitch : public FieldAction<DbActionAutoTradeSwitch> {
public:
    static constexpr Sv2ClActionType kType = Sv2ClActionType::AutoTradeSwitch;
    static constexpr std::int32_t kUnlimited = 0x7FFFFFFF;

    DbActionAutoTradeSwitch() = default;
    DbActionAutoTradeSwitch(Database::AutoTradeLogic* route, std::uint8_t stop, std::uint8_t side);

    template <class Self, class V>
    static void fields(Self& self, V& v)
    {
        v.id(self.m_route);
        v.field(self.m_stop, self.m_side);
    }

    void execute(ActionContext& context) override;

    Database::AutoTradeLogic* route() const { return m_route.get(); }
    std::uint8_t stop() const { return m_stop; }

private:
    Core::RefPtr<Database::AutoTradeLogic> m_route;
    std::uint8_t m_stop = 0;
    std::uint8_t m_side = 0;
};

} // namespace Shared
