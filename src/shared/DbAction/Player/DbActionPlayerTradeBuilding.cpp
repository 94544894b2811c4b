/*
 * Hands the listed buildings over to the receiving trader's office in the town.
 */
#include "shared/DbAction/Player/DbActionPlayerTradeBuilding.h"

#include "database/Traders/Office.h"

namespace Shared {

DbActionPlayerTradeBuilding::DbActionPlayerTradeBuilding(Database::Trader* from, Database::Trader* to,
                                                         Database::Town* town, bool startingBuildings)
    : m_from(from), m_to(to), m_town(town), m_flag(startingBuildings)
{
}

void DbActionPlayerTradeBuilding::addBuilding(Database::Building* building) { m_buildings.emplace_back(building); }

void DbActionPlayerTradeBuilding::execute(ActionContext&)
{
    if (!m_from || !m_to || !m_town) {
        return;
    }
    Database::Office* receiving = m_to->findOffice(m_town.get());
    // Both traders need an office in the town, otherwise nothing moves. The giver's office is
    // looked up just for this check.
    if (receiving == nullptr || m_from->findOffice(m_town.get()) == nullptr) {
        return;
    }
    for (const auto& building : m_buildings) {
        // An empty entry is skipped and does not stop the rest from moving.
        if (building) {
            building->moveToOffice(receiving);
        }
    }
}

} // namespace Shared
