#pragma once
#include "core/RefPtr.h"
#include "database/Traders/Trader.h"
#include "shared/DbAction/FieldAction.h"

#include <cstdint>

namespace Shared {

// Members 0 to 3 are the children (the later ones move up), any other the spouse.
class DbActionPlayerFamilyDeath : public FieldAction<DbActionPlayerFamilyDeath> {
public:
    static constexpr Sv2ClActionType kType = Sv2ClActionType::PlayerFamilyDeath;

    DbActionPlayerFamilyDeath() = default;
    DbActionPlayerFamilyDeath(Database::Trader* trader, std::uint8_t member);

    template <class Self, class V>
    static void fields(Self& self, V& v)
    {
        v.id(self.m_trader);
        v.field(self.m_member);
    }

    void execute(ActionContext& context) override;

private:
    Core::RefPtr<Database::Trader> m_trader;
    std::uint8_t m_member = 0;
};

} // namespace Shared
