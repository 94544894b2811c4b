#include "shared/DbAction/Convoy/DbActionConvoyDefence.h"

#include "database/HideoutData.h"
#include "shared/DbAction/ActionReader.h"
#include "shared/DbAction/ActionWriter.h"
#include "shared/DbAction/Convoy/ConvoyChanges.h"
#include "shared/Map/SeaMap.h"

namespace Shared {

DbActionConvoyDefence::DbActionConvoyDefence(SeaMap* seaMap) : Sv2ClAction(kType), m_seaMap(seaMap) {}

DbActionConvoyDefence::DbActionConvoyDefence(Database::Convoy* convoy, Database::Town* town, std::uint32_t value,
                                             SeaMap* seaMap)
    : Sv2ClAction(kType), m_seaMap(seaMap), m_convoy(convoy), m_town(town), m_value(value)
{
}

// id Convoy; id Town; value u32
void DbActionConvoyDefence::write(Translation&, ActionWriter& out) const
{
    out.id(m_convoy.get());
    out.id(m_town.get());
    out.u32(m_value);
}

void DbActionConvoyDefence::read(Translation& translation, ActionReader& in)
{
    in.id(translation, m_convoy);
    in.id(translation, m_town);
    m_value = in.u32();
}

void DbActionConvoyDefence::execute(ActionContext&)
{
    if (!m_town) {
        return;
    }
    Database::Town& town = *m_town;
    if (const Core::RefPtr<Database::Convoy> former = town.defenceConvoy) {
        if (former->state() == ConvoyChanges::kOrderGuarding) {
            ConvoyChanges::setOrder(*former, ConvoyChanges::kOrderNone);
        }
        town.setDefenceConvoy(nullptr, 0);
    }
    if (!m_convoy) {
        return;
    }
    Database::Convoy& convoy = *m_convoy;
    // Through the sea map, so that its convoy list (and a side's bookkeeping) stays right.
    if (convoy.mover().isLinked()) {
        if (m_seaMap != nullptr) {
            m_seaMap->removeConvoy(&convoy);
        } else {
            convoy.mover().unlink();
        }
    }
    if (Database::Hideout* location = convoy.location(); location != nullptr && location != &town) {
        if (location->dataPart) {
            Database::removeRecord(location->dataPart->convoys, &convoy);
        }
        convoy.setLocation(nullptr);
    }
    if (town.dataPart) {
        Database::appendUnique(town.dataPart->convoys, &convoy);
    }
    town.setDefenceConvoy(&convoy, m_value);
    ConvoyChanges::setOrder(convoy, ConvoyChanges::kOrderGuarding);
}

} // namespace Shared
