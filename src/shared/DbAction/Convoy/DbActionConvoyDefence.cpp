/*
 * Replaces a town's defence convoy. The former defender is released first; the new one then leaves
 * the sea map and any other place, joins the town's convoy list and gets the guarding order. If
 * both are the same convoy, its order goes to none and back to guarding.
 */
#include "shared/DbAction/Convoy/DbActionConvoyDefence.h"

#include "database/SeaMap/HideoutData.h"
#include "shared/DbAction/ActionContext.h"
#include "shared/DbAction/Convoy/ConvoyChanges.h"
#include "shared/Map/SeaMap.h"

namespace Shared {

DbActionConvoyDefence::DbActionConvoyDefence(Database::Convoy* convoy, Database::Town* town, std::uint32_t value)
    : m_convoy(convoy), m_town(town), m_value(value)
{
}

void DbActionConvoyDefence::execute(ActionContext& context)
{
    SeaMap* seaMap = context.seaMap();
    if (!m_town) {
        return;
    }
    Database::Town& town = *m_town;
    if (const Core::RefPtr<Database::Convoy> former = town.defenceConvoy) {
        // Only the guarding order is reset; a former defender with another order keeps it.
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
        if (seaMap != nullptr) {
            seaMap->removeConvoy(&convoy);
        } else {
            // Without a sea map there is no convoy list to update, so the mover is unlinked
            // directly.
            convoy.mover().unlink();
        }
    }
    // A convoy that already lies in this town keeps its location and its list entry, which
    // appendUnique below does not double.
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
