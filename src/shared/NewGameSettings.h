#pragma once
// What a new game is made of, as the start request carries it.
#include <cstdint>

namespace Shared {

struct NewGameSettings {
    std::uint32_t gameMode = 0;    // 0 free game, 1 campaign, 2 to 7 the scenarios
    std::uint8_t townCount = 0;    // which of the rules' town counts (free game only)
    std::int32_t difficulty = 0;   // 0 to 2
    std::uint32_t activity = 0;    // 0 to 2
    std::uint8_t townSize = 0;     // which of the rules' town sizes (free game and campaign)
    std::uint32_t randomProduction = 0; // non-zero: production goods dealt at random
};

} // namespace Shared
