#pragma once
#include "core/RefPtr.h"
#include "database/Trader.h"
#include "shared/DbAction/ActionBase.h"

#include <cstdint>

namespace Shared {

// trader id; member u8. Members 0 to 3 are the children (the later ones move up), any other the
// spouse.
class DbActionPlayerFamilyDeath : public Sv2ClAction {
public:
    static constexpr Sv2ClActionType kType = Sv2ClActionType::PlayerFamilyDeath;

    DbActionPlayerFamilyDeath();
    DbActionPlayerFamilyDeath(Database::Trader* trader, std::uint8_t member);

    void execute(ActionContext& context) override;
    void write(Translation& translation, ActionWriter& out) const override;
    void read(Translation& translation, ActionReader& in) override;

private:
    Core::RefPtr<Database::Trader> m_trader;
    std::uint8_t m_member = 0;
};

} // namespace Shared
