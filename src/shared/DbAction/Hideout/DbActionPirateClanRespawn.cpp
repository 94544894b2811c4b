#include "shared/DbAction/Hideout/DbActionPirateClanRespawn.h"

#include "shared/DbAction/ActionReader.h"
#include "shared/DbAction/ActionWriter.h"
#include "shared/DbAction/Hideout/PirateClan.h"

namespace Shared {

DbActionPirateClanRespawn::DbActionPirateClanRespawn() : Sv2ClAction(kType) {}

DbActionPirateClanRespawn::DbActionPirateClanRespawn(Database::Trader* trader, Database::Hideout* location,
                                                     const Database::NameBytes& bytes, std::uint16_t points)
    : Sv2ClAction(kType), m_trader(trader), m_location(location), m_bytes(bytes), m_points(points)
{
}

void DbActionPirateClanRespawn::execute(ActionContext&)
{
    if (!m_trader) {
        return;
    }
    PirateClan::found(*m_trader, m_location.get(), m_bytes);
    PirateClan::settle(*m_trader, m_location.get());
    m_trader->setPointsWord(0);
    m_trader->addPoints(m_points);
    m_trader->valueJ = 0.0f;
    m_trader->markChanged(Database::Trader::kReputationsChanged);
}

void DbActionPirateClanRespawn::write(Translation&, ActionWriter& out) const
{
    out.id(m_trader.get());
    out.id(m_location.get());
    out.u16(m_points);
    out.u8(m_bytes.region);
    out.u8(m_bytes.firstName);
    out.u8(m_bytes.familyName);
}

void DbActionPirateClanRespawn::read(Translation& translation, ActionReader& in)
{
    in.id(translation, m_trader);
    in.id(translation, m_location);
    m_points = in.u16();
    m_bytes.region = in.u8();
    m_bytes.firstName = in.u8();
    m_bytes.familyName = in.u8();
}

} // namespace Shared
