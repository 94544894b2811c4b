/*
 * Turns raw amounts per good into stock levels and classes, takes consumption out of the stock,
 * and records in a change word what has to be synchronised. Setters pass through a
 * compare-and-store helper, so writing an equal value leaves the change word alone. Amounts,
 * prices and the running total come from the base container and are updated together here, because
 * the total has to follow each change of an amount. Loading ends with a repair of the last good.
 */
#include "database/Trade/TradeContainer.h"

namespace Database {

namespace {

// Writes only a differing value and reports whether it did; callers set a change bit on true.
template <class T>
bool store(T& field, T value)
{
    if (field == value) {
        return false;
    }
    field = value;
    return true;
}

} // namespace

TradeContainer::TradeContainer() { setCapacity(kUnlimited); }

float TradeContainer::getStockLevel(std::uint32_t good) const
{
    if (!isGood(good)) {
        return 4.0f;
    }
    const std::uint32_t amount = m_amounts[good];
    const Thresholds& t = m_stockThresholds[good];
    // The first threshold above the amount picks the band. Earlier thresholds were not above it,
    // so amount - base cannot wrap and the divisor is at least 1. With thresholds 10, 20, 40, 80,
    // an amount of 30 stops at i = 2 and gives 2 + 10 / 20 = 2.5.
    for (std::size_t i = 0; i < kThresholdCount; ++i) {
        if (t[i] > amount) {
            const std::uint32_t base = i == 0 ? 0 : t[i - 1];
            return static_cast<float>(static_cast<double>(i) + static_cast<double>(amount - base) /
                                                                   static_cast<double>(t[i] - base));
        }
    }
    if (t[3] == 0) {
        return 4.0f; // thresholds never set
    }
    // Continues without a jump: at the fourth threshold this is 3 + 1 = 4, at twice that amount 5.
    return static_cast<float>(3.0 + static_cast<double>(amount) / static_cast<double>(t[3]));
}

std::uint32_t TradeContainer::getStockClass(std::uint32_t good, std::uint32_t amount) const
{
    if (!isGood(good)) {
        return 0;
    }
    const Thresholds& t = m_stockThresholds[good];
    // Counts down from the highest threshold with a strict comparison, so an amount equal to a
    // threshold stays in the class below: with 10, 20, 40, 80, an amount of 20 is class 1, while
    // getStockLevel gives 2.0.
    for (std::uint32_t i = kThresholdCount; i >= 1; --i) {
        if (t[i - 1] < amount) {
            return i;
        }
    }
    return 0;
}

bool TradeContainer::consume(std::uint32_t units, std::uint32_t good, std::uint16_t divisor)
{
    if (!isGood(good)) {
        return false;
    }
    // Units are counted in parts of 1 / divisor. With 250 units, a remainder of 70 and divisor
    // 100, 320 are due: 3 whole goods leave the stock and 20 carry over.
    const std::uint32_t due = units + m_consumptionRemainders[good];
    const std::uint32_t whole = due / divisor;
    if (whole < m_amounts[good]) {
        m_amounts[good] -= whole;
        m_total -= whole;
    } else {
        // Demand reaching or exceeding the stock takes only what is there. The total must drop
        // before the amount is zeroed, or the quantity to subtract would be lost.
        m_total -= m_amounts[good];
        m_amounts[good] = 0;
        m_prices[good] = 0.0f;
    }
    goodChanged(good);
    // The remainder is below divisor and therefore fits 16 bits; it is kept even when the stock
    // ran out.
    m_consumptionRemainders[good] = static_cast<std::uint16_t>(due % divisor);
    return m_amounts[good] != 0;
}

ProductionEntry* TradeContainer::findProductionEntry(std::uint32_t good)
{
    for (ProductionEntry& entry : m_productionEntries) {
        // An empty entry ends the list, so entries behind a gap are not found.
        if (entry.good >= ProductionEntry::kEmpty) {
            return nullptr;
        }
        if (entry.good == good) {
            return &entry;
        }
    }
    return nullptr;
}

const ProductionEntry* TradeContainer::findProductionEntry(std::uint32_t good) const
{
    // The shared search only reads; the result becomes const again on return.
    return const_cast<TradeContainer*>(this)->findProductionEntry(good);
}

void TradeContainer::repairLastGood()
{
    constexpr std::uint32_t kLast = kGoodCount - 1;
    if ((m_amounts[kLast] & kDamagedAmount) == 0) {
        return;
    }
    // The damaged amount leaves the total before it is zeroed, as in consume.
    m_total -= m_amounts[kLast];
    m_amounts[kLast] = 0;
    m_prices[kLast] = 0.0f;
    goodChanged(kLast);
}

void TradeContainer::setSailors(std::uint32_t sailors)
{
    if (store(m_sailors, sailors)) {
        m_secondChangeBits |= kSailorsChanged;
    }
}

void TradeContainer::setCountValue(std::uint32_t value)
{
    if (store(m_countValue, value)) {
        m_secondChangeBits |= kCountValueChanged;
    }
}

void TradeContainer::setThreeValue(std::size_t i, std::uint32_t value)
{
    // The range check comes first, so a bad index neither reads the array nor shifts the bit out
    // of its group.
    if (i < m_threeValues.size() && store(m_threeValues[i], value)) {
        m_secondChangeBits |= kFirstThreeValueChanged << i;
    }
}

void TradeContainer::setValueA(std::uint32_t value)
{
    if (store(m_valueA, value)) {
        m_secondChangeBits |= kValueAChanged;
    }
}

void TradeContainer::setValueB(std::uint32_t value)
{
    if (store(m_valueB, value)) {
        m_secondChangeBits |= kValueBChanged;
    }
}

void TradeContainer::setSmallValue(std::uint16_t value)
{
    if (store(m_smallValue, value)) {
        m_secondChangeBits |= kSmallValueChanged;
    }
}

void TradeContainer::setFlagByte(std::uint8_t value)
{
    if (store(m_flagByte, value)) {
        m_secondChangeBits |= kFlagByteChanged;
    }
}

void TradeContainer::setCountA(std::uint32_t good, std::uint16_t count)
{
    // Counts A and B and the thresholds share one bit per good, so changing one selects the good
    // as a whole.
    if (isGood(good) && store(m_countsA[good], count)) {
        m_secondChangeBits |= goodBit(good);
    }
}

void TradeContainer::setCountB(std::uint32_t good, std::uint16_t count)
{
    if (isGood(good) && store(m_countsB[good], count)) {
        m_secondChangeBits |= goodBit(good);
    }
}

void TradeContainer::setStockThresholds(std::uint32_t good, const Thresholds& thresholds)
{
    if (isGood(good) && store(m_stockThresholds[good], thresholds)) {
        m_secondChangeBits |= goodBit(good);
    }
}

void TradeContainer::setConsumptionRemainder(std::uint32_t good, std::uint16_t remainder)
{
    // No bit is set here: the second change word does not cover remainders, nor the values C
    // below.
    if (isGood(good)) {
        m_consumptionRemainders[good] = remainder;
    }
}

void TradeContainer::setValueC(std::uint32_t good, std::uint16_t value)
{
    if (isGood(good)) {
        m_valuesC[good] = value;
    }
}

void TradeContainer::setProductionEntry(std::size_t i, const ProductionEntry& entry)
{
    if (i < m_productionEntries.size() && store(m_productionEntries[i], entry)) {
        m_secondChangeBits |= kFirstProductionChanged << i;
    }
}

} // namespace Database
