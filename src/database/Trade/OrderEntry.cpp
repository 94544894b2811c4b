/*
 * Brings prices from older layouts into the present form, factors of the standard price.
 */
#include "database/Trade/OrderEntry.h"

#include "database/RuleValues.h"

namespace Database {

namespace {

// Layout 1 wrote an unset limit as an infinite price.
constexpr float kLargestFinite = 3.40282e38f;

float finitePrice(float price, float neutral)
{
    // Only infinities pass these bounds; the sign survives because it tells the kind of order.
    if (price > kLargestFinite) {
        return neutral;
    }
    if (price < -kLargestFinite) {
        return -neutral;
    }
    return price;
}

} // namespace

float OrderEntry::priceFactor(float price, std::int32_t standardPrice, float neutral)
{
    if (standardPrice != 0) {
        // A price of -45 with a standard price of 50 becomes -0.9.
        return price / static_cast<float>(standardPrice);
    }
    if (price == 0) {
        return 0;
    }
    return price < 0 ? -neutral : neutral;
}

void OrderEntry::divideByStandardPrice(std::uint32_t good)
{
    // Must run once per loaded entry, since a second pass would divide the factors again.
    const std::int32_t standard = RuleValues::current().standardPrice(good);
    price0 = priceFactor(price0, standard, kNeutralPrice0);
    price1 = priceFactor(price1, standard, kNeutralPrice1);
}

void OrderEntry::replaceInfinitePrices()
{
    price0 = finitePrice(price0, kNeutralPrice0);
    price1 = finitePrice(price1, kNeutralPrice1);
}

} // namespace Database
