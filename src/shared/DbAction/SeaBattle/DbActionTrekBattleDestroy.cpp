#include "shared/DbAction/SeaBattle/DbActionTrekBattleDestroy.h"

#include "database/Trek.h"
#include "database/TrekBattle.h"
#include "database/World.h"
#include "shared/DbAction/ActionReader.h"
#include "shared/DbAction/ActionWriter.h"
#include "shared/Map/SeaMap.h"

namespace Shared {

DbActionTrekBattleDestroy::DbActionTrekBattleDestroy(SeaMap* seaMap) : Sv2ClAction(kType), m_seaMap(seaMap) {}

DbActionTrekBattleDestroy::DbActionTrekBattleDestroy(SeaMap* seaMap, Database::TrekBattle* trekBattle)
    : Sv2ClAction(kType), m_seaMap(seaMap), m_trekBattle(trekBattle)
{
}

DbActionTrekBattleDestroy::~DbActionTrekBattleDestroy() = default;

void DbActionTrekBattleDestroy::execute(ActionContext&)
{
    if (!m_trekBattle) {
        return;
    }
    Database::TrekBattle& trekBattle = *m_trekBattle;
    if (Database::World* world = trekBattle.world()) {
        const std::size_t index = Database::indexOf(world->trekBattles(), &trekBattle);
        if (index < world->trekBattles().size()) {
            Database::removeOrdered(world->trekBattles(), index);
        }
    }
    Database::Trek* trek = trekBattle.trek();
    if (trek != nullptr && !trek->mover().isLinked() && m_seaMap != nullptr) {
        m_seaMap->addObject(trek, trek->mover().cell(), trek->mover().heading());
    }
    trekBattle.release();
}

// gone TrekBattle
void DbActionTrekBattleDestroy::write(Translation& translation, ActionWriter& out) const
{
    out.gone(translation, m_trekBattle.get());
}

void DbActionTrekBattleDestroy::read(Translation& translation, ActionReader& in) { in.gone(translation, m_trekBattle); }

} // namespace Shared
