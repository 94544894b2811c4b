/*
 * Maintains a store keeper's priority list and works out how much of a good stays in store. The
 * list is a fixed array whose free places hold kEmptyPlace, and its methods shift entries within
 * it. The keep masks decide which of a good's two amounts count in getKeepAmount.
 */
#include "database/Trade/StoreKeeper.h"

#include "database/Traders/Office.h"

#include <algorithm>

namespace Database {

// Filled explicitly because 0 is a valid good number and would not read as empty.
StoreKeeper::StoreKeeper() { m_priority.fill(kEmptyPlace); }
StoreKeeper::~StoreKeeper() = default;

// The priority list and the orders stay untouched.
void StoreKeeper::initialize(Office* office)
{
    m_office = office;
    m_keepMaskA = 0;
    m_keepMaskB = 0;
}

void StoreKeeper::setOffice(Office* office) { m_office = office; }

void StoreKeeper::addToPriority(std::uint32_t good)
{
    auto place = std::find_if(m_priority.begin(), m_priority.end(),
                              [good](std::uint32_t held) { return held == good || held >= kEmptyPlace; });
    if (place == m_priority.end()) {
        return;
    }
    *place = good;
    // A good listed behind an empty place moves up to it, so its old place must be emptied or it
    // would be listed twice.
    std::replace(place + 1, m_priority.end(), good, kEmptyPlace);
}

void StoreKeeper::removeFromPriority(std::uint32_t good)
{
    const auto place = std::find(m_priority.begin(), m_priority.end(), good);
    if (place == m_priority.end()) {
        return;
    }
    std::copy(place + 1, m_priority.end(), place);
    m_priority.back() = kEmptyPlace;
}

std::uint32_t StoreKeeper::setPriority(std::uint32_t good, std::uint32_t position)
{
    // Placing behind the last place would write past it.
    position = std::min(position, kPlaceCount);
    const auto found = std::find(m_priority.begin(), m_priority.end(), good);
    const std::uint32_t current =
        found == m_priority.end() ? kPlaceCount - 1 : static_cast<std::uint32_t>(found - m_priority.begin());
    const auto at = [this](std::uint32_t place) { return m_priority.begin() + place; };
    // Moving 9 to place 1 in 3, 5, 7, 9 gives 3, 9, 5, 7. An unlisted good pushes the last entry
    // out.
    if (position < current) {
        // Copied from the back because the target range overlaps the source one place further on.
        std::copy_backward(at(position), at(current), at(current + 1));
        m_priority[position] = good;
        return position;
    }
    if (current + 1 >= position) {
        return current;
    }
    // Closing the gap moves the target one place forward: 3 sent to place 3 in 3, 5, 7, 9 gives 5,
    // 7, 3, 9 and answers 2.
    std::copy(at(current + 1), at(position), at(current));
    m_priority[position - 1] = good;
    return position - 1;
}

std::int32_t StoreKeeper::getKeepAmount(std::uint32_t good) const
{
    if (good >= kGoodCount) {
        return 0;
    }
    const std::uint32_t bit = 1u << good;
    const OrderEntry& entry = m_orders[good];
    const bool keepB = (m_keepMaskB & bit) != 0;
    const bool keepA = (m_keepMaskA & bit) != 0;
    const std::int32_t amountB = std::max(entry.amount1, 0);
    if (keepA && keepB) {
        // With amount A at 30 and amount B at 50, 50 stay in store, not 80.
        return std::max(amountB, entry.amount0);
    }
    if (keepA) {
        return entry.amount0;
    }
    return keepB ? amountB : 0;
}

void StoreKeeper::setKeepMasks(std::uint32_t maskA, std::uint32_t maskB)
{
    m_keepMaskA = maskA;
    m_keepMaskB = maskB;
}

void StoreKeeper::divideByStandardPrices()
{
    for (std::uint32_t good = 0; good < kGoodCount; ++good) {
        m_orders[good].divideByStandardPrice(good);
    }
}

} // namespace Database
