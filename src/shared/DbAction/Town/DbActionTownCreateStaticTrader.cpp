/*
 * Creates a trader that belongs to a town and carries a description; execute() initializes it and
 * then enters it in the world's trader list.
 */
#include "shared/DbAction/Town/DbActionTownCreateStaticTrader.h"

#include "database/World/World.h"

namespace Shared {

DbActionTownCreateStaticTrader::DbActionTownCreateStaticTrader(Database::Town* town,
                                                               const Database::NameBytes& description)
    : m_town(town), m_trader(Core::makeRef<Database::Trader>()), m_description(description)
{
}

void DbActionTownCreateStaticTrader::set(Database::Town* town, const Database::NameBytes& description)
{
    m_town = town;
    m_trader = Core::makeRef<Database::Trader>();
    m_description = description;
}

void DbActionTownCreateStaticTrader::execute(ActionContext&)
{
    if (!m_trader) {
        return;
    }
    m_trader->initialize(m_town.get(), 0, m_description, nullptr);
    // The world is reached through the town, so without a town or world the trader is initialized
    // but listed nowhere.
    if (Database::World* world = m_town ? m_town->getWorld() : nullptr) {
        world->traders().emplace_back(m_trader.get());
    }
}

} // namespace Shared
