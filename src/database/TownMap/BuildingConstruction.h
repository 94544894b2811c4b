#pragma once
#include "core/RefPtr.h"
#include "database/Record.h"

#include <array>
#include <cstdint>

namespace Database {

class Building;
class Town;

// A building's construction site: the goods still to be delivered, four slots of a good and an
// amount, and the remaining build counter.
class BuildingConstruction : public Record<BuildingConstruction> {
public:
    static constexpr const char* kTypeName = "BuildingConstruction";
    static constexpr std::uint32_t kTypeVersion = 0;

    static constexpr std::size_t kSlotCount = 4;
    static constexpr std::uint8_t kFreeSlot = 255;
    static constexpr std::uint8_t kGoodCount = 20; // a slot good of this or more is free

    // Change bits; slot i has kSlotChanged << i.
    static constexpr std::uint32_t kStateChanged = 0x1;
    static constexpr std::uint32_t kCounterChanged = 0x2;
    static constexpr std::uint32_t kSlotChanged = 0x4;

    BuildingConstruction();
    ~BuildingConstruction() override;

    static Core::RefPtr<BuildingConstruction> create();

    // Drops building and town and the change bits.
    void clear();
    // The first slot holding the good or free takes the amount; nothing when all four hold
    // other goods.
    void addDemand(std::uint32_t amount, std::uint32_t good);
    // Delivering the last outstanding amount ends the site's demand and counts the build down.
    void deliver(std::size_t slot, std::uint32_t amount);

    template <class Self, class V>
    static void fields(Self& self, V& v, std::uint32_t)
    {
        v.base(self);
        v.field(self.building, self.town, self.slotGood, self.slotAmount, self.counter, self.active);
    }

    Core::RefPtr<Building> building;
    Core::RefPtr<Town> town;
    std::array<std::uint8_t, kSlotCount> slotGood = {kFreeSlot, kFreeSlot, kFreeSlot, kFreeSlot};
    std::array<std::uint16_t, kSlotCount> slotAmount = {};
    std::uint16_t counter = 0; // remaining build steps
    std::uint8_t active = 0;   // 1 while goods are outstanding
};

} // namespace Database
