/*
 * Ends a convoy and undoes the links that lead to it. The constructor takes hold of its cargo and
 * trade route so that the action can still name them afterwards; execute does the work and notes
 * the captain who goes along. That captain's id mapping is removed by write on the writing side
 * and by execute on the reading side, with m_read telling them apart. As only execute sets the
 * captain, write finds one only if execute ran before it.
 */
#include "shared/DbAction/Convoy/DbActionConvoyDestroy.h"

#include "database/Fleet/Captain.h"
#include "database/SeaMap/Hideout.h"
#include "database/SeaMap/HideoutData.h"
#include "database/Traders/PlayerData.h"
#include "database/Traders/Trader.h"
#include "shared/DbAction/ActionContext.h"
#include "shared/Map/SeaMap.h"
#include "shared/Sync/Translation.h"

namespace Shared {

DbActionConvoyDestroy::DbActionConvoyDestroy(Database::Convoy* convoy) : m_convoy(convoy)
{
    if (convoy != nullptr) {
        m_cargo = convoy->cargo();
        m_route = convoy->autoTradeLogic();
    }
}

void DbActionConvoyDestroy::write(Translation& translation, ActionWriter& out) const
{
    FieldAction::write(translation, out);
    if (m_departedCaptain) {
        translation.remove(*m_departedCaptain);
    }
}

void DbActionConvoyDestroy::read(Translation& translation, ActionReader& in)
{
    FieldAction::read(translation, in);
    m_read = true;
}

void DbActionConvoyDestroy::execute(ActionContext& context)
{
    SeaMap* seaMap = context.seaMap();
    if (!m_convoy) {
        return;
    }
    Database::Convoy& convoy = *m_convoy;
    if (convoy.mover().isLinked() && seaMap != nullptr) {
        seaMap->removeConvoy(&convoy);
    }
    Database::Trader* owner = convoy.owner();
    Database::Hideout* location = convoy.location();
    // He stays behind only when the convoy lies in a place and its owner is a human player.
    if (Database::Captain* captain = convoy.captain();
        captain != nullptr && location != nullptr && owner != nullptr && owner->kind == Database::Trader::kHumanPlayer) {
        const Core::RefPtr<Database::Captain> stays(captain);
        if (location->dataPart) {
            Database::appendUnique(location->dataPart->captains, captain);
        }
        // A place that is no town just lists him; the cast below holds for towns alone.
        if (location->isTown()) {
            captain->setTown(static_cast<Database::Town*>(location));
        }
        convoy.setCaptain(nullptr);
    }
    if (owner != nullptr && owner->playerData) {
        // No stop at the first match, so a convoy in several slots is cleared from each.
        for (std::uint32_t slot = 0; slot < Database::PlayerData::kQuickSlotCount; ++slot) {
            if (owner->playerData->convoyInSlot(slot) == &convoy) {
                owner->playerData->setConvoyInSlot(slot, nullptr);
            }
        }
    }
    // Read after the step above, which leaves null here for a captain who stayed, and before
    // dissolve.
    m_departedCaptain = convoy.captain();
    convoy.dissolve();
    if (m_route) {
        m_route->clearStopsAndBestStops();
    }
    if (m_read && m_departedCaptain && context.translation() != nullptr) {
        context.translation()->remove(*m_departedCaptain);
    }
}

} // namespace Shared
