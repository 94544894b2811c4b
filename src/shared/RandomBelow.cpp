/*
 * Reduces one generator draw by remainder: draw 10 with n 4 gives 2.
 */
#include "shared/RandomBelow.h"

#include "core/MT19937.h"

namespace Shared {

std::uint32_t randomBelow(Core::MT19937& generator, std::uint32_t n)
{
    const std::uint32_t draw = generator.nextUInt32();
    return n != 0 ? draw % n : 0;
}

} // namespace Shared
