/*
 * Changes a town's blockade in two steps: endBlockade releases the running one, then execute
 * installs the action's convoy, if there is one. The blockade reference, the town's status and the
 * world's marker bit are cleared together so that they agree.
 */
#include "shared/DbAction/Convoy/DbActionConvoyBlockade.h"

#include "database/SeaMap/HideoutData.h"
#include "database/World/World.h"
#include "shared/DbAction/ActionContext.h"
#include "shared/DbAction/Convoy/ConvoyChanges.h"
#include "shared/Map/SeaMap.h"

namespace Shared {

DbActionConvoyBlockade::DbActionConvoyBlockade(Database::Convoy* convoy, Database::Town* town, std::uint16_t value,
                                               bool broken)
    : m_convoy(convoy), m_town(town), m_value(value), m_broken(broken)
{
}

void DbActionConvoyBlockade::endBlockade(Database::Town& town, SeaMap* seaMap)
{
    Database::HideoutData* data = town.dataPart.get();
    if (data == nullptr || !data->blockade) {
        return;
    }
    // Holds the former blockader, since the reset below drops the town's reference to it.
    const Core::RefPtr<Database::Convoy> former = data->blockade;
    if (seaMap != nullptr) {
        seaMap->leavePort(former.get());
    }
    ConvoyChanges::setState(*former, ConvoyChanges::kStateAtSea);
    // A blockade that ends unbroken leaves the convoy its flag and order.
    if (m_broken) {
        former->setFlags(Database::Convoy::kStateFlag, false);
        ConvoyChanges::setOrder(*former, ConvoyChanges::kOrderNone);
    }
    data->blockade.reset();
    town.status.setBlockade(0);
    if (Database::World* world = town.getWorld()) {
        world->markerIndex().setBit(town.index, Database::Town::kMarkerBlockade, false);
    }
}

void DbActionConvoyBlockade::execute(ActionContext& context)
{
    SeaMap* seaMap = context.seaMap();
    if (!m_town) {
        return;
    }
    // Runs even when the same convoy blockades again: it is set to at sea here and to blockading
    // below.
    endBlockade(*m_town, seaMap);
    if (!m_convoy) {
        return;
    }
    Database::Convoy& convoy = *m_convoy;
    convoy.mover().stop();
    if (seaMap != nullptr) {
        seaMap->removeConvoy(&convoy);
    }
    convoy.setLocation(m_town.get());
    // The convoy has arrived, so no target town or followed convoy may remain to draw it on.
    convoy.setTargetTown(nullptr);
    convoy.setFollowTarget(nullptr);
    ConvoyChanges::setState(convoy, ConvoyChanges::kStateBlockading);
    m_town->setBlockade(&convoy, m_value);
}

} // namespace Shared
