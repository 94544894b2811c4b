/*
 * Opens a trading office for a trader in a town. The constructor or set() makes the records,
 * ensureBalance() can add a balance afterwards, and apply() initializes the office before it
 * enters the lists of trader and town. ensureBalance() has to run before apply(), which is where
 * the balance is initialized.
 */
#include "shared/DbAction/Town/DbActionTownCreateOffice.h"

#include "database/World/World.h"

namespace Shared {

DbActionTownCreateOffice::DbActionTownCreateOffice(Database::Town* town, Database::Trader* trader, bool withBalance)
    : m_office(Core::makeRef<Database::Office>()),
      m_storage(Core::makeRef<Database::LimitedContainer>()),
      m_balance(withBalance ? Core::makeRef<Database::OfficeBalance>() : nullptr), m_town(town), m_trader(trader)
{
}

void DbActionTownCreateOffice::set(Database::Town* town, Database::Trader* trader, bool withBalance)
{
    m_office = Core::makeRef<Database::Office>();
    m_storage = Core::makeRef<Database::LimitedContainer>();
    m_balance = withBalance ? Core::makeRef<Database::OfficeBalance>() : nullptr;
    m_town = town;
    m_trader = trader;
}

void DbActionTownCreateOffice::ensureBalance()
{
    if (!m_balance) {
        m_balance = Core::makeRef<Database::OfficeBalance>();
    }
}

void DbActionTownCreateOffice::apply()
{
    if (!m_office) {
        return;
    }
    m_office->initialize(m_trader.get(), m_town.get(), m_storage.get(), m_balance.get());
    // Trader and town are each optional here: a missing one only skips its own list.
    if (m_trader) {
        m_trader->offices.emplace_back(m_office.get());
    }
    if (m_town) {
        m_town->addOffice(m_office.get());
    }
    // The balance starts at the world's time, or at 0 when the town or its world is missing.
    if (m_balance) {
        const Database::World* world = m_town ? m_town->getWorld() : nullptr;
        m_balance->initialize(m_office.get(), world != nullptr ? world->worldTime() : 0);
    }
}

} // namespace Shared
