#pragma once
#include "core/RefPtr.h"
#include "database/Hideout.h"
#include "shared/DbAction/ActionBase.h"

namespace Shared {

// hideout gone. The hideout leaves its world's hideouts and lets go of what lies there; its
// resident loses his home.
class DbActionHideoutDestroy : public Sv2ClAction {
public:
    static constexpr Sv2ClActionType kType = Sv2ClActionType::HideoutDestroy;

    DbActionHideoutDestroy();
    explicit DbActionHideoutDestroy(Database::Hideout* hideout);

    void execute(ActionContext& context) override;
    void write(Translation& translation, ActionWriter& out) const override;
    void read(Translation& translation, ActionReader& in) override;

private:
    Core::RefPtr<Database::Hideout> m_hideout;
};

} // namespace Shared
