/*
 * Changes a cart order while keeping usedSlots in step with the non-empty slots and collecting
 * bits in changeWord for what was touched. Bits are only added here, never cleared.
 */
#include "database/Trade/CartOrders.h"

#include <algorithm>

namespace Database {

void CartOrders::setAll(std::uint8_t newCountdown, const std::array<std::uint8_t, kSlotCount>& amounts)
{
    countdown = newCountdown;
    slots = amounts;
    // Recounted from the new amounts, since the whole array was replaced.
    const auto used = std::ranges::count_if(slots, [](std::uint8_t amount) { return amount != 0; });
    usedSlots = static_cast<std::uint8_t>(used);
    changeWord |= kAllButCarts;
}

bool CartOrders::reduce(std::size_t slot, std::uint8_t amount)
{
    if (slot >= kSlotCount || slots[slot] == 0) {
        return false;
    }
    // Taking 7 from a slot of 5 ends at 0 instead of wrapping, and the slot stops counting as
    // used.
    if (amount < slots[slot]) {
        slots[slot] = static_cast<std::uint8_t>(slots[slot] - amount);
    } else {
        slots[slot] = 0;
        if (usedSlots > 0) {
            --usedSlots;
        }
    }
    // Slot 3 sets 0x4 << 3, which is 0x20.
    changeWord |= static_cast<std::uint16_t>(kSlotChanged << slot);
    return true;
}

bool CartOrders::set(std::size_t slot, std::uint8_t value)
{
    if (slot >= kSlotCount) {
        return false;
    }
    changeWord |= static_cast<std::uint16_t>(kSlotChanged << slot);
    // Only a change between empty and filled moves the count; the slot's old value is needed for
    // that, so it is overwritten last.
    if (value != 0 && slots[slot] == 0) {
        ++usedSlots;
    } else if (value == 0 && slots[slot] != 0 && usedSlots > 0) {
        --usedSlots;
    }
    slots[slot] = value;
    return true;
}

bool CartOrders::setCarts(std::uint16_t value)
{
    if (value == carts) {
        return false;
    }
    carts = value;
    changeWord |= kCartsChanged;
    return true;
}

bool CartOrders::setCountdown(std::uint8_t value)
{
    if (value == countdown) {
        return false;
    }
    countdown = value;
    changeWord |= kCountdownChanged;
    return true;
}

} // namespace Database
