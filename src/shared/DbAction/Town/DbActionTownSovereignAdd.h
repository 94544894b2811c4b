#pragma once
#include "core/RefPtr.h"
#include "database/Sovereign.h"
#include "database/Town.h"
#include "shared/DbAction/ActionBase.h"

namespace Shared {

// A town joins a sovereign's towns.
// id Town; id Sovereign
class DbActionTownSovereignAdd : public Sv2ClAction {
public:
    static constexpr Sv2ClActionType kType = Sv2ClActionType::TownSovereignAdd;

    DbActionTownSovereignAdd();
    DbActionTownSovereignAdd(Database::Town* town, Database::Sovereign* sovereign);

    void execute(ActionContext& context) override;
    void write(Translation& translation, ActionWriter& out) const override;
    void read(Translation& translation, ActionReader& in) override;

private:
    Core::RefPtr<Database::Town> m_town;
    Core::RefPtr<Database::Sovereign> m_sovereign;
};

} // namespace Shared
