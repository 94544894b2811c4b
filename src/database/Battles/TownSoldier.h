#pragma once
#include "database/Battles/TownBattleWalker.h"
#include "services/serialization/Fields.h"

#include <cstdint>

namespace Database {

// An attacking soldier of a town battle.
class TownSoldier : public TownBattleWalker {
public:
    // Its own version byte, apart from the one of its walker part.
    static constexpr std::uint8_t kLayoutVersion = 0;
    static constexpr std::int32_t kNoTarget = -1;
    static constexpr std::uint8_t kNewState = 255;

    // Change bits of the soldier (not saved).
    static constexpr std::uint8_t kChangeHitPoints = 0x1;
    static constexpr std::uint8_t kChangeState = 0x2;
    static constexpr std::uint8_t kChangePath = 0x4;
    static constexpr std::uint8_t kChangeDirections = 0x8;
    static constexpr std::uint8_t kChangeFurtherByte = 0x10;
    static constexpr std::uint8_t kChangeAll = kChangeHitPoints | kChangeState | kChangePath | kChangeDirections;

    template <class Self, class V>
    static void fields(Self& self, V& v, std::uint32_t)
    {
        v.field(Serialization::part<TownBattleWalker>(self));
        v.field(self.hitPoints, self.target, self.state, self.byteA, self.byteB);
    }

    float hitPoints = 0.0f;
    std::int32_t target = kNoTarget;
    std::uint8_t state = kNewState;
    std::uint8_t changeBits = 0;   // not saved: a loaded soldier has nothing to send
    std::uint8_t furtherByte = 0; // not saved
    std::uint8_t byteA = 0;
    std::uint8_t byteB = 0;
};

} // namespace Database
