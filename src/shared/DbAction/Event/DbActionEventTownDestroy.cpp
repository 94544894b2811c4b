#include "shared/DbAction/Event/DbActionEventTownDestroy.h"

#include "database/HideoutData.h"
#include "database/Town.h"
#include "shared/DbAction/ActionReader.h"
#include "shared/DbAction/ActionWriter.h"

namespace Shared {

DbActionEventTownDestroy::DbActionEventTownDestroy() : Sv2ClAction(kType) {}

DbActionEventTownDestroy::DbActionEventTownDestroy(Database::Town* town, Database::Event* event)
    : Sv2ClAction(kType), m_event(event), m_town(town)
{
}

void DbActionEventTownDestroy::execute(ActionContext&)
{
    if (!m_town || !m_event || !m_town->dataPart) {
        return;
    }
    auto& events = m_town->dataPart->events;
    const std::size_t at = Database::indexOf(events, m_event.get());
    if (at < events.size()) {
        Database::removeUnordered(events, at);
    }
}

void DbActionEventTownDestroy::write(Translation& translation, ActionWriter& out) const
{
    out.gone(translation, m_event.get());
    out.id(m_town.get());
}

void DbActionEventTownDestroy::read(Translation& translation, ActionReader& in)
{
    in.gone(translation, m_event);
    in.id(translation, m_town);
}

} // namespace Shared
