/*
 * Starts each slot without a good at full efficiency, and records efficiency changes in the mask.
 */
#include "database/Traders/OfficeSettings.h"

namespace Database {

OfficeSettings::OfficeSettings()
{
    slotGood.fill(kNoGood);
    efficiency.fill(kFullEfficiency);
}

void OfficeSettings::setEfficiency(std::uint32_t slot, std::uint8_t percent)
{
    if (slot >= kSlotCount || efficiency[slot] == percent) {
        return;
    }
    efficiency[slot] = percent;
    // Slot 4 sets 0x10, just below the workerMax bits.
    changeMask = static_cast<std::uint16_t>(changeMask | (kSlotChanged << slot));
}

} // namespace Database
