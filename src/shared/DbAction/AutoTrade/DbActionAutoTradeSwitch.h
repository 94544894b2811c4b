#pragma once
#include "core/RefPtr.h"
#include "shared/DbAction/ActionBase.h"

#include <cstdint>

namespace Database {
class AutoTradeLogic;
}

namespace Shared {

// Lifts the limit of one half of every order of a stop: side 0 the second amounts, side 1 the
// first; a negative amount stays.
// id AutoTradeLogic; stop index u8; side u8
class DbActionAutoTradeSwitch : public Sv2ClAction {
public:
    static constexpr Sv2ClActionType kType = Sv2ClActionType::AutoTradeSwitch;
    static constexpr std::int32_t kUnlimited = 0x7FFFFFFF;

    DbActionAutoTradeSwitch();
    DbActionAutoTradeSwitch(Database::AutoTradeLogic* route, std::uint8_t stop, std::uint8_t side);
    ~DbActionAutoTradeSwitch() override;

    void execute(ActionContext& context) override;
    void write(Translation& translation, ActionWriter& out) const override;
    void read(Translation& translation, ActionReader& in) override;

private:
    Core::RefPtr<Database::AutoTradeLogic> m_route;
    std::uint8_t m_stop = 0;
    std::uint8_t m_side = 0;
};

} // namespace Shared
