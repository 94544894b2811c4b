#pragma once
#include <cstdint>

namespace Database {

// A defence tower of a town battle: what it is ordered to do.
struct TowerEntry {
    static constexpr std::uint16_t kNoIndex = 0xFFFF;

    // Change bits of the entry (not saved).
    static constexpr std::uint8_t kChangeRealA = 0x1;
    static constexpr std::uint8_t kChangeOrder = 0x2; // order and orderByte
    static constexpr std::uint8_t kChangeValueA = 0x4; // valueA and index
    static constexpr std::uint8_t kChangeAll = 0xFF;

    // Where a client's view of the tower's last shot is (not saved, not sent).
    static constexpr std::uint8_t kShotReady = 0;
    static constexpr std::uint8_t kShotInFlight = 1;
    static constexpr std::uint8_t kShotDone = 2;

    // Marks its bit even when the value stays.
    void setRealA(float value)
    {
        realA = value;
        changeBits = static_cast<std::uint8_t>(changeBits | kChangeRealA);
    }

    template <class Self, class V>
    static void fields(Self& self, V& v, std::uint32_t)
    {
        v.field(self.realA, self.order, self.valueA, self.index, self.orderByte, self.byteA);
    }

    float realA = 1.0f;
    std::uint32_t order = 0;
    std::uint32_t valueA = 0;
    std::uint16_t index = kNoIndex;
    std::uint8_t orderByte = 0;
    std::uint8_t byteA = 0xFF;
    std::uint8_t changeBits = kChangeAll; // not saved
    std::uint8_t shotState = kShotReady; // a client's own
};

} // namespace Database
