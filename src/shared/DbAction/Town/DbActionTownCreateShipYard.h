#pragma once
#include "core/RefPtr.h"
#include "database/ShipYard.h"
#include "database/Town.h"
#include "shared/DbAction/ActionBase.h"

namespace Shared {

// A town's shipyard record.
// ref Town (0: nothing follows); new ShipYard (0 none)
class DbActionTownCreateShipYard : public Sv2ClAction {
public:
    static constexpr Sv2ClActionType kType = Sv2ClActionType::TownCreateShipYard;

    DbActionTownCreateShipYard();
    // Left empty for a town that has a shipyard already.
    void set(Database::Town* town);

    bool executeAtOnce() const override { return true; }
    void execute(ActionContext& context) override;
    void write(Translation& translation, ActionWriter& out) const override;
    void read(Translation& translation, ActionReader& in) override;

private:
    Core::RefPtr<Database::Town> m_town;
    Core::RefPtr<Database::ShipYard> m_yard;
};

} // namespace Shared
