#pragma once
#include <cstdint>

namespace Database {

// The last battle report of a convoy: the values the battle report action carries, stored as
// they come (their meanings are the battle rules'). A new report holds the presets below.
struct BattleReport {
    static constexpr std::uint16_t kNoOpponentConvoy = 0xFFFF;
    static constexpr std::uint32_t kNoOpponentOwner = 6;

    std::uint8_t byteA = 0;
    std::uint8_t byteB = 0;
    std::uint8_t byteC = 0;
    std::uint16_t shortA = kNoOpponentConvoy;
    std::uint32_t valueA = kNoOpponentOwner;
    std::uint16_t shortB = 0;
    std::uint16_t shortC = 0;
    std::uint16_t shortD = 0;
    std::uint16_t shortE = 0;
    float real = 0.0f;
    std::uint16_t shortF = 0;
    std::uint16_t shortG = 0;
    std::uint32_t valueB = 0;
    std::uint32_t valueC = 0;
    std::uint32_t valueD = 0;
    std::uint8_t byteD = 0;

    template <class Self, class V>
    static void fields(Self& self, V& v, std::uint32_t)
    {
        v.field(self.byteA, self.byteB, self.byteC, self.shortA, self.valueA, self.shortB, self.shortC, self.shortD,
                self.shortE, self.real, self.shortF, self.shortG, self.valueB, self.valueC, self.valueD, self.byteD);
    }

    bool operator==(const BattleReport&) const = default;
};

} // namespace Database
