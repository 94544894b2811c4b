#pragma once
#include <cstdint>

namespace kit {

// A 15-bit pseudo-random generator (0 to 32767) where the game asked the C library for rand():
// each view seeds its own, and tests hand the code under test one of their own (a fixed seed, or
// a derived class that scripts the numbers).
class Rand15 {
public:
    static constexpr int kMax = 32767;
    static constexpr std::uint32_t kDefaultSeed = 1;

    explicit Rand15(std::uint32_t seed = kDefaultSeed) { this->seed(seed); }
    virtual ~Rand15() = default;

    // Equal seeds give equal sequences.
    void seed(std::uint32_t value) { m_state = value; }
    // The next number, 0 to kMax.
    virtual int next();

private:
    std::uint64_t m_state = 0;
};

} // namespace kit
