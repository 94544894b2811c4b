#pragma once
#include "core/RefPtr.h"
#include "database/EventWorldExpedition.h"
#include "database/World.h"
#include "shared/DbAction/ActionBase.h"

namespace Shared {

// world id (0 none); expedition gone. The expedition leaves the world's events (those of its
// trader's world without a world) and lets go of what it holds.
class DbActionEventExpeditionDestroy : public Sv2ClAction {
public:
    static constexpr Sv2ClActionType kType = Sv2ClActionType::EventExpeditionDestroy;

    DbActionEventExpeditionDestroy();
    DbActionEventExpeditionDestroy(Database::World* world, Database::EventWorldExpedition* expedition);

    void execute(ActionContext& context) override;
    void write(Translation& translation, ActionWriter& out) const override;
    void read(Translation& translation, ActionReader& in) override;

private:
    Core::RefPtr<Database::World> m_world;
    Core::RefPtr<Database::EventWorldExpedition> m_expedition;
};

} // namespace Shared
