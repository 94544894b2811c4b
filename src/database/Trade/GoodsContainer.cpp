/*
 * Each change of a good adjusts its amount and the running total together, then goes through
 * goodChanged to update the synchronisation state.
 */
#include "database/Trade/GoodsContainer.h"

namespace Database {

namespace {
// A price at or below this is "keep the price".
constexpr float kKeepPrice = -0.1f;
} // namespace

void GoodsContainer::clear()
{
    // The capacity is left as it is.
    m_amounts = {};
    m_prices = {};
    m_total = 0;
    m_synchronisedTotal = 0;
    m_contentsChanged = 0;
    markChanged(0xFFFFFFFF);
}

void GoodsContainer::goodChanged(std::uint32_t good)
{
    m_synchronisedTotal = m_total;
    m_contentsChanged = 1;
    markChanged(goodBit(good));
}

void GoodsContainer::setGoods(std::uint32_t good, std::uint32_t amount, float price)
{
    if (!isGood(good)) {
        return;
    }
    // The old amount leaves the total before the new one enters: a total of 50 with 30 replaced by
    // 10 becomes 30.
    m_total = m_total - m_amounts[good] + amount;
    m_amounts[good] = amount;
    // A price of 0 is stored, as it lies above the threshold.
    if (price > kKeepPrice) {
        m_prices[good] = price;
    }
    goodChanged(good);
}

void GoodsContainer::removeGoods(std::uint32_t good, std::uint32_t amount)
{
    if (!isGood(good)) {
        return;
    }
    if (m_amounts[good] > amount) {
        m_amounts[good] -= amount;
        m_total -= amount;
    } else {
        // Only what was there leaves the total: removing 8 from a stock of 5 lowers it by 5.
        m_total -= m_amounts[good];
        m_amounts[good] = 0;
        m_prices[good] = 0.0f;
    }
    goodChanged(good);
}

void GoodsContainer::addGoods(std::uint32_t good, std::uint32_t amount)
{
    if (!isGood(good)) {
        return;
    }
    m_amounts[good] += amount;
    m_total += amount;
    goodChanged(good);
}

void GoodsContainer::setCapacity(std::uint32_t capacity)
{
    m_capacity = capacity;
    // This bit lies just above the bits of goods 0 to 19.
    markChanged(kCapacityChanged);
}

} // namespace Database
