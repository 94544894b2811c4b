/*
 * Sets whether a stop trades a good and, if it does, renews the good's two prices. Amounts are
 * read back from the stop and kept, and so is the negative sign of a price.
 */
#include "shared/DbAction/AutoTrade/DbActionAutoTradeMode.h"

#include "database/Trade/AutoTradeStop.h"

namespace Shared {

DbActionAutoTradeMode::DbActionAutoTradeMode(Database::AutoTradeLogic* route, std::uint8_t stop, std::uint8_t good,
                                             std::uint8_t action, float firstPrice, float secondPrice)
    : m_route(route), m_secondPrice(secondPrice), m_firstPrice(firstPrice), m_stop(stop),
      m_action(action), m_good(good)
{
}

void DbActionAutoTradeMode::execute(ActionContext&)
{
    using Stop = Database::AutoTradeStop;
    Stop* stop = m_route ? m_route->stop(m_stop) : nullptr;
    if (stop == nullptr) {
        return;
    }
    stop->setActivity(m_good, m_action);
    // For another activity the carried prices are ignored.
    if (m_action != Stop::kActive) {
        return;
    }
    if (m_good < Database::kGoodCount) {
        const std::int32_t first = stop->entry(m_good).amount0;
        // Noted before setFirst overwrites the price. With amount 10 and price -50, a new price of
        // 60 is set with amount 10, then negated again.
        const bool suspended = stop->entry(m_good).price0 < 0.0f;
        stop->setFirst(first, m_good, m_firstPrice);
        if (suspended) {
            stop->negateFirst(first, m_good);
        }
    }
    const Stop::Order second = stop->getOrder(m_good, Stop::kSecondHalf);
    // Other codes mean there is no second order to reprice, so the second half is left as it is.
    if (second.code == Stop::OrderCode::Second || second.code == Stop::OrderCode::SecondNegative) {
        stop->setSecond(second.amount, m_good, m_secondPrice);
        if (second.code == Stop::OrderCode::SecondNegative) {
            stop->negateSecond(second.amount, m_good);
        }
    }
}

} // namespace Shared
