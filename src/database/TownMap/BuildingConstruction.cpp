#include "database/TownMap/BuildingConstruction.h"

#include "database/TownMap/Building.h"
#include "database/Towns/Town.h"

#include <algorithm>

namespace Database {

BuildingConstruction::BuildingConstruction() = default;
BuildingConstruction::~BuildingConstruction() = default;

Core::RefPtr<BuildingConstruction> BuildingConstruction::create() { return Core::makeRef<BuildingConstruction>(); }

void BuildingConstruction::clear()
{
    building = nullptr;
    town = nullptr;
    clearChangeBits();
}

void BuildingConstruction::addDemand(std::uint32_t amount, std::uint32_t good)
{
    if (good >= kGoodCount || amount == 0) {
        return;
    }
    for (std::size_t slot = 0; slot < kSlotCount; ++slot) {
        if (slotGood[slot] == good || slotGood[slot] >= kGoodCount) {
            slotGood[slot] = static_cast<std::uint8_t>(good);
            slotAmount[slot] = static_cast<std::uint16_t>(slotAmount[slot] + amount);
            active = 1;
            markChanged(kStateChanged | (kSlotChanged << slot));
            return;
        }
    }
}

void BuildingConstruction::deliver(std::size_t slot, std::uint32_t amount)
{
    if (slot >= kSlotCount) {
        return;
    }
    if (amount >= slotAmount[slot]) {
        if (slotAmount[slot] == 0) {
            return;
        }
        slotAmount[slot] = 0;
        markChanged(kSlotChanged << slot);
        if (std::ranges::all_of(slotAmount, [](std::uint16_t left) { return left == 0; })) {
            active = 0;
            markChanged(kStateChanged);
            if (counter != 0) {
                --counter;
                markChanged(kCounterChanged);
            }
        }
    } else if (amount > 0) {
        slotAmount[slot] = static_cast<std::uint16_t>(slotAmount[slot] - amount);
        markChanged(kSlotChanged << slot);
    }
}

} // namespace Database
