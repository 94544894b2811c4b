#include "shared/DbAction/Convoy/DbActionConvoyIntoPort.h"

#include "database/SeaMap/HideoutData.h"
#include "shared/DbAction/ActionContext.h"
#include "shared/DbAction/Convoy/ConvoyChanges.h"
#include "shared/Map/SeaMap.h"

namespace Shared {

DbActionConvoyIntoPort::DbActionConvoyIntoPort(Database::Convoy* convoy, Database::Town* town, std::uint8_t state)
    : m_convoy(convoy), m_town(town), m_state(state)
{
}

void DbActionConvoyIntoPort::apply(ActionContext& context)
{
    SeaMap* seaMap = context.seaMap();
    if (!m_convoy || !m_town) {
        return;
    }
    Database::Convoy& convoy = *m_convoy;
    convoy.mover().stop();
    if (seaMap != nullptr) {
        seaMap->removeConvoy(&convoy);
    }
    convoy.setLocation(m_town.get());
    ConvoyChanges::setState(convoy, m_state);
    if (m_town->dataPart) {
        Database::appendUnique(m_town->dataPart->convoys, &convoy);
    }
}

} // namespace Shared
