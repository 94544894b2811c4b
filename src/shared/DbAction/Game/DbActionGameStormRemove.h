#pragma once
#include "core/RefPtr.h"
#include "database/Storm.h"
#include "shared/DbAction/ActionBase.h"

namespace Shared {

// A storm leaves the sea map and the world; its id ends on both sides with the action.
class DbActionGameStormRemove : public Sv2ClAction {
public:
    static constexpr Sv2ClActionType kType = Sv2ClActionType::GameStormRemove;

    DbActionGameStormRemove();
    explicit DbActionGameStormRemove(Database::Storm* storm);

    void execute(ActionContext& context) override;
    void write(Translation& translation, ActionWriter& out) const override;
    void read(Translation& translation, ActionReader& in) override;

private:
    Core::RefPtr<Database::Storm> m_storm;
};

} // namespace Shared
