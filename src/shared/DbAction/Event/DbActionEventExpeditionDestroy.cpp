#include "shared/DbAction/Event/DbActionEventExpeditionDestroy.h"

#include "database/Trader.h"
#include "shared/DbAction/ActionReader.h"
#include "shared/DbAction/ActionWriter.h"

namespace Shared {

DbActionEventExpeditionDestroy::DbActionEventExpeditionDestroy() : Sv2ClAction(kType) {}

DbActionEventExpeditionDestroy::DbActionEventExpeditionDestroy(Database::World* world,
                                                               Database::EventWorldExpedition* expedition)
    : Sv2ClAction(kType), m_world(world), m_expedition(expedition)
{
}

void DbActionEventExpeditionDestroy::execute(ActionContext&)
{
    if (!m_expedition) {
        return;
    }
    Database::World* world = m_world.get();
    if (world == nullptr && m_expedition->trader() != nullptr) {
        world = m_expedition->trader()->world.get();
    }
    if (world != nullptr) {
        auto& events = world->worldEvents();
        const std::size_t at = Database::indexOf(events, m_expedition.get());
        if (at < events.size()) {
            Database::removeOrdered(events, at);
        }
    }
    m_expedition->releaseHeldRecords();
}

void DbActionEventExpeditionDestroy::write(Translation& translation, ActionWriter& out) const
{
    out.id(m_world.get());
    out.gone(translation, m_expedition.get());
}

void DbActionEventExpeditionDestroy::read(Translation& translation, ActionReader& in)
{
    in.id(translation, m_world);
    in.gone(translation, m_expedition);
}

} // namespace Shared
