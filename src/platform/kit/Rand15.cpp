#include "platform/kit/Rand15.h"

namespace kit {

int Rand15::next()
{
    // A 64-bit linear congruential step; the high bits are the well-mixed ones.
    m_state = m_state * 6364136223846793005ull + 1442695040888963407ull;
    return static_cast<int>((m_state >> 49) & static_cast<std::uint64_t>(kMax));
}

} // namespace kit
