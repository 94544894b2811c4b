/*
 * Ends a trek battle: it leaves the world's list, its trek goes back on the sea map at its mover's
 * own cell and heading unless it is already linked, and the battle is released last, after its
 * world and trek have been read from it.
 */
#include "shared/DbAction/SeaBattle/DbActionTrekBattleDestroy.h"

#include "database/Fleet/Trek.h"
#include "database/World/World.h"
#include "shared/DbAction/ActionContext.h"
#include "shared/Map/SeaMap.h"

namespace Shared {

DbActionTrekBattleDestroy::DbActionTrekBattleDestroy(Database::TrekBattle* trekBattle) : m_trekBattle(trekBattle) {}

DbActionTrekBattleDestroy::~DbActionTrekBattleDestroy() = default;

void DbActionTrekBattleDestroy::execute(ActionContext& context)
{
    if (!m_trekBattle) {
        return;
    }
    Database::TrekBattle& trekBattle = *m_trekBattle;
    if (Database::World* world = trekBattle.world()) {
        const std::size_t index = Database::indexOf(world->trekBattles(), &trekBattle);
        // Removal needs an index inside the list; one at or past its size skips it.
        if (index < world->trekBattles().size()) {
            Database::removeOrdered(world->trekBattles(), index);
        }
    }
    Database::Trek* trek = trekBattle.trek();
    SeaMap* seaMap = context.seaMap();
    if (trek != nullptr && !trek->mover().isLinked() && seaMap != nullptr) {
        seaMap->addObject(trek, trek->mover().cell(), trek->mover().heading());
    }
    trekBattle.release();
}

} // namespace Shared
