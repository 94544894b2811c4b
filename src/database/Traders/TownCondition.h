#pragma once
#include <cstdint>

namespace Database {

class Town;

// Which towns a mission is valid for: the low 8 bits of the word are the kind,
// the upper 24 its value.
class TownCondition {
public:
    enum Kind : std::uint8_t {
        kEveryTown = 0,
        kTownIndex = 1,
        kRegion = 2,
        kHighestRank = 3, // the value is not used
        kRankAtLeast = 4,
    };

    static constexpr std::uint8_t kHighestRankValue = 3;

    constexpr TownCondition() = default;
    constexpr explicit TownCondition(std::uint32_t packed) : word(packed) {}
    static constexpr TownCondition make(std::uint8_t kind, std::uint32_t value)
    {
        return TownCondition((value << 8) | kind);
    }

    constexpr std::uint8_t kind() const { return static_cast<std::uint8_t>(word & 0xFF); }
    constexpr std::uint32_t value() const { return word >> 8; }

    // False without a town and for an unknown kind.
    bool matches(const Town* town) const;

    constexpr bool operator==(const TownCondition&) const = default;

    std::uint32_t word = 0;
};

} // namespace Database
