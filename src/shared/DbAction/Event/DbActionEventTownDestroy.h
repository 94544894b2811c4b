#pragma once
#include "core/RefPtr.h"
#include "database/Event.h"
#include "shared/DbAction/ActionBase.h"

namespace Database {
class Town;
}

namespace Shared {

// event gone; town id. The event leaves the town's list (the last one takes its place); what it
// holds is not released here.
class DbActionEventTownDestroy : public Sv2ClAction {
public:
    static constexpr Sv2ClActionType kType = Sv2ClActionType::EventTownDestroy;

    DbActionEventTownDestroy();
    DbActionEventTownDestroy(Database::Town* town, Database::Event* event);

    void execute(ActionContext& context) override;
    void write(Translation& translation, ActionWriter& out) const override;
    void read(Translation& translation, ActionReader& in) override;

private:
    Core::RefPtr<Database::Event> m_event;
    Core::RefPtr<Database::Town> m_town;
};

} // namespace Shared
