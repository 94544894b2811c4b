#pragma once
#include <array>
#include <cstdint>
#include <span>

namespace Shared {

// The standard prices of the 20 goods, process-wide: written whenever the rule tables are built
// or loaded (before the threads that read it start), read by whoever converts prices stored
// relative to them.
const std::array<std::int32_t, 20>& standardPriceTable();
void publishStandardPrices(std::span<const std::int16_t, 20> prices);

} // namespace Shared
