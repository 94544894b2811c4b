/*
 * Adds a child to the player's family block, with the world's current step as its birth step.
 */
#include "shared/DbAction/Player/DbActionPlayerNewChild.h"

#include "database/Traders/PlayerData.h"
#include "database/World/World.h"

namespace Shared {

DbActionPlayerNewChild::DbActionPlayerNewChild(Database::Trader* trader, const Database::ByteTriple& child, bool flag)
    : m_trader(trader), m_child(child), m_flag(flag)
{
}

void DbActionPlayerNewChild::execute(ActionContext&)
{
    // The step comes from the world, so without one the family block stays untouched.
    if (m_trader && m_trader->playerData && m_trader->world) {
        m_trader->playerData->family().addChild(m_child, m_flag ? 1 : 0, m_trader->world->worldTime());
    }
}

} // namespace Shared
