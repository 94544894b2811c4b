/*
 * Keeps seven categories in rings of 30 period values, with a 30-period and a 10-period sum stored
 * behind each ring. book adds to the current period and both sums, and advancePeriod later
 * subtracts the same values as they age out, so the sums stay right without adding up the ring
 * again. Changes to sums and some single values set change bits; initialize and setOffice set
 * none.
 */
#include "database/Traders/OfficeBalance.h"

#include "database/Traders/Office.h"

namespace Database {

namespace {

// Sums wrap like the 32-bit values they add.
void subtractFrom(std::int32_t& sum, std::int32_t value)
{
    // Unsigned arithmetic wraps where signed overflow would be undefined, so a subtraction exactly
    // undoes an earlier wrapped addition.
    sum = static_cast<std::int32_t>(static_cast<std::uint32_t>(sum) - static_cast<std::uint32_t>(value));
}

void addTo(std::int32_t& sum, std::int32_t value)
{
    sum = static_cast<std::int32_t>(static_cast<std::uint32_t>(sum) + static_cast<std::uint32_t>(value));
}

} // namespace

OfficeBalance::OfficeBalance() = default;
OfficeBalance::~OfficeBalance() = default;

Core::RefPtr<OfficeBalance> OfficeBalance::create() { return Core::makeRef<OfficeBalance>(); }

void OfficeBalance::initialize(Office* office, std::uint32_t startValue)
{
    m_office = office;
    m_categories = {};
    m_startValue = startValue;
    m_valueA = 0;
    m_bytePair = {};
    m_period = 0;
    m_valueB = 0;
    m_valueC = 0;
}

void OfficeBalance::setOffice(Office* office) { m_office = office; }

void OfficeBalance::book(std::uint32_t category, std::int32_t amount)
{
    if (amount == 0 || category >= kCategoryCount) {
        return;
    }
    Category& values = m_categories[category];
    addTo(values[kTotalSum], amount);
    addTo(values[kRecentSum], amount);
    // Places 30 and 31 hold the sums, so without this test a period of 30 would add the amount to
    // the total twice.
    if (m_period < kPeriodCount) {
        addTo(values[m_period], amount);
    }
    markChanged(categoryBit(category));
}

void OfficeBalance::setCategory(std::uint32_t k, const Category& values)
{
    if (k >= kCategoryCount) {
        return;
    }
    // A reference to the stored values, so the comparison has to come before the assignment below.
    const Category& old = m_categories[k];
    if (values[kTotalSum] != old[kTotalSum] || values[kRecentSum] != old[kRecentSum]) {
        markChanged(categoryBit(k));
    }
    m_categories[k] = values;
}

void OfficeBalance::setValueA(std::uint32_t value)
{
    if (value != m_valueA) {
        m_valueA = value;
        markChanged(kValueAChanged);
    }
}

void OfficeBalance::setBytePair(const std::array<std::uint8_t, 2>& bytes)
{
    if (bytes != m_bytePair) {
        m_bytePair = bytes;
        markChanged(kBytePairChanged);
    }
}

void OfficeBalance::setValueC(std::uint32_t value)
{
    if (value != m_valueC) {
        m_valueC = value;
        markChanged(kValueCChanged);
    }
}

void OfficeBalance::advancePeriod()
{
    // A stored period outside 0..29 (read as a signed byte) starts again at 0.
    const auto previous = static_cast<std::int8_t>(m_period);
    // Byte 255 reads as -1 and reaches 0 by the addition; 29 fails the upper test and wraps to 0.
    m_period = previous < -1 || previous >= static_cast<std::int8_t>(kPeriodCount - 1)
                   ? 0
                   : static_cast<std::uint8_t>(previous + 1);
    // With a new period of 3 this is (3 + 30 - 10) % 30 = 23, leaving periods 24 to 29 and 0 to 3
    // in the recent sum.
    const std::uint32_t dropped = (m_period + kPeriodCount - kRecentPeriods) % kPeriodCount;
    for (std::uint32_t k = 0; k < kCategoryCount; ++k) {
        Category& values = m_categories[k];
        // This place still holds the value from 30 periods ago, which left the recent sum 20
        // advances earlier, so only the total gives it up.
        if (values[m_period] != 0) {
            subtractFrom(values[kTotalSum], values[m_period]);
            values[m_period] = 0;
            markChanged(categoryBit(k));
        }
        // The value itself stays in the ring, because the total counts it for another 20 periods.
        if (values[dropped] != 0) {
            subtractFrom(values[kRecentSum], values[dropped]);
            markChanged(categoryBit(k));
        }
    }
}

} // namespace Database
