/*
 * Founds the trader's clan anew through PirateClan, then gives it its starting points and a
 * reputation of 0.
 */
#include "shared/DbAction/Hideout/DbActionPirateClanRespawn.h"

#include "shared/DbAction/Hideout/PirateClan.h"

namespace Shared {

DbActionPirateClanRespawn::DbActionPirateClanRespawn(Database::Trader* trader, Database::Hideout* location,
                                                     const Database::NameBytes& bytes, std::uint16_t points)
    : m_trader(trader), m_location(location), m_bytes(bytes), m_points(points)
{
}

void DbActionPirateClanRespawn::execute(ActionContext&)
{
    if (!m_trader) {
        return;
    }
    PirateClan::found(*m_trader, m_location.get(), m_bytes);
    // found sets up the trader; the location's link back to its resident is written here.
    PirateClan::settle(*m_trader, m_location.get());
    // Cleared first so that points from before the defeat stay out of the new total.
    m_trader->setPointsWord(0);
    m_trader->addPoints(m_points);
    m_trader->setOverallReputation(0.0f);
}

} // namespace Shared
