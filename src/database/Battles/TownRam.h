#pragma once
#include "database/Battles/TownBattleEntry.h"
#include "database/Battles/TownBattleWalker.h"
#include "services/serialization/Fields.h"

#include <array>
#include <cstdint>

namespace Database {

// The battering ram of a town battle, with its four entries. The entries follow the ram in the
// battle's body, apart from it.
class TownRam : public TownBattleWalker {
public:
    // Its own version byte, apart from the one of its walker part.
    static constexpr std::uint8_t kLayoutVersion = 0;
    static constexpr std::uint32_t kEntryCount = 4;

    // Change bits of the ram (not saved).
    static constexpr std::uint8_t kChangeRamValue = 0x1;
    static constexpr std::uint8_t kChangeRamValue2 = 0x2;
    static constexpr std::uint8_t kChangePath = 0x4;

    template <class Self, class V>
    static void fields(Self& self, V& v, std::uint32_t)
    {
        v.field(Serialization::part<TownBattleWalker>(self));
        v.field(self.ramValue, self.ramValue2);
    }

    std::uint32_t ramValue = 0;
    std::uint32_t ramValue2 = 0;
    std::uint8_t ramChangeBits = 0; // not saved
    std::array<TownBattleEntry, kEntryCount> entries;
};

} // namespace Database
