/*
 * Overwrites one stop of a route with the settings of another. The constructor takes a snapshot of
 * the source and adapts it to the target town, so execute works without the source stop. execute
 * then replays the snapshot through the stop's own setters, and the order of those steps decides
 * the resulting goods order.
 */
#include "shared/DbAction/AutoTrade/DbActionAutoTradeCopy.h"

#include "database/Trade/AutoTradeStop.h"

#include <cmath>

namespace Shared {

DbActionAutoTradeCopy::DbActionAutoTradeCopy(Database::AutoTradeLogic* route, std::uint8_t stop,
                                             const Database::AutoTradeStop& source, bool targetHasShipyard,
                                             bool ownerHasOffice)
    : m_route(route), m_stop(stop), m_flag1(source.flagA() && targetHasShipyard), m_flag2(source.flagB())
{
    using Stop = Database::AutoTradeStop;
    for (std::uint32_t place = 0; place < Database::kGoodCount; ++place) {
        const std::uint32_t good = source.order()[place];
        // The range test comes first, so activity is not asked about an empty place. If place 0
        // holds a traded good 7, m_order[0] becomes 7; if good 7 is not traded, it becomes kNoGood
        // and execute skips the place.
        const bool traded = good < Database::kGoodCount && source.activity(good) == Stop::kActive;
        m_order[place] = static_cast<std::uint8_t>(traded ? good : Database::kNoGood);
    }
    for (std::uint32_t good = 0; good < Database::kGoodCount; ++good) {
        m_actions[good] = static_cast<std::uint8_t>(source.activity(good));
        m_entries[good] = source.entry(good);
        if (!ownerHasOffice) {
            // A price of -80 becomes 80 and a positive one is unchanged; the amounts are kept.
            m_entries[good].price0 = std::fabs(m_entries[good].price0);
            m_entries[good].price1 = std::fabs(m_entries[good].price1);
        }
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
    for (std::uint32_t good = 0; good < Database::kGoodCount; ++good) {
        stop->setActivity(good, m_actions[good]);
    }
    // Runs from the first place to the last, after the activities are set. Each move starts from
    // the order the previous one left, so another sequence could end in a different order.
    for (std::uint32_t place = 0; place < Database::kGoodCount; ++place) {
        if (m_order[place] < Database::kGoodCount) {
            stop->moveInOrder(m_order[place], place);
        }
    }
    // Every good is traded for the moment; the second round of actions puts the others behind.
    for (std::uint32_t good = 0; good < Database::kGoodCount; ++good) {
        stop->setFirst(m_entries[good].amount0, good, m_entries[good].price0);
        stop->setSecond(m_entries[good].amount1, good, m_entries[good].price1);
    }
    // Has to follow the price setters, which make goods traded; without this round, goods the
    // source does not trade would stay traded.
    for (std::uint32_t good = 0; good < Database::kGoodCount; ++good) {
        stop->setActivity(good, m_actions[good]);
    }
}

} // namespace Shared
