/*
 * Tracks the goods still owed to a construction site and its build counter, and records each
 * tracked change in change bits. Demand fills slots and deliveries drain them; the delivery that
 * empties the last slot clears the active flag and lowers the counter by one. Starting replaces
 * all slots at once and then marks them through restart.
 */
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
    // A slot whose good is kGoodCount or above counts as free in the loop below, so such a good
    // could not be told from an empty slot.
    if (good >= kGoodCount || amount == 0) {
        return;
    }
    for (std::size_t slot = 0; slot < kSlotCount; ++slot) {
        if (m_slotGood[slot] == good || m_slotGood[slot] >= kGoodCount) {
            m_slotGood[slot] = static_cast<std::uint8_t>(good);
            m_slotAmount[slot] = static_cast<std::uint16_t>(m_slotAmount[slot] + amount);
            m_active = 1;
            // Slot 2 sets 4 << 2 = 16, clear of the state bit 1 and the counter bit 2.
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
    if (amount >= m_slotAmount[slot]) {
        // An empty slot has to leave here: a repeated delivery would otherwise find all slots at 0
        // and lower the counter a second time.
        if (m_slotAmount[slot] == 0) {
            return;
        }
        m_slotAmount[slot] = 0;
        markChanged(kSlotChanged << slot);
        if (std::ranges::all_of(m_slotAmount, [](std::uint16_t left) { return left == 0; })) {
            m_active = 0;
            markChanged(kStateChanged);
            if (m_counter != 0) {
                --m_counter;
                markChanged(kCounterChanged);
            }
        }
    } else if (amount > 0) {
        m_slotAmount[slot] = static_cast<std::uint16_t>(m_slotAmount[slot] - amount);
        markChanged(kSlotChanged << slot);
    }
}

void BuildingConstruction::restart(std::uint16_t steps)
{
    m_counter = steps;
    markChanged(kCounterChanged);
    // start replaces the arrays without marking, so every slot is marked here, whether or not its
    // value differs.
    for (std::size_t slot = 0; slot < kSlotCount; ++slot) {
        markChanged(kSlotChanged << slot);
    }
}

void BuildingConstruction::start(std::uint16_t steps, const std::array<std::uint8_t, kSlotCount>& goods,
                                 const std::array<std::uint16_t, kSlotCount>& amounts)
{
    m_slotGood = goods;
    m_slotAmount = amounts;
    restart(steps);
}

void BuildingConstruction::setCounter(std::uint16_t steps)
{
    if (m_counter != steps) {
        m_counter = steps;
        markChanged(kCounterChanged);
    }
}

void BuildingConstruction::countDown()
{
    if (m_counter != 0) {
        --m_counter;
        markChanged(kCounterChanged);
    }
}

void BuildingConstruction::applySlot(std::size_t slot, std::uint8_t good, std::uint16_t amount)
{
    if (slot < kSlotCount) {
        m_slotGood[slot] = good;
        m_slotAmount[slot] = amount;
    }
}

} // namespace Database
