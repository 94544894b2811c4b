#include "shared/DbAction/Convoy/DbActionConvoyIntoPort.h"

#include "database/HideoutData.h"
#include "shared/DbAction/ActionReader.h"
#include "shared/DbAction/ActionWriter.h"
#include "shared/DbAction/Convoy/ConvoyChanges.h"
#include "shared/Map/SeaMap.h"

namespace Shared {

DbActionConvoyIntoPort::DbActionConvoyIntoPort(SeaMap* seaMap) : Sv2ClAction(kType), m_seaMap(seaMap) {}

DbActionConvoyIntoPort::DbActionConvoyIntoPort(Database::Convoy* convoy, Database::Town* town, std::uint8_t state,
                                               SeaMap* seaMap)
    : Sv2ClAction(kType), m_seaMap(seaMap), m_convoy(convoy), m_town(town), m_state(state)
{
}

// id Convoy; id Town; state u8
void DbActionConvoyIntoPort::write(Translation&, ActionWriter& out) const
{
    out.id(m_convoy.get());
    out.id(m_town.get());
    out.u8(m_state);
}

void DbActionConvoyIntoPort::read(Translation& translation, ActionReader& in)
{
    in.id(translation, m_convoy);
    in.id(translation, m_town);
    m_state = in.u8();
}

void DbActionConvoyIntoPort::apply()
{
    if (!m_convoy || !m_town) {
        return;
    }
    Database::Convoy& convoy = *m_convoy;
    convoy.mover().stop();
    if (m_seaMap != nullptr) {
        m_seaMap->removeConvoy(&convoy);
    }
    convoy.setLocation(m_town.get());
    ConvoyChanges::setState(convoy, m_state);
    if (m_town->dataPart) {
        Database::appendUnique(m_town->dataPart->convoys, &convoy);
    }
}

} // namespace Shared
