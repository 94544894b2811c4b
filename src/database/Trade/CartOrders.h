#pragma once
#include <array>
#include <cstdint>

namespace Database {

// A town's cart-building order: the carts still to build and, per material slot, the amount
// still to be delivered. The change word is the synchronisation's (not saved).
struct CartOrders {
    static constexpr std::size_t kSlotCount = 8;

    // Change word; slot i has kSlotChanged << i.
    static constexpr std::uint16_t kCartsChanged = 0x1;
    static constexpr std::uint16_t kCountdownChanged = 0x2;
    static constexpr std::uint16_t kSlotChanged = 0x4;
    static constexpr std::uint16_t kAllButCarts = 0xFFFE;

    void setAll(std::uint8_t newCountdown, const std::array<std::uint8_t, kSlotCount>& amounts);
    // Takes at most the slot's amount off it; true when it marked the slot.
    bool reduce(std::size_t slot, std::uint8_t amount);
    // True when it marked the slot.
    bool set(std::size_t slot, std::uint8_t value);
    // Both mark their bit when the value changes; true when it did.
    bool setCarts(std::uint16_t value);
    bool setCountdown(std::uint8_t value);

    template <class Self, class V>
    static void fields(Self& self, V& v, std::uint32_t)
    {
        v.field(self.carts, self.slots, self.countdown, self.usedSlots);
    }

    std::uint16_t changeWord = 0;
    std::uint16_t carts = 0; // ordered and not yet finished
    std::array<std::uint8_t, kSlotCount> slots = {};
    std::uint8_t countdown = 0;
    std::uint8_t usedSlots = 0; // slots holding an amount
};

} // namespace Database
