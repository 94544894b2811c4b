#pragma once
#include "core/RefPtr.h"
#include "database/Flotsam.h"
#include "shared/DbAction/ActionBase.h"

namespace Shared {

// Flotsam leaves the sea map and the world; its id ends on both sides with the action.
class DbActionGameFlotsamRemove : public Sv2ClAction {
public:
    static constexpr Sv2ClActionType kType = Sv2ClActionType::GameFlotsamRemove;

    DbActionGameFlotsamRemove();
    explicit DbActionGameFlotsamRemove(Database::Flotsam* flotsam);

    void execute(ActionContext& context) override;
    void write(Translation& translation, ActionWriter& out) const override;
    void read(Translation& translation, ActionReader& in) override;

private:
    Core::RefPtr<Database::Flotsam> m_flotsam;
};

} // namespace Shared
