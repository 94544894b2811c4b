#pragma once
#include "core/WideString.h"

#include <array>
#include <cstdint>

namespace Shared {

// The player's set-up as chosen for a new game; the second choice is the home town.
struct PlayerProfile {
    static constexpr std::size_t kChoices = 4;

    template <class Self, class V>
    static void fields(Self& self, V& v)
    {
        v.zeroByte();
        v.field(self.firstName);
        v.zeroByte();
        v.field(self.familyName);
        for (auto& choice : self.choices) {
            v.field(choice);
        }
    }

    Core::WideString firstName;
    Core::WideString familyName;
    std::array<std::uint8_t, kChoices> choices = {};
};

} // namespace Shared
