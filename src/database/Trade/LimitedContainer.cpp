/*
 * Stores per-good limits and values; a limit that really changes is marked in bits separate from
 * the container's own.
 */
#include "database/Trade/LimitedContainer.h"

namespace Database {

void LimitedContainer::setLimit(std::uint32_t good, std::uint32_t limit)
{
    if (!isGood(good) || m_limits[good] == limit) {
        return;
    }
    m_limits[good] = limit;
    m_limitChangeBits |= goodBit(good);
}

void LimitedContainer::setValueD(std::uint32_t good, std::uint16_t value)
{
    if (isGood(good)) {
        m_valuesD[good] = value;
    }
}

} // namespace Database
