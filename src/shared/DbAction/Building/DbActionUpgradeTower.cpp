/*
 * Sets a tower's state from the kind: 4 gives state 1, 5 gives state 2. Other kinds, or a tower
 * without a town, change nothing.
 */
#include "shared/DbAction/Building/DbActionUpgradeTower.h"

namespace Shared {

DbActionUpgradeTower::DbActionUpgradeTower(Database::Building* tower, std::uint8_t kind)
    : m_tower(tower), m_kind(kind)
{
}

void DbActionUpgradeTower::execute(ActionContext&)
{
    if (!m_tower || !m_tower->town) {
        return;
    }
    switch (m_kind) {
    case 1:
    case 4:
        m_tower->setState(1);
        break;
    case 2:
    case 5:
        m_tower->setState(2);
        break;
    default:
        break;
    }
}

} // namespace Shared
