#pragma once
#include "database/ByteTriple.h"

#include <array>
#include <cstdint>

namespace Database {

// A player's family: values of the family itself and up to four children, each with three
// attribute bytes, a value (0: the slot is free) and a flag bit.
struct FamilyBlock {
    static constexpr std::uint32_t kChildSlots = 4;

    // The first slot whose value is 0; kChildSlots when all are used.
    std::uint32_t firstFreeChildSlot() const;
    // The child takes the first free slot; with none free nothing but the last value changes.
    void addChild(const ByteTriple& attributes, std::uint8_t flag, std::uint32_t value);
    // The children after the slot move down one; the last slot is always freed.
    void removeChild(std::uint32_t slot);
    bool childFlag(std::uint32_t slot) const { return slot < kChildSlots && (childFlags & (1u << slot)) != 0; }

    template <class Self, class V>
    static void fields(Self& self, V& v, std::uint32_t)
    {
        v.field(self.value, self.triple, self.childAttributes, self.childValues, self.childFlags, self.further,
                self.lastValue);
    }

    std::uint32_t value = 0;
    ByteTriple triple;
    std::array<ByteTriple, kChildSlots> childAttributes = {};
    std::array<std::uint32_t, kChildSlots> childValues = {};
    std::uint8_t childFlags = 0; // bit i: child i
    std::uint8_t further = 0;
    std::uint32_t lastValue = 0; // cleared whenever a child is added
};

} // namespace Database
