#include "shared/DbAction/Convoy/DbActionConvoyStop.h"

#include "shared/DbAction/ActionReader.h"
#include "shared/DbAction/ActionWriter.h"
#include "shared/Map/SeaMap.h"

namespace Shared {

DbActionConvoyStop::DbActionConvoyStop(SeaMap* seaMap) : Sv2ClAction(kType), m_seaMap(seaMap) {}

DbActionConvoyStop::DbActionConvoyStop(Database::Convoy* convoy, SeaMap* seaMap)
    : Sv2ClAction(kType), m_seaMap(seaMap), m_convoy(convoy)
{
}

// ref Convoy
void DbActionConvoyStop::write(Translation& translation, ActionWriter& out) const
{
    out.ref(translation, m_convoy.get());
}

void DbActionConvoyStop::read(Translation& translation, ActionReader& in) { in.ref(translation, m_convoy); }

void DbActionConvoyStop::execute(ActionContext&)
{
    if (!m_convoy) {
        return;
    }
    const Database::SeaMapCell here = m_convoy->mover().cell();
    m_convoy->setTargetPosition(here);
    if (m_seaMap != nullptr) {
        m_seaMap->routeConvoyTo(m_convoy.get(), here);
    }
}

} // namespace Shared
