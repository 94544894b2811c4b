#include "shared/DbAction/AutoTrade/DbActionAutoTradeCopy.h"

#include "database/Trade/AutoTradeStop.h"

namespace Shared {

DbActionAutoTradeCopy::DbActionAutoTradeCopy(Database::AutoTradeLogic* route, std::uint8_t stop,
                                             const Database::AutoTradeStop& source)
    : m_route(route), m_stop(stop), m_flag1(source.flagA()), m_flag2(source.flagB())
{
    for (std::uint32_t good = 0; good < kGoodCount; ++good) {
        m_order[good] = static_cast<std::uint8_t>(source.order()[good]);
        m_actions[good] = static_cast<std::uint8_t>(source.activity(good));
        m_entries[good] = source.entry(good);
    }
}

void DbActionAutoTradeCopy::execute(ActionContext&)
{
    Database::AutoTradeStop* stop = m_route ? m_route->stop(m_stop) : nullptr;
    if (stop == nullptr) {
        return;
    }
    stop->setFlagA(m_flag1);
    stop->setFlagB(m_flag2);
    for (std::uint32_t good = 0; good < kGoodCount; ++good) {
        stop->setActivity(good, m_actions[good]);
    }
    for (std::uint32_t place = 0; place < kGoodCount; ++place) {
        if (m_order[place] < kGoodCount) {
            stop->moveInOrder(m_order[place], place);
        }
    }
    // Every good is traded for the moment; the second round of actions puts the others behind.
    for (std::uint32_t good = 0; good < kGoodCount; ++good) {
        stop->setFirst(m_entries[good].amount0, good, m_entries[good].price0);
        stop->setSecond(m_entries[good].amount1, good, m_entries[good].price1);
    }
    for (std::uint32_t good = 0; good < kGoodCount; ++good) {
        stop->setActivity(good, m_actions[good]);
    }
}

} // namespace Shared
