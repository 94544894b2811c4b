#include "shared/DbAction/Convoy/DbActionConvoyBlockade.h"

#include "database/HideoutData.h"
#include "database/World.h"
#include "shared/DbAction/ActionReader.h"
#include "shared/DbAction/ActionWriter.h"
#include "shared/DbAction/Convoy/ConvoyChanges.h"
#include "shared/Map/SeaMap.h"

namespace Shared {

DbActionConvoyBlockade::DbActionConvoyBlockade(SeaMap* seaMap) : Sv2ClAction(kType), m_seaMap(seaMap) {}

DbActionConvoyBlockade::DbActionConvoyBlockade(Database::Convoy* convoy, Database::Town* town, std::uint16_t value,
                                               bool broken, SeaMap* seaMap)
    : Sv2ClAction(kType), m_seaMap(seaMap), m_convoy(convoy), m_town(town), m_value(value), m_broken(broken)
{
}

// ref Convoy (0 none); ref Town; value u16; break bool
void DbActionConvoyBlockade::write(Translation& translation, ActionWriter& out) const
{
    out.ref(translation, m_convoy.get());
    out.ref(translation, m_town.get());
    out.u16(m_value);
    out.boolean(m_broken);
}

void DbActionConvoyBlockade::read(Translation& translation, ActionReader& in)
{
    in.ref(translation, m_convoy);
    in.ref(translation, m_town);
    m_value = in.u16();
    m_broken = in.booleanOne();
}

void DbActionConvoyBlockade::endBlockade(Database::Town& town)
{
    Database::HideoutData* data = town.dataPart.get();
    if (data == nullptr || !data->blockade) {
        return;
    }
    const Core::RefPtr<Database::Convoy> former = data->blockade;
    if (m_seaMap != nullptr) {
        m_seaMap->leavePort(former.get());
    }
    ConvoyChanges::setState(*former, ConvoyChanges::kStateAtSea);
    if (m_broken) {
        former->setFlags(Database::Convoy::kStateFlag, false);
        ConvoyChanges::setOrder(*former, ConvoyChanges::kOrderNone);
    }
    data->blockade.reset();
    if (town.status.blockadeValue != 0) {
        town.status.blockadeValue = 0;
        town.status.changeWord |= Database::TownStatus::kBlockadeChanged;
        town.status.blockadeCounter = 0;
    }
    if (Database::World* world = town.getWorld()) {
        world->markerIndex().setBit(town.index, Database::Town::kMarkerBlockade, false);
    }
}

void DbActionConvoyBlockade::execute(ActionContext&)
{
    if (!m_town) {
        return;
    }
    endBlockade(*m_town);
    if (!m_convoy) {
        return;
    }
    Database::Convoy& convoy = *m_convoy;
    convoy.mover().stop();
    if (m_seaMap != nullptr) {
        m_seaMap->removeConvoy(&convoy);
    }
    convoy.setLocation(m_town.get());
    convoy.setTargetTown(nullptr);
    convoy.setFollowTarget(nullptr);
    ConvoyChanges::setState(convoy, ConvoyChanges::kStateBlockading);
    m_town->setBlockade(&convoy, m_value);
}

} // namespace Shared
