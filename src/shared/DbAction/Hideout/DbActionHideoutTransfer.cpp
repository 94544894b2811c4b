#include "shared/DbAction/Hideout/DbActionHideoutTransfer.h"

#include "shared/Data/Files/DataMgr.h"
#include "shared/DbAction/ActionReader.h"
#include "shared/DbAction/ActionWriter.h"
#include "shared/DbAction/Hideout/PirateClan.h"

namespace Shared {

DbActionHideoutTransfer::DbActionHideoutTransfer() : Sv2ClAction(kType) {}

DbActionHideoutTransfer::DbActionHideoutTransfer(Database::Trader* trader, Database::Hideout* hideout,
                                                 const Database::NameBytes& bytes, std::uint8_t site)
    : Sv2ClAction(kType), m_trader(trader), m_hideout(hideout), m_bytes(bytes), m_site(site)
{
}

void DbActionHideoutTransfer::apply()
{
    if (!m_trader || !m_hideout) {
        return;
    }
    PirateClan::found(*m_trader, m_hideout.get(), m_bytes);
    m_trader->setStanding(0.0f);
    m_trader->setPointsWord(0);
    m_trader->takePointSteps();
    if (m_trader->byteH != 0) {
        m_trader->byteH = 0;
        m_trader->markChanged(Database::Trader::kByteHChanged);
    }
    const DataMgr* data = DataMgr::instance();
    if (data != nullptr && m_site < data->hideoutSites.size()) {
        const HideoutSite& site = data->hideoutSites[m_site];
        m_hideout->moveTo(m_site, {static_cast<std::uint16_t>(site.mapX), static_cast<std::uint16_t>(site.mapY)});
    }
}

void DbActionHideoutTransfer::write(Translation&, ActionWriter& out) const
{
    out.id(m_trader.get());
    out.id(m_hideout.get());
    out.u8(m_bytes.region);
    out.u8(m_bytes.firstName);
    out.u8(m_bytes.familyName);
    out.u8(m_site);
}

void DbActionHideoutTransfer::read(Translation& translation, ActionReader& in)
{
    in.id(translation, m_trader);
    in.id(translation, m_hideout);
    m_bytes.region = in.u8();
    m_bytes.firstName = in.u8();
    m_bytes.familyName = in.u8();
    m_site = in.u8();
}

} // namespace Shared
