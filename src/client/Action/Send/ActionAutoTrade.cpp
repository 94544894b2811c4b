/*
 * Prepares two values for automatic trade requests: a route name as zero-terminated units, and a
 * price as a bounded factor of the base price.
 */
#include "client/Action/Send/ActionAutoTrade.h"

#include <algorithm>

namespace Client {

std::vector<char16_t> ActionAutoTradeName::unitsOf(const Core::WideString& name)
{
    std::vector<char16_t> units;
    // The size is tested before the unit is read, so a name without a zero ends at its size. An
    // empty name yields just the closing zero.
    for (int i = 0; i < name.size() && name.data()[i] != u'\0'; ++i) {
        units.push_back(name.data()[i]);
    }
    units.push_back(u'\0');
    return units;
}

float ActionAutoTradeOrder::priceFactor(float price, float basePrice)
{
    // Written as a negation so that a NaN base price is caught along with zero and negative ones,
    // before the division.
    if (!(basePrice > 0.0f)) {
        return kHighestFactor;
    }
    // With a base price of 10, a price of 10 gives 1.09, a price of 5 gives 0.59 and is raised to
    // 0.9, and a price of 30 gives 3.09 and is cut to 2.0.
    return std::clamp((price + 0.9f) / basePrice, kLowestFactor, kHighestFactor);
}

} // namespace Client
