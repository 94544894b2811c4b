/*
 * Produces pseudo-random numbers from a block of state words that is advanced as a whole and then
 * handed out one word at a time. Seeding fills the block and twists it at once; a draw tempers the
 * next word, twisting again first when the block is used up.
 */
#include "core/MT19937.h"

namespace Core {

namespace {
constexpr std::uint32_t kMatrixA = 0x9908B0DFu;
constexpr std::uint32_t kUpperMask = 0x80000000u;
constexpr std::uint32_t kLowerMask = 0x7FFFFFFFu;
constexpr std::uint32_t kOffset = 397u;
} // namespace

MT19937::MT19937() : MT19937(kDefaultSeed) {}

MT19937::MT19937(std::uint32_t s) { seed(s); }

void MT19937::seed(std::uint32_t s)
{
    // initState leaves m_index alone; the generate after it sets it back to 0.
    initState(s);
    generate();
}

void MT19937::initState(std::uint32_t s)
{
    m_state[0] = s;
    for (std::uint32_t i = 1; i < kStateSize; ++i) {
        const std::uint32_t prev = m_state[i - 1];
        m_state[i] = 1812433253u * (prev ^ (prev >> 30)) + i;
    }
}

void MT19937::generate()
{
    // The update works in place, so order matters: from i = 227 on, (i + 397) % 624 reads words
    // this pass has already replaced.
    for (std::uint32_t i = 0; i < kStateSize; ++i) {
        const std::uint32_t y = (m_state[i] & kUpperMask) | (m_state[(i + 1) % kStateSize] & kLowerMask);
        m_state[i] = m_state[(i + kOffset) % kStateSize] ^ (y >> 1) ^ ((y & 1u) ? kMatrixA : 0u);
    }
    m_index = 0;
}

std::uint32_t MT19937::nextUInt32()
{
    if (m_index >= kStateSize) {
        generate();
    }
    std::uint32_t y = m_state[m_index++];
    y ^= y >> 11;
    y ^= (y << 7) & 0x9D2C5680u;
    y ^= (y << 15) & 0xEFC60000u;
    y ^= y >> 18;
    return y;
}

float MT19937::nextFloat()
{
    // Exact in double (32 significant bits), then rounded once to float.
    return static_cast<float>(static_cast<double>(nextUInt32()) * (1.0 / 4294967296.0));
}

} // namespace Core
