#pragma once
#include <array>
#include <cstdint>

namespace Core {

// The MT19937 Mersenne Twister (32-bit); its output matches the published reference sequence.
class MT19937 {
public:
    static constexpr std::uint32_t kDefaultSeed = 5489u;
    static constexpr std::uint32_t kStateSize = 624u;

    MT19937();
    explicit MT19937(std::uint32_t seed);

    // Restarts the sequence of the seed.
    void seed(std::uint32_t seed);
    void initState(std::uint32_t seed);
    void generate();

    std::uint32_t nextUInt32();
    // The next draw times 2^-32, rounded to the nearest float: in [0, 1].
    float nextFloat();

private:
    std::array<std::uint32_t, kStateSize> m_state{};
    std::uint32_t m_index = kStateSize;
};

} // namespace Core
