#include "shared/DbAction/Convoy/DbActionConvoyDestroy.h"

#include "database/Captain.h"
#include "database/HideoutData.h"
#include "database/Hideout.h"
#include "database/PlayerData.h"
#include "database/Trader.h"
#include "shared/DbAction/ActionReader.h"
#include "shared/DbAction/ActionWriter.h"
#include "shared/Map/SeaMap.h"

namespace Shared {

DbActionConvoyDestroy::DbActionConvoyDestroy(SeaMap* seaMap) : Sv2ClAction(kType), m_seaMap(seaMap) {}

DbActionConvoyDestroy::DbActionConvoyDestroy(Database::Convoy* convoy, SeaMap* seaMap)
    : Sv2ClAction(kType), m_seaMap(seaMap), m_convoy(convoy)
{
    if (convoy != nullptr) {
        m_cargo = convoy->cargo();
        m_route = convoy->autoTradeLogic();
    }
}

// gone Convoy; gone GoodsContainer; gone AutoTradeLogic
void DbActionConvoyDestroy::write(Translation& translation, ActionWriter& out) const
{
    out.gone(translation, m_convoy.get());
    out.gone(translation, m_cargo.get());
    out.gone(translation, m_route.get());
}

void DbActionConvoyDestroy::read(Translation& translation, ActionReader& in)
{
    in.gone(translation, m_convoy);
    in.gone(translation, m_cargo);
    in.gone(translation, m_route);
}

void DbActionConvoyDestroy::execute(ActionContext&)
{
    if (!m_convoy) {
        return;
    }
    Database::Convoy& convoy = *m_convoy;
    if (convoy.mover().isLinked() && m_seaMap != nullptr) {
        m_seaMap->removeConvoy(&convoy);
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
