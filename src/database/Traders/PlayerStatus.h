#pragma once
#include <cstdint>

namespace Database {

// A snapshot of a player's figures, replaced as a whole: five words, the first two one 64-bit
// value, and a float.
struct PlayerStatus {
    static constexpr std::uint8_t kLayoutVersion = 1;

    template <class Self, class V>
    static void fields(Self& self, V& v, std::uint32_t layout)
    {
        v.field(self.total, self.word3, self.word4);
        v.since(layout, 1, self.word5, std::uint32_t{0});
        v.field(self.factor);
    }

    // Whether the snapshot differs in what counts: the fifth word alone is no change.
    bool differsFrom(const PlayerStatus& other) const
    {
        return total != other.total || word3 != other.word3 || word4 != other.word4 || factor != other.factor;
    }

    std::uint64_t total = 0; // words 1 and 2
    std::uint32_t word3 = 0;
    std::uint32_t word4 = 0;
    std::uint32_t word5 = 0;
    float factor = 0;
};

} // namespace Database
