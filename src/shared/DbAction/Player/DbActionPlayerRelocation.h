#pragma once
#include "core/RefPtr.h"
#include "database/Town.h"
#include "database/Trader.h"
#include "shared/DbAction/ActionBase.h"

namespace Shared {

// trader ref; new home ref Town. A merchant house moves its home: it gives up the old town's
// mayoralty and candidacy, and keeps its expedition privilege in the new home's guild.
class DbActionPlayerRelocation : public Sv2ClAction {
public:
    static constexpr Sv2ClActionType kType = Sv2ClActionType::PlayerRelocation;
    static constexpr std::uint32_t kExpeditionPrivilege = 3;

    DbActionPlayerRelocation();
    DbActionPlayerRelocation(Database::Trader* trader, Database::Town* newHome);

    void execute(ActionContext& context) override;
    void write(Translation& translation, ActionWriter& out) const override;
    void read(Translation& translation, ActionReader& in) override;

private:
    Core::RefPtr<Database::Trader> m_trader;
    Core::RefPtr<Database::Town> m_newHome;
};

} // namespace Shared
