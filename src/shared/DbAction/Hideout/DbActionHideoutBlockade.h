#pragma once
#include "core/RefPtr.h"
#include "database/Convoy.h"
#include "database/Hideout.h"
#include "shared/DbAction/ActionBase.h"

namespace Shared {

// location id (0 none); convoy id (0 none). A convoy starts (or, without one, ends) the blockade
// of a hideout; towns are blockaded otherwise.
class DbActionHideoutBlockade : public Sv2ClAction {
public:
    static constexpr Sv2ClActionType kType = Sv2ClActionType::HideoutBlockade;

    DbActionHideoutBlockade();
    // Keeps both only for a location that is not a town.
    DbActionHideoutBlockade(Database::Hideout* location, Database::Convoy* convoy);

    void execute(ActionContext& context) override;
    void write(Translation& translation, ActionWriter& out) const override;
    void read(Translation& translation, ActionReader& in) override;

private:
    Core::RefPtr<Database::Hideout> m_location;
    Core::RefPtr<Database::Convoy> m_convoy;
};

} // namespace Shared
