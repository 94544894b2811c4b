#pragma once
#include "core/RefPtr.h"
#include "database/World.h"
#include "shared/DbAction/ActionBase.h"

namespace Shared {

// Clears the world's setting B unless its flag is set.
class DbActionGameModeChange : public Sv2ClAction {
public:
    static constexpr Sv2ClActionType kType = Sv2ClActionType::GameModeChange;

    DbActionGameModeChange();
    explicit DbActionGameModeChange(Database::World* world);

    void execute(ActionContext& context) override;
    void write(Translation& translation, ActionWriter& out) const override;
    void read(Translation& translation, ActionReader& in) override;

private:
    Core::RefPtr<Database::World> m_world;
};

} // namespace Shared
