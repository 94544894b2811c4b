/*
 * Loads the standard prices, price curves and expedition percentages from a parsed ini, and
 * derives expedition prices from the first and last of these.
 */
#include "shared/Data/Files/GoodsPriceData.h"

#include "shared/Data/Files/IniValues.h"

#include <string>

namespace Shared {

void GoodsPriceData::read(const IniValues& ini)
{
    for (std::size_t good = 0; good < Database::kGoodCount; ++good) {
        const std::string key = IniValues::name("Ware%zu_SWP", good);
        standardPrices[good] = static_cast<std::int16_t>(ini.uintValue("Standardpreise", key.c_str(), 0));
    }
    // Value k of key "X<j>" is factor j of curve k.
    for (std::size_t factor = 0; factor < PriceCurve::kFactors; ++factor) {
        std::array<float, kCurves> values{};
        ini.reals("Preisfaktoren", IniValues::name("X%zu", factor).c_str(), values, 1.0f);
        for (std::size_t curve = 0; curve < kCurves; ++curve) {
            // The ini holds one line per factor and the table one record per curve, so the values
            // are transposed: the third value of X1 becomes factor 1 of curve 2.
            priceFactors[curve].factors[factor] = values[curve];
        }
    }
    expeditionRequest = static_cast<std::uint8_t>(ini.uintValue("Expedition", "Request", 150));
    expeditionStandard = static_cast<std::uint8_t>(ini.uintValue("Expedition", "Standard", 50));
    expeditionOffer = static_cast<std::uint8_t>(ini.uintValue("Expedition", "Offer", 50));
}

std::int32_t GoodsPriceData::expeditionPrice(std::uint32_t good, bool request) const
{
    const std::int32_t percent = request ? expeditionRequest : expeditionStandard;
    // Multiplying before the integer division keeps small prices from vanishing: 45 at 150 percent
    // is 6750 / 100 = 67, with the fraction dropped.
    return standardPrice(good) * percent / 100;
}

} // namespace Shared
