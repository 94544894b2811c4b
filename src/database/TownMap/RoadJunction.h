#pragma once
#include <array>
#include <cstdint>

namespace Database {

// Where road segments of a town map meet: up to four segment ids, the used slots in front.
class RoadJunction {
public:
    static constexpr std::uint16_t kNone = 0xFFFF;
    static constexpr std::size_t kSlots = 4;

    // The slot that took the id; kSlots when all are used (nothing changed).
    std::size_t addSegment(std::uint16_t id);
    // The first slot holding the old id takes the new one.
    void replaceSegment(std::uint16_t oldId, std::uint16_t newId);
    // Frees every slot holding the id and moves the used slots to the front, in their order.
    void removeSegment(std::uint16_t id);
    // At least one slot used, and every used slot holds the id.
    bool connectsOnly(std::uint16_t id) const;
    bool hasFreeSlot() const;
    bool contains(std::uint16_t id) const;

    std::uint16_t segment(std::size_t slot) const { return m_segments[slot]; }
    const std::array<std::uint16_t, kSlots>& segments() const { return m_segments; }

    template <class Self, class V>
    static void fields(Self& self, V& v, std::uint32_t)
    {
        v.field(self.m_segments);
    }

private:
    std::array<std::uint16_t, kSlots> m_segments = {kNone, kNone, kNone, kNone};
};

} // namespace Database
