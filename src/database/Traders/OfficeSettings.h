#pragma once
#include "database/GameNumbers.h"
#include "database/Traders/ValueTriple.h"

#include <array>
#include <cstdint>

namespace Database {

// An office's goods industry: its houses and their renters, and five production slots.
struct OfficeSettings {
    static constexpr std::uint32_t kSlotCount = 5;
    static constexpr std::uint8_t kFullEfficiency = 100;

    // Change mask: a slot's good, efficiency or workers (kSlotChanged << slot), its workerMax
    // (kWorkerMaxChanged << slot), and the single values.
    static constexpr std::uint16_t kSlotChanged = 0x1;
    static constexpr std::uint16_t kWorkerMaxChanged = 0x20;
    static constexpr std::uint16_t kHousesChanged = 0x400;
    static constexpr std::uint16_t kShortBChanged = 0x800;
    static constexpr std::uint16_t kRentersChanged = 0x1000;
    static constexpr std::uint16_t kByteAChanged = 0x2000;

    OfficeSettings();

    // Stores a slot's efficiency in percent and marks the slot; a slot past the last or the
    // value the slot has changes nothing.
    void setEfficiency(std::uint32_t slot, std::uint8_t percent);

    template <class Self, class V>
    static void fields(Self& self, V& v, std::uint32_t)
    {
        v.field(self.houses, self.shortB, self.byteA, self.renters.values);
        v.field(self.slotGood, self.efficiency, self.slotValueA, self.worker, self.workerMax);
    }

    std::uint16_t changeMask = 0; // not saved
    std::uint16_t houses = 0;
    std::uint16_t shortB = 0;
    std::uint8_t byteA = 0;
    ValueTriple renters; // their sum is the office's renter count
    std::array<std::uint8_t, kSlotCount> slotGood;
    std::array<std::uint8_t, kSlotCount> efficiency; // percent
    std::array<std::uint16_t, kSlotCount> slotValueA = {};
    std::array<std::uint16_t, kSlotCount> worker = {};
    std::array<std::uint16_t, kSlotCount> workerMax = {};
};

} // namespace Database
