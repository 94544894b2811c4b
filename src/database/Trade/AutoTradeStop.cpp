/*
 * Keeps two price-and-amount halves per good, an activity value per good, and a permutation of the
 * goods that gives their handling order. The setters write one half and then call activate, which
 * puts a newly traded good at the end of the traded block. A price's sign carries the kind of
 * order: the negate methods set it, and getOrder splits it back into a code and a positive limit.
 * Reordering goes through moveInOrder, which works on active goods only, so a good has to be
 * active at the moment it is moved.
 */
#include "database/Trade/AutoTradeStop.h"

#include <algorithm>
#include <numeric>

namespace Database {

namespace {

// Zero needs its own negative value, because -0 is not below 0 and getOrder would report the
// positive kind. A price that is already negative stays, so repeated calls do not flip it back.
float negated(float price)
{
    if (price > 0) {
        return -price;
    }
    return price == 0 ? -1.0f : price;
}

} // namespace

// The order starts as 0, 1, 2 and so on, a valid permutation even before any good is traded.
AutoTradeStop::AutoTradeStop() { std::iota(m_order.begin(), m_order.end(), 0u); }

AutoTradeStop::AutoTradeStop(Town* town) : AutoTradeStop() { m_town = town; }

std::uint32_t AutoTradeStop::countActive() const
{
    return static_cast<std::uint32_t>(std::count(m_activity.begin(), m_activity.end(), kActive));
}

void AutoTradeStop::setFirst(std::int32_t amount, std::uint32_t good, float price)
{
    if (good >= kGoodCount) {
        return;
    }
    m_entries[good].price0 = price;
    m_entries[good].amount0 = amount;
    activate(good);
}

void AutoTradeStop::setSecond(std::int32_t amount, std::uint32_t good, float price)
{
    if (good >= kGoodCount) {
        return;
    }
    m_entries[good].price1 = price;
    m_entries[good].amount1 = amount;
    activate(good);
}

void AutoTradeStop::negateFirst(std::int32_t amount, std::uint32_t good)
{
    if (good >= kGoodCount) {
        return;
    }
    m_entries[good].price0 = negated(m_entries[good].price0);
    m_entries[good].amount0 = amount;
    activate(good);
}

void AutoTradeStop::negateSecond(std::int32_t amount, std::uint32_t good)
{
    if (good >= kGoodCount) {
        return;
    }
    m_entries[good].price1 = negated(m_entries[good].price1);
    m_entries[good].amount1 = amount;
    activate(good);
}

// Activity is not checked here, so an untraded good still reports its stored halves. A first price
// of -0.9 comes back as FirstNegative with limit 0.9.
AutoTradeStop::Order AutoTradeStop::getOrder(std::uint32_t good, std::uint32_t half) const
{
    if (good >= kGoodCount) {
        return {};
    }
    const OrderEntry& entry = m_entries[good];
    const bool first = half == kFirstHalf;
    const float price = first ? entry.price0 : entry.price1;
    Order order;
    order.good = good;
    order.amount = first ? entry.amount0 : entry.amount1;
    if (price < 0) {
        order.code = first ? OrderCode::FirstNegative : OrderCode::SecondNegative;
        order.price = -price;
    } else {
        order.code = first ? OrderCode::First : OrderCode::Second;
        order.price = price;
    }
    return order;
}

AutoTradeStop::Order AutoTradeStop::getOrderAt(std::uint32_t position, std::uint32_t half) const
{
    if (position >= kGoodCount) {
        return {};
    }
    return getOrder(m_order[position], half);
}

std::uint32_t AutoTradeStop::activeGoodAt(std::uint32_t position) const
{
    if (position >= kGoodCount) {
        return kNoGood;
    }
    const std::uint32_t good = m_order[position];
    // activity() answers 0 for a number out of range, so a broken order entry also ends as
    // kNoGood.
    return activity(good) == kActive ? good : kNoGood;
}

void AutoTradeStop::moveInOrder(std::uint32_t good, std::uint32_t position)
{
    if (good >= kGoodCount || m_activity[good] != kActive) {
        return;
    }
    const auto from = std::find(m_order.begin(), m_order.end(), good);
    if (from == m_order.end()) {
        return; // an order the game's own data left broken
    }
    // The good itself is active, so countActive() is at least 1 and the subtraction cannot wrap.
    const auto to = m_order.begin() + std::min(position, countActive() - 1);
    // Rotating shifts the goods in between by one place and keeps their relative order. With 5, 2,
    // 7 traded, moving 5 to position 2 gives 2, 7, 5.
    if (from < to) {
        std::rotate(from, from + 1, to + 1);
    } else if (to < from) {
        std::rotate(to, from, from + 1);
    }
}

void AutoTradeStop::setActivity(std::uint32_t good, std::uint32_t value)
{
    if (good >= kGoodCount) {
        return;
    }
    if (m_activity[good] != kActive) {
        m_activity[good] = value;
        if (value == kActive) {
            moveInOrder(good, kGoodCount);
        }
    } else if (value != kActive) {
        // The good goes to the end of the block while it still counts as active; clearing it
        // afterwards shortens the block by exactly that place. Cleared first, it would be ignored
        // by moveInOrder and leave a gap.
        moveInOrder(good, kGoodCount);
        m_activity[good] = value;
    }
}

bool AutoTradeStop::hasValidOrder() const
{
    std::uint32_t seen = 0;
    for (const std::uint32_t good : m_order) {
        // The range check comes first, so the shift stays within the 32-bit mask. As there are as
        // many places as goods, no repeat also means that none is missing.
        if (good >= kGoodCount || (seen & (1u << good)) != 0) {
            return false;
        }
        seen |= 1u << good;
    }
    return true;
}

void AutoTradeStop::activate(std::uint32_t good)
{
    if (m_activity[good] == kActive) {
        return;
    }
    // Set before the move, so that the good is accepted and counted: as the fourth traded good it
    // lands on position 3.
    m_activity[good] = kActive;
    moveInOrder(good, countActive());
    moveInOrder(good, kGoodCount);
}

void AutoTradeStop::divideByStandardPrices()
{
    for (std::uint32_t good = 0; good < kGoodCount; ++good) {
        m_entries[good].divideByStandardPrice(good);
    }
}

void AutoTradeStop::dropOfficeOrders()
{
    for (std::uint32_t good = 0; good < kGoodCount; ++good) {
        if (m_activity[good] != kActive) {
            continue;
        }
        OrderEntry& entry = m_entries[good];
        if (entry.price0 < 0 && entry.price1 < 0) {
            m_activity[good] = 0;
            continue;
        }
        // One half is still a market order here, so the good stays traded and the other half keeps
        // its limit: -0.9 becomes 0.9.
        entry.price0 = entry.price0 < 0 ? -entry.price0 : entry.price0;
        entry.price1 = entry.price1 < 0 ? -entry.price1 : entry.price1;
    }
}

} // namespace Database
