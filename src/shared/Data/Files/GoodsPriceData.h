#pragma once
#include "database/GameNumbers.h"
#include "shared/Data/Files/PriceCurve.h"

#include <array>
#include <cstdint>

namespace Shared {

class IniValues;

// The standard price of each good (the unit of market prices, guarantees and statistics), three
// price curves and the percentages by which expeditions price their goods.
struct GoodsPriceData {
    static constexpr std::size_t kCurves = 3;

    // Fills the block from "/ini/tradesystem.ini".
    void read(const IniValues& ini);

    // The standard price times the request percentage (flag set) or the standard one, in
    // hundredths truncated toward zero; 0 for a number that is no good.
    std::int32_t expeditionPrice(std::uint32_t good, bool request) const;
    // 0 for a number that is no good.
    std::int32_t standardPrice(std::uint32_t good) const
    {
        return good < Database::kGoodCount ? standardPrices[good] : 0;
    }

    template <class Self, class V>
    static void fields(Self& self, V& v, std::uint32_t)
    {
        v.field(self.standardPrices, self.priceFactors, self.expeditionRequest, self.expeditionStandard,
                self.expeditionOffer);
    }

    std::array<std::int16_t, Database::kGoodCount> standardPrices = {};
    std::array<PriceCurve, kCurves> priceFactors;
    std::uint8_t expeditionRequest = 150; // percent
    std::uint8_t expeditionStandard = 50;
    std::uint8_t expeditionOffer = 50;
};

} // namespace Shared
