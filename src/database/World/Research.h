#pragma once
#include "services/serialization/Fields.h"

#include <cstdint>
#include <vector>

namespace Database {

// The world's research: the effort still missing per research item, the level with its square
// root, the values given at set-up, and the item being researched. The change word is the
// synchronisation's (not saved). Layout 0 stored the third 16-bit value as one byte.
struct Research {
    static constexpr std::uint8_t kLayoutVersion = 1;
    static constexpr std::uint8_t kNone = 255;
    // Change word; 0x40, the flag word valueC, is the world's kChangeStateFlags.
    static constexpr std::uint32_t kItemChanged = 0x1;
    static constexpr std::uint32_t kLevelChanged = 0x2;
    static constexpr std::uint32_t kValueAChanged = 0x4;
    static constexpr std::uint32_t kByteAChanged = 0x8;
    static constexpr std::uint32_t kByteBChanged = 0x10;
    static constexpr std::uint32_t kValueBChanged = 0x20;

    // No items yet (room for itemCount), level 0, no current item, the set-up values stored.
    void initialize(std::uint32_t itemCount, std::uint16_t a, std::uint16_t b, std::uint8_t c);
    // The current item's value becomes the low 16 bits of value; then no item is current.
    void completeCurrent(std::uint32_t value);
    void setLevel(std::uint8_t level);
    // No current item, or its value is not positive.
    bool isIdle() const;
    // Unless item i exists with a positive value.
    bool isDone(std::uint32_t item) const;
    // The current item's value truncated; 0 when none.
    std::int32_t getCurrentValue() const;

    template <class Self, class V>
    static void fields(Self& self, V& v, std::uint32_t layout)
    {
        v.field(self.remainingValues, self.levelRoot, self.valueA, self.valueB);
        if (layout >= 1) {
            v.field(self.valueC);
        } else {
            v.as(self.valueC, Serialization::Stored<std::uint8_t>{});
        }
        v.field(self.byteA, self.byteB, self.level, self.currentIndex, self.secondIndex);
    }

    std::uint32_t changeWord = 0;
    std::vector<float> remainingValues; // per research item
    float levelRoot = 0.0f;             // square root of the level
    std::uint16_t valueA = 0;
    std::uint16_t valueB = 0;
    std::uint16_t valueC = 0;
    std::uint8_t byteA = 10;
    std::uint8_t byteB = 10;
    std::uint8_t level = 0;
    std::uint8_t currentIndex = kNone;
    std::uint8_t secondIndex = kNone;
};

} // namespace Database
