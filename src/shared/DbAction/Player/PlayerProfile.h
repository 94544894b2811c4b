#pragma once
#include "core/WideString.h"

#include <array>
#include <cstdint>

namespace Shared {

class ActionReader;
class ActionWriter;

// The player's set-up as chosen for a new game; the second choice is the home town.
struct PlayerProfile {
    static constexpr std::size_t kChoices = 4;

    // A zero byte before each name, the names as wide texts, then the four choices.
    void write(ActionWriter& out) const;
    // Name counts that are negative or beyond the bytes left refuse a peer's stream.
    void read(ActionReader& in);

    Core::WideString firstName;
    Core::WideString familyName;
    std::array<std::uint8_t, kChoices> choices = {};
};

} // namespace Shared
