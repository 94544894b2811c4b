#include "shared/DbAction/AutoTrade/DbActionAutoTradeSwitch.h"

#include "database/AutoTradeLogic.h"
#include "database/AutoTradeStop.h"
#include "shared/DbAction/ActionReader.h"
#include "shared/DbAction/ActionWriter.h"

namespace Shared {

DbActionAutoTradeSwitch::DbActionAutoTradeSwitch() : Sv2ClAction(kType) {}

DbActionAutoTradeSwitch::DbActionAutoTradeSwitch(Database::AutoTradeLogic* route, std::uint8_t stop, std::uint8_t side)
    : Sv2ClAction(kType), m_route(route), m_stop(stop), m_side(side)
{
}

DbActionAutoTradeSwitch::~DbActionAutoTradeSwitch() = default;

void DbActionAutoTradeSwitch::execute(ActionContext&)
{
    Database::AutoTradeStop* stop = m_route ? m_route->stop(m_stop) : nullptr;
    if (stop == nullptr || m_side > 1) {
        return;
    }
    for (std::uint32_t good = 0; good < Database::AutoTradeStop::kGoodCount; ++good) {
        Database::OrderEntry entry = stop->entry(good);
        std::int32_t& amount = m_side == 0 ? entry.amount1 : entry.amount0;
        if (amount >= 0) {
            amount = kUnlimited;
            stop->setEntry(good, entry);
        }
    }
}

void DbActionAutoTradeSwitch::write(Translation&, ActionWriter& out) const
{
    out.id(m_route.get());
    out.u8(m_stop);
    out.u8(m_side);
}

void DbActionAutoTradeSwitch::read(Translation& translation, ActionReader& in)
{
    in.id(translation, m_route);
    m_stop = in.u8();
    m_side = in.u8();
}

} // namespace Shared
