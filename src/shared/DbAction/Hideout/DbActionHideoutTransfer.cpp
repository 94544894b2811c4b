/*
 * Makes the trader the clan pirate of an existing hideout, starts him again with zero standing,
 * points and rank, and moves the hideout to the chosen site.
 */
#include "shared/DbAction/Hideout/DbActionHideoutTransfer.h"

#include "shared/Data/Files/DataMgr.h"
#include "shared/DbAction/ActionContext.h"
#include "shared/DbAction/Hideout/PirateClan.h"

namespace Shared {

DbActionHideoutTransfer::DbActionHideoutTransfer(Database::Trader* trader, Database::Hideout* hideout,
                                                 const Database::NameBytes& bytes, std::uint8_t site)
    : m_trader(trader), m_hideout(hideout), m_bytes(bytes), m_site(site)
{
}

void DbActionHideoutTransfer::apply(ActionContext& context)
{
    if (!m_trader || !m_hideout) {
        return;
    }
    PirateClan::found(*m_trader, m_hideout.get(), m_bytes);
    m_trader->setStanding(0.0f);
    m_trader->setPointsWord(0);
    m_trader->takePointSteps();
    m_trader->setRank(0);
    const DataMgr& rules = context.rules();
    // An index past the table skips only the move: with 10 sites, site 10 leaves the hideout where
    // it was, though the trader has already changed.
    if (m_site < rules.hideoutSites.size()) {
        const HideoutSite& site = rules.hideoutSites[m_site];
        m_hideout->moveTo(m_site, {static_cast<std::uint16_t>(site.mapX), static_cast<std::uint16_t>(site.mapY)});
    }
}

} // namespace Shared
