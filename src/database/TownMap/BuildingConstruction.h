#pragma once
#include "core/RefPtr.h"
#include "database/GameNumbers.h"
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
    // The build starts again with the steps: marks the counter and every slot.
    void restart(std::uint16_t steps);
    // The slots as given, then restart.
    void start(std::uint16_t steps, const std::array<std::uint8_t, kSlotCount>& goods,
               const std::array<std::uint16_t, kSlotCount>& amounts);
    // Both mark the counter when it changes; countDown does nothing at 0.
    void setCounter(std::uint16_t steps);
    void countDown();

    const std::array<std::uint8_t, kSlotCount>& slotGood() const { return m_slotGood; }
    const std::array<std::uint16_t, kSlotCount>& slotAmount() const { return m_slotAmount; }
    std::uint16_t counter() const { return m_counter; } // remaining build steps
    std::uint8_t active() const { return m_active; }    // 1 while goods are outstanding

    // A client's copy takes these as the server's values arrive: no change bit.
    void applySlot(std::size_t slot, std::uint8_t good, std::uint16_t amount);
    void applyActive(std::uint8_t value) { m_active = value; }

    template <class Self, class V>
    static void fields(Self& self, V& v, std::uint32_t)
    {
        v.base(self);
        v.field(self.building, self.town, self.m_slotGood, self.m_slotAmount, self.m_counter, self.m_active);
    }

    Core::RefPtr<Building> building;
    Core::RefPtr<Town> town;

private:
    friend struct SyncBody<BuildingConstruction>;

    std::array<std::uint8_t, kSlotCount> m_slotGood = {kFreeSlot, kFreeSlot, kFreeSlot, kFreeSlot};
    std::array<std::uint16_t, kSlotCount> m_slotAmount = {};
    std::uint16_t m_counter = 0;
    std::uint8_t m_active = 0;
};

} // namespace Database
