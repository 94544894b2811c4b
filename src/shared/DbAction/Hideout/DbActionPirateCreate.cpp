/*
 * Sets up the fresh trader the action carries as a pirate and files it in the world's list for its
 * kind. A clan goes through the shared PirateClan steps, and other kinds are initialized without a
 * pirate info.
 */
#include "shared/DbAction/Hideout/DbActionPirateCreate.h"

#include "database/World/World.h"
#include "shared/DbAction/Hideout/PirateClan.h"
#include "shared/DbAction/Hideout/PirateLists.h"

namespace Shared {

namespace {

constexpr std::uint32_t kPointsAsGiven = 4; // this kind's points word is the points themselves

} // namespace

DbActionPirateCreate::DbActionPirateCreate(std::uint8_t kind, std::uint16_t points, Database::Hideout* location,
                                           const Database::NameBytes& bytes, bool flag)
    : m_location(location), m_trader(Core::makeRef<Database::Trader>()), m_points(points),
      m_kind(kind), m_bytes(bytes), m_flag(flag)
{
}

void DbActionPirateCreate::execute(ActionContext&)
{
    if (!m_trader) {
        return;
    }
    Database::Trader& trader = *m_trader;
    if (m_kind == PirateClan::kClanKind) {
        PirateClan::found(trader, m_location.get(), m_bytes);
        PirateClan::settle(trader, m_location.get());
        trader.setPointsWord(0);
        trader.addPoints(m_points);
    } else {
        trader.initializePirate(m_location.get(), m_kind, m_bytes, nullptr);
        // Kind 4 with 500 points gets a points word of 500; for kind 3 the carried points are not
        // used here.
        if (m_kind == kPointsAsGiven) {
            trader.setPointsWord(m_points);
        }
    }
    // The list is chosen by the carried kind; a trader without a world joins none.
    if (trader.world) {
        PirateLists::forKind(*trader.world, m_kind).push_back(m_trader);
    }
}

} // namespace Shared
