/*
 * Keeps up to four segment ids packed at the front of a fixed array, with kNone in the free slots.
 * Adding takes the first free slot and removal packs the rest again. An id may stand twice, as for
 * a ring that starts and ends here.
 */
#include "database/TownMap/RoadJunction.h"

#include <algorithm>

namespace Database {

std::size_t RoadJunction::addSegment(std::uint16_t id)
{
    for (std::size_t slot = 0; slot < kSlots; ++slot) {
        if (m_segments[slot] == kNone) {
            m_segments[slot] = id;
            return slot;
        }
    }
    return kSlots;
}

// One slot changes at most: when a ring held as {0, 0} is split, the tail takes one slot and the
// first part keeps the other.
void RoadJunction::replaceSegment(std::uint16_t oldId, std::uint16_t newId)
{
    const auto slot = std::find(m_segments.begin(), m_segments.end(), oldId);
    if (slot != m_segments.end()) {
        *slot = newId;
    }
}

void RoadJunction::removeSegment(std::uint16_t id)
{
    // Removing 3 from {3, 7, 3, kNone} leaves {7, kNone, kNone, kNone}.
    std::array<std::uint16_t, kSlots> kept = {kNone, kNone, kNone, kNone};
    std::size_t used = 0;
    for (const std::uint16_t segment : m_segments) {
        if (segment != kNone && segment != id) {
            kept[used++] = segment;
        }
    }
    m_segments = kept;
}

bool RoadJunction::connectsOnly(std::uint16_t id) const
{
    bool used = false;
    for (const std::uint16_t segment : m_segments) {
        if (segment == kNone) {
            continue;
        }
        if (segment != id) {
            return false;
        }
        used = true;
    }
    return used;
}

bool RoadJunction::hasFreeSlot() const { return contains(kNone); }

bool RoadJunction::contains(std::uint16_t id) const
{
    return std::find(m_segments.begin(), m_segments.end(), id) != m_segments.end();
}

} // namespace Database
