#include "shared/DbAction/AutoTrade/DbActionAutoTradeAdd.h"

#include "database/AutoTradeLogic.h"
#include "database/AutoTradeStop.h"
#include "database/PlayerData.h"
#include "database/Town.h"
#include "database/Trader.h"
#include "shared/DbAction/ActionReader.h"
#include "shared/DbAction/ActionWriter.h"
#include "shared/Map/TradeRouteDays.h"

#include <cmath>

namespace Shared {

DbActionAutoTradeAdd::DbActionAutoTradeAdd() : Sv2ClAction(kType) {}

DbActionAutoTradeAdd::DbActionAutoTradeAdd(TradeRouteDays* seaMap, Database::AutoTradeLogic* route,
                                           const Database::Trader* trader, Database::Town* town)
    : Sv2ClAction(kType), m_seaMap(seaMap), m_route(route), m_town(town)
{
    if (trader != nullptr && trader->playerData) {
        for (std::uint32_t good = 0; good < kGoodCount; ++good) {
            m_firstDefaults[good] = trader->playerData->priceFactor(0, good);
            m_secondDefaults[good] = trader->playerData->priceFactor(1, good);
        }
    }
}

DbActionAutoTradeAdd::~DbActionAutoTradeAdd() = default;

void DbActionAutoTradeAdd::execute(ActionContext&)
{
    if (!m_route || !m_town) {
        return;
    }
    Database::AutoTradeStop* stop = m_route->addStop(m_town.get());
    if (stop == nullptr) {
        return;
    }
    for (std::uint32_t good = 0; good < kGoodCount; ++good) {
        Database::OrderEntry entry = stop->entry(good);
        entry.price0 = std::fabs(m_firstDefaults[good]);
        entry.price1 = std::fabs(m_secondDefaults[good]);
        stop->setEntry(good, entry);
    }
    TradeRouteDays::refresh(m_seaMap, *m_route);
    m_route->reset(true);
}

void DbActionAutoTradeAdd::write(Translation&, ActionWriter& out) const
{
    out.id(m_route.get());
    out.id(m_town.get());
    for (float price : m_secondDefaults) {
        out.f32(price);
    }
    for (float price : m_firstDefaults) {
        out.f32(price);
    }
}

void DbActionAutoTradeAdd::read(Translation& translation, ActionReader& in)
{
    in.id(translation, m_route);
    in.id(translation, m_town);
    for (float& price : m_secondDefaults) {
        price = in.f32();
    }
    for (float& price : m_firstDefaults) {
        price = in.f32();
    }
}

} // namespace Shared
