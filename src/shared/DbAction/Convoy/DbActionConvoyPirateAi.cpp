#include "shared/DbAction/Convoy/DbActionConvoyPirateAi.h"

#include "database/HideoutData.h"
#include "database/Trader.h"
#include "database/World.h"
#include "shared/DbAction/ActionReader.h"
#include "shared/DbAction/ActionWriter.h"

namespace Shared {

DbActionConvoyPirateAi::DbActionConvoyPirateAi() : Sv2ClAction(kType) {}

DbActionConvoyPirateAi::DbActionConvoyPirateAi(Database::Convoy* convoy, Database::Town* town, Database::Town* related)
    : Sv2ClAction(kType), m_convoy(convoy), m_town(town), m_related(related),
      m_raid(Core::makeRef<Database::EventHideoutRaid>())
{
}

// id Convoy; id Town; id Town (related, 0 none); new EventHideoutRaid
void DbActionConvoyPirateAi::write(Translation& translation, ActionWriter& out) const
{
    out.id(m_convoy.get());
    out.id(m_town.get());
    out.id(m_related.get());
    if (m_raid) {
        out.created(translation, *m_raid);
    } else {
        out.u32(0);
    }
}

void DbActionConvoyPirateAi::read(Translation& translation, ActionReader& in)
{
    in.id(translation, m_convoy);
    in.id(translation, m_town);
    in.id(translation, m_related);
    in.created(translation, m_raid);
}

void DbActionConvoyPirateAi::execute(ActionContext&)
{
    if (!m_town || !m_raid) {
        return;
    }
    Database::EventHideoutRaid& raid = *m_raid;
    const Database::Trader* owner = m_convoy ? m_convoy->owner() : nullptr;
    const bool pirate = owner != nullptr && owner->kind == Database::Trader::kFirstPirateKind;
    const Database::World* world = m_town->getWorld();
    const std::uint32_t now = world != nullptr ? world->worldTime() : 0;
    raid.releaseHeldRecords();
    raid.convoy = m_convoy;
    raid.secondRecord = m_town.get();
    raid.raidState = 0;
    raid.valueC = 0;
    raid.byteA = pirate ? 1 : 0;
    raid.setDueTime(now + 1);
    if (m_related) {
        raid.thirdRecord = m_related.get();
    }
    if (m_town->dataPart) {
        m_town->dataPart->events.emplace_back(&raid);
    }
}

} // namespace Shared
