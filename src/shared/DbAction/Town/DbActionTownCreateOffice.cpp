#include "shared/DbAction/Town/DbActionTownCreateOffice.h"

#include "database/World.h"
#include "shared/DbAction/ActionReader.h"
#include "shared/DbAction/ActionWriter.h"

namespace Shared {

namespace {

void writeNew(Translation& translation, ActionWriter& out, Database::Data* record)
{
    if (record != nullptr) {
        out.created(translation, *record);
    } else {
        out.u32(0);
    }
}

} // namespace

DbActionTownCreateOffice::DbActionTownCreateOffice() : Sv2ClAction(kType) {}

DbActionTownCreateOffice::DbActionTownCreateOffice(Database::Town* town, Database::Trader* trader, bool withBalance)
    : Sv2ClAction(kType), m_office(Core::makeRef<Database::Office>()),
      m_storage(Core::makeRef<Database::LimitedContainer>()),
      m_balance(withBalance ? Core::makeRef<Database::OfficeBalance>() : nullptr), m_town(town), m_trader(trader)
{
}

void DbActionTownCreateOffice::apply()
{
    if (!m_office) {
        return;
    }
    m_office->initialize(m_trader.get(), m_town.get(), m_storage.get(), m_balance.get());
    if (m_trader) {
        m_trader->offices.emplace_back(m_office.get());
    }
    if (m_town) {
        m_town->addOffice(m_office.get());
    }
    if (m_balance) {
        const Database::World* world = m_town ? m_town->getWorld() : nullptr;
        m_balance->initialize(m_office.get(), world != nullptr ? world->worldTime() : 0);
    }
}

void DbActionTownCreateOffice::write(Translation& translation, ActionWriter& out) const
{
    writeNew(translation, out, m_office.get());
    writeNew(translation, out, m_storage.get());
    writeNew(translation, out, m_balance.get());
    out.ref(translation, m_town.get());
    out.ref(translation, m_trader.get());
}

void DbActionTownCreateOffice::read(Translation& translation, ActionReader& in)
{
    in.createdOrNone(translation, m_office);
    in.createdOrNone(translation, m_storage);
    in.createdOrNone(translation, m_balance);
    in.ref(translation, m_town);
    in.ref(translation, m_trader);
}

} // namespace Shared
