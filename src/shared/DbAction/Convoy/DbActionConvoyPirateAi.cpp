/*
 * Fills a raid event with the convoy, its base and an optional related town, and adds it to the
 * base's events. The constructor makes the event, and execute does nothing without a base.
 */
#include "shared/DbAction/Convoy/DbActionConvoyPirateAi.h"

#include "database/SeaMap/HideoutData.h"
#include "database/Traders/Trader.h"
#include "database/World/World.h"

namespace Shared {

DbActionConvoyPirateAi::DbActionConvoyPirateAi(Database::Convoy* convoy, Database::Hideout* base,
                                               Database::Town* related)
    : m_convoy(convoy), m_base(base), m_related(related), m_raid(Core::makeRef<Database::EventHideoutRaid>())
{
}

void DbActionConvoyPirateAi::execute(ActionContext&)
{
    if (!m_base || !m_raid) {
        return;
    }
    Database::EventHideoutRaid& raid = *m_raid;
    const Database::Trader* owner = m_convoy ? m_convoy->owner() : nullptr;
    const bool pirate = owner != nullptr && owner->kind == Database::Trader::kFirstPirateKind;
    const Database::World* world = m_base->getWorld();
    // With a world time of 500 the event is due at 501; without a world, at 1.
    const std::uint32_t now = world != nullptr ? world->worldTime() : 0;
    // Comes before the new records are set, since thirdRecord is written only with a related town.
    raid.releaseHeldRecords();
    raid.convoy = m_convoy;
    raid.secondRecord = m_base.get();
    raid.raidState = 0;
    raid.valueC = 0;
    raid.byteA = pirate ? 1 : 0;
    raid.setDueTime(now + 1);
    if (m_related) {
        raid.thirdRecord = m_related.get();
    }
    if (m_base->dataPart) {
        m_base->dataPart->events.emplace_back(&raid);
    }
}

} // namespace Shared
