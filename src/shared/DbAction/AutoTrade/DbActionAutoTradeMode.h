#pragma once
#include "core/RefPtr.h"
#include "shared/DbAction/ActionBase.h"

#include <cstdint>

namespace Database {
class AutoTradeLogic;
}

namespace Shared {

// Whether a good is traded at a stop; a traded good takes new prices for both halves of its
// order, each half keeping its amount and whether it is in use or suspended.
// id AutoTradeLogic; second price f32; first price f32; stop index u8; action u8; good u8
class DbActionAutoTradeMode : public Sv2ClAction {
public:
    static constexpr Sv2ClActionType kType = Sv2ClActionType::AutoTradeMode;

    DbActionAutoTradeMode();
    DbActionAutoTradeMode(Database::AutoTradeLogic* route, std::uint8_t stop, std::uint8_t good, std::uint8_t action,
                          float firstPrice, float secondPrice);
    ~DbActionAutoTradeMode() override;

    void execute(ActionContext& context) override;
    void write(Translation& translation, ActionWriter& out) const override;
    void read(Translation& translation, ActionReader& in) override;

private:
    Core::RefPtr<Database::AutoTradeLogic> m_route;
    float m_secondPrice = 0.0f;
    float m_firstPrice = 0.0f;
    std::uint8_t m_stop = 0;
    std::uint8_t m_action = 0;
    std::uint8_t m_good = 0;
};

} // namespace Shared
