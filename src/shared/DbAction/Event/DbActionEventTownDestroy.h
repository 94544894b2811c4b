#pragma once
#include "core/RefPtr.h"
#include "database/Events/Event.h"
#include "database/Towns/Town.h"
#include "shared/DbAction/FieldAction.h"

namespace Shared {

// The event leaves the town's list (the last one takes its place); what it holds is not
// released here.
class DbActionEventTownDestroy : public FieldAction<DbActionEventTownDestroy> {
public:
    static constexpr Sv2ClActionType kType = Sv2ClActionType::EventTownDestroy;

    DbActionEventTownDestroy() = default;
    DbActionEventTownDestroy(Database::Town* town, Database::Event* event);

    template <class Self, class V>
    static void fields(Self& self, V& v)
    {
        v.gone(self.m_event);
        v.id(self.m_town);
    }

    void execute(ActionContext& context) override;

private:
    Core::RefPtr<Database::Event> m_event;
    Core::RefPtr<Database::Town> m_town;
};

} // namespace Shared
