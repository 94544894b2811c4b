#pragma once
#include "core/RefPtr.h"
#include "database/Event.h"
#include "database/World.h"
#include "shared/DbAction/ActionBase.h"

namespace Shared {

// event gone; world id. The event leaves the world's list; the others keep their order.
class DbActionEventWorldDestroy : public Sv2ClAction {
public:
    static constexpr Sv2ClActionType kType = Sv2ClActionType::EventWorldDestroy;

    DbActionEventWorldDestroy();
    DbActionEventWorldDestroy(Database::World* world, Database::Event* event);

    void execute(ActionContext& context) override;
    void write(Translation& translation, ActionWriter& out) const override;
    void read(Translation& translation, ActionReader& in) override;

private:
    Core::RefPtr<Database::Event> m_event;
    Core::RefPtr<Database::World> m_world;
};

} // namespace Shared
