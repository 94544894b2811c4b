#include "database/Traders/OfficeBalance.h"

#include "database/Traders/Office.h"

namespace Database {

namespace {

// Sums wrap like the 32-bit values they add.
void subtractFrom(std::int32_t& sum, std::int32_t value)
{
    sum = static_cast<std::int32_t>(static_cast<std::uint32_t>(sum) - static_cast<std::uint32_t>(value));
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

void OfficeBalance::advancePeriod()
{
    // A stored period outside 0..29 (read as a signed byte) starts again at 0.
    const auto previous = static_cast<std::int8_t>(m_period);
    m_period = previous < -1 || previous >= static_cast<std::int8_t>(kPeriodCount - 1)
                   ? 0
                   : static_cast<std::uint8_t>(previous + 1);
    const std::uint32_t dropped = (m_period + kPeriodCount - kRecentPeriods) % kPeriodCount;
    for (std::uint32_t k = 0; k < kCategoryCount; ++k) {
        Category& values = m_categories[k];
        if (values[m_period] != 0) {
            subtractFrom(values[kTotalSum], values[m_period]);
            values[m_period] = 0;
            markChanged(categoryBit(k));
        }
        if (values[dropped] != 0) {
            subtractFrom(values[kRecentSum], values[dropped]);
            markChanged(categoryBit(k));
        }
    }
}

} // namespace Database
