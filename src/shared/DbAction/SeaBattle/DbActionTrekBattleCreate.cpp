/*
 * Starts a trek battle in two steps: the constructor makes the battle object and notes the trek's
 * cell, and execute initializes the battle, lists it in the world and puts its node on the sea map
 * in the trek's place.
 */
#include "shared/DbAction/SeaBattle/DbActionTrekBattleCreate.h"

#include "shared/DbAction/ActionContext.h"
#include "shared/Map/SeaMap.h"

namespace Shared {

DbActionTrekBattleCreate::DbActionTrekBattleCreate(Database::World* world, Database::Trek* trek, float value,
                                                   std::uint8_t flag)
    : m_world(world), m_trek(trek), m_value(value), m_flag(flag)
{
    if (world != nullptr) {
        m_trekBattle = Core::makeRef<Database::TrekBattle>();
    }
    if (trek != nullptr) {
        m_cell = trek->mover().cell();
    }
}

DbActionTrekBattleCreate::~DbActionTrekBattleCreate() = default;

void DbActionTrekBattleCreate::execute(ActionContext& context)
{
    if (!m_world || !m_trekBattle) {
        return;
    }
    m_trekBattle->initialize(m_world.get(), m_trek.get(), m_value, m_flag);
    m_world->trekBattles().push_back(m_trekBattle);
    SeaMap* seaMap = context.seaMap();
    // Without a trek or a sea map the battle still stays in the world's list, and only the map
    // steps are skipped.
    if (!m_trek || seaMap == nullptr) {
        return;
    }
    seaMap->insertNode(m_trekBattle->mapNode(), m_cell);
    if (m_trek->mover().isLinked()) {
        seaMap->removeObject(m_trek.get());
    }
}

} // namespace Shared
