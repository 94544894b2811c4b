#include "shared/DbAction/Town/DbActionTownCreateStaticTrader.h"

#include "database/World.h"
#include "shared/DbAction/ActionReader.h"
#include "shared/DbAction/ActionWriter.h"

namespace Shared {

DbActionTownCreateStaticTrader::DbActionTownCreateStaticTrader() : Sv2ClAction(kType) {}

DbActionTownCreateStaticTrader::DbActionTownCreateStaticTrader(Database::Town* town,
                                                               const Database::NameBytes& description)
    : Sv2ClAction(kType), m_town(town), m_trader(Core::makeRef<Database::Trader>()), m_description(description)
{
}

void DbActionTownCreateStaticTrader::execute(ActionContext&)
{
    if (!m_trader) {
        return;
    }
    m_trader->initialize(m_town.get(), 0, m_description, nullptr);
    if (Database::World* world = m_town ? m_town->getWorld() : nullptr) {
        world->traders().emplace_back(m_trader.get());
    }
}

void DbActionTownCreateStaticTrader::write(Translation& translation, ActionWriter& out) const
{
    if (!m_town || m_town->id() == 0) {
        out.u32(0);
        return;
    }
    out.id(m_town.get());
    if (m_trader) {
        out.created(translation, *m_trader);
    } else {
        out.u32(0);
    }
    out.u8(m_description.region);
    out.u8(m_description.firstName);
    out.u8(m_description.familyName);
}

void DbActionTownCreateStaticTrader::read(Translation& translation, ActionReader& in)
{
    if (in.refWithId(translation, m_town) == 0) {
        return;
    }
    in.createdOrNone(translation, m_trader);
    m_description.region = in.u8();
    m_description.firstName = in.u8();
    m_description.familyName = in.u8();
}

} // namespace Shared
