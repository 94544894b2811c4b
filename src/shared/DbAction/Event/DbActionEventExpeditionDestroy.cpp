/*
 * Takes an expedition out of its world's events and has it release its records.
 */
#include "shared/DbAction/Event/DbActionEventExpeditionDestroy.h"

#include "database/Traders/Trader.h"

namespace Shared {

DbActionEventExpeditionDestroy::DbActionEventExpeditionDestroy(Database::World* world,
                                                               Database::EventWorldExpedition* expedition)
    : m_world(world), m_expedition(expedition)
{
}

void DbActionEventExpeditionDestroy::execute(ActionContext&)
{
    if (!m_expedition) {
        return;
    }
    Database::World* world = m_world.get();
    // The trader's world serves when the action names none.
    if (world == nullptr && m_expedition->trader() != nullptr) {
        world = m_expedition->trader()->world.get();
    }
    if (world != nullptr) {
        auto& events = world->worldEvents();
        const std::size_t at = Database::indexOf(events, m_expedition.get());
        // An unlisted expedition gives an index outside the list and is skipped.
        if (at < events.size()) {
            Database::removeOrdered(events, at);
        }
    }
    // Runs even when no world was found.
    m_expedition->releaseHeldRecords();
}

} // namespace Shared
