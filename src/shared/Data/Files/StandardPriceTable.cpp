/*
 * Keeps one process-wide table, zero until first published; readers get a reference and so see
 * later publishing, which takes no lock.
 */
#include "shared/Data/Files/StandardPriceTable.h"

namespace Shared {

namespace {
std::array<std::int32_t, 20> g_standardPrices = {};
} // namespace

const std::array<std::int32_t, 20>& standardPriceTable()
{
    return g_standardPrices;
}

void publishStandardPrices(std::span<const std::int16_t, 20> prices)
{
    for (std::size_t good = 0; good < prices.size(); ++good) {
        g_standardPrices[good] = prices[good];
    }
}

} // namespace Shared
