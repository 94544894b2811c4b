#pragma once
#include <cstdint>

namespace Core {
class MT19937;
}

namespace Shared {

// The generator's next 32-bit output modulo n; 0 for n = 0 (the draw is still taken).
std::uint32_t randomBelow(Core::MT19937& generator, std::uint32_t n);

} // namespace Shared
