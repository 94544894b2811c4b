#include "shared/DbAction/Convoy/DbActionConvoyDestroy.h"

#include "database/Fleet/Captain.h"
#include "database/SeaMap/Hideout.h"
#include "database/SeaMap/HideoutData.h"
#include "database/Traders/PlayerData.h"
#include "database/Traders/Trader.h"
#include "shared/DbAction/ActionContext.h"
#include "shared/Map/SeaMap.h"

namespace Shared {

DbActionConvoyDestroy::DbActionConvoyDestroy(Database::Convoy* convoy) : m_convoy(convoy)
{
    if (convoy != nullptr) {
        m_cargo = convoy->cargo();
        m_route = convoy->autoTradeLogic();
    }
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
    if (Database::Captain* captain = convoy.captain();
        captain != nullptr && location != nullptr && owner != nullptr && owner->kind == Database::Trader::kHumanPlayer) {
        const Core::RefPtr<Database::Captain> stays(captain);
        if (location->dataPart) {
            Database::appendUnique(location->dataPart->captains, captain);
        }
        if (location->isTown()) {
            captain->setTown(static_cast<Database::Town*>(location));
        }
        convoy.setCaptain(nullptr);
    }
    if (owner != nullptr && owner->playerData) {
        for (std::uint32_t slot = 0; slot < Database::PlayerData::kQuickSlotCount; ++slot) {
            if (owner->playerData->convoyInSlot(slot) == &convoy) {
                owner->playerData->setConvoyInSlot(slot, nullptr);
            }
        }
    }
    convoy.dissolve();
    if (m_route) {
        m_route->clearStopsAndBestStops();
    }
}

} // namespace Shared
