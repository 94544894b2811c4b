#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

namespace Core {

// A delegate's table of connections: open addressing over a power-of-two number of slots (at
// least 8), keyed by the method hash. A key's home slot is ((key >> 4) * 0x9E3779B1) masked to
// the table; collisions take the following slots. The table doubles before an insertion when
// twice the entry count exceeds slots - 1, and a removal shifts the rest of its probe run
// back, so no placeholders are left. Walks go in ascending slot order. Several entries may
// share a key (different bindings whose hashes collide).
class ConnectionTable {
public:
    static constexpr std::size_t kMinSlots = 8;

    // The first entry under the key for which same(value) holds, or null.
    template <class Same>
    void* find(std::uint32_t key, Same same) const
    {
        if (m_slots.empty()) {
            return nullptr;
        }
        for (std::size_t i = homeSlot(key);; i = next(i)) {
            const Slot& slot = m_slots[i];
            if (slot.value == nullptr) {
                return nullptr;
            }
            if (slot.key == key && same(slot.value)) {
                return slot.value;
            }
        }
    }

    void insert(std::uint32_t key, void* value);
    // Removes the entry holding exactly this value under the key; false when there is none.
    bool remove(std::uint32_t key, const void* value);

    template <class Visit>
    void forEach(Visit visit) const
    {
        for (const Slot& slot : m_slots) {
            if (slot.value != nullptr) {
                visit(slot.value);
            }
        }
    }

    std::size_t size() const { return m_count; }
    std::size_t slotCount() const { return m_slots.size(); }
    // The slot holding the value, or slotCount() when absent (tests look at the layout).
    std::size_t slotOf(const void* value) const;

private:
    struct Slot {
        std::uint32_t key = 0;
        void* value = nullptr; // null: empty slot
    };

    std::size_t homeSlot(std::uint32_t key) const
    {
        return static_cast<std::uint32_t>((key >> 4) * 0x9E3779B1u) & (m_slots.size() - 1);
    }
    std::size_t next(std::size_t i) const { return (i + 1) & (m_slots.size() - 1); }
    void place(std::uint32_t key, void* value);
    void grow();

    std::vector<Slot> m_slots;
    std::size_t m_count = 0;
};

} // namespace Core
