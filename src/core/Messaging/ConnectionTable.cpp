/*
 * Keeps pointers under 32-bit keys in a probed slot array where a null value marks an empty slot,
 * so inserted values must not be null. Insertion grows the array before it can fill, which leaves
 * an empty slot to end each probe. Removal closes the gap it makes, because a search stops at the
 * first empty slot.
 */
#include "core/Messaging/ConnectionTable.h"

#include <utility>

namespace Core {

void ConnectionTable::insert(std::uint32_t key, void* value)
{
    // With 8 slots the fifth insertion doubles the table, as 2 * 4 > 7.
    if (m_slots.empty()) {
        m_slots.resize(kMinSlots);
    } else if (2 * m_count > m_slots.size() - 1) {
        grow();
    }
    place(key, value);
    ++m_count;
}

void ConnectionTable::place(std::uint32_t key, void* value)
{
    std::size_t i = homeSlot(key);
    while (m_slots[i].value != nullptr) {
        i = next(i);
    }
    m_slots[i] = Slot{key, value};
}

void ConnectionTable::grow()
{
    std::vector<Slot> old(m_slots.size() * 2);
    // The larger array must be in place before the entries are placed again, since homeSlot masks
    // by m_slots.size().
    std::swap(old, m_slots);
    for (const Slot& slot : old) {
        if (slot.value != nullptr) {
            place(slot.key, slot.value);
        }
    }
}

bool ConnectionTable::remove(std::uint32_t key, const void* value)
{
    if (m_slots.empty()) {
        return false;
    }
    std::size_t hole = homeSlot(key);
    while (m_slots[hole].value != value || m_slots[hole].key != key) {
        if (m_slots[hole].value == nullptr) {
            return false;
        }
        hole = next(hole);
    }
    // Shift back every later entry of the run whose home slot does not lie between the hole
    // and its own slot (cyclically).
    for (std::size_t j = next(hole); m_slots[j].value != nullptr; j = next(j)) {
        const std::size_t home = homeSlot(m_slots[j].key);
        // With the hole at 6 and j at 1 in 8 slots, an entry whose home is 7 stays, while one
        // whose home is 6 moves into the hole.
        const bool homeInGap = hole <= j ? (hole < home && home <= j) : (hole < home || home <= j);
        if (!homeInGap) {
            m_slots[hole] = m_slots[j];
            hole = j;
        }
    }
    m_slots[hole] = Slot{};
    --m_count;
    return true;
}

std::size_t ConnectionTable::slotOf(const void* value) const
{
    for (std::size_t i = 0; i < m_slots.size(); ++i) {
        if (m_slots[i].value == value) {
            return i;
        }
    }
    return m_slots.size();
}

} // namespace Core
