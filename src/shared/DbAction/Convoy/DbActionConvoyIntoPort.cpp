/*
 * Brings a convoy into a place: its mover stops, it leaves the sea map, and its location, state
 * and list entry are set. Without a sea map the other steps still run.
 */
#include "shared/DbAction/Convoy/DbActionConvoyIntoPort.h"

#include "database/SeaMap/HideoutData.h"
#include "shared/DbAction/ActionContext.h"
#include "shared/DbAction/Convoy/ConvoyChanges.h"
#include "shared/Map/SeaMap.h"

namespace Shared {

DbActionConvoyIntoPort::DbActionConvoyIntoPort(Database::Convoy* convoy, Database::Hideout* location,
                                               std::uint8_t state)
    : m_convoy(convoy), m_location(location), m_state(state)
{
}

void DbActionConvoyIntoPort::apply(ActionContext& context)
{
    SeaMap* seaMap = context.seaMap();
    if (!m_convoy || !m_location) {
        return;
    }
    Database::Convoy& convoy = *m_convoy;
    convoy.mover().stop();
    if (seaMap != nullptr) {
        seaMap->removeConvoy(&convoy);
    }
    convoy.setLocation(m_location.get());
    ConvoyChanges::setState(convoy, m_state);
    // The place may have no data part; appendUnique keeps one entry for a convoy already listed.
    if (m_location->dataPart) {
        Database::appendUnique(m_location->dataPart->convoys, &convoy);
    }
}

} // namespace Shared
