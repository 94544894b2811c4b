#pragma once
#include "core/RefPtr.h"
#include "database/Towns/Town.h"
#include "database/Traders/Trader.h"
#include "shared/DbAction/FieldAction.h"

namespace Shared {

// A merchant house moves its home: it gives up the old town's mayoralty and candidacy, and
// keeps its expedition privilege in the new home's guild.
class DbActionPlayerRelocation : public FieldAction<DbActionPlayerRelocation> {
public:
    static constexpr Sv2ClActionType kType = Sv2ClActionType::PlayerRelocation;
    static constexpr std::uint32_t kExpeditionPrivilege = 3;

    DbActionPlayerRelocation() = default;
    DbActionPlayerRelocation(Database::Trader* trader, Database::Town* newHome);

    template <class Self, class V>
    static void fields(Self& self, V& v)
    {
        v.ref(self.m_trader);
        v.ref(self.m_newHome);
    }

    void execute(ActionContext& context) override;

    Database::Trader* trader() const { return m_trader.get(); }

private:
    Core::RefPtr<Database::Trader> m_trader;
    Core::RefPtr<Database::Town> m_newHome;
};

} // namespace Shared
