#pragma once
#include "core/RefPtr.h"
#include "database/Battles/TowerEntry.h"
#include "database/Battles/TownRam.h"
#include "database/Battles/TownSoldier.h"
#include "database/Record.h"
#include "database/RecordArray.h"

#include <cstdint>
#include <span>
#include <vector>

namespace Database {

class Building;
class Town;

// A battle for a town attacked over land: the building under attack, the defending buildings
// and towers, the attacking soldiers and the battering ram.
class TownBattle : public Record<TownBattle> {
public:
    static constexpr const char* kTypeName = "TownBattle";
    static constexpr std::uint32_t kTypeVersion = 1;

    static constexpr std::uint32_t kChangeState = 0x1;
    static constexpr std::uint32_t kChangeValueA = 0x2;
    static constexpr std::uint32_t kChangeRam = 0x4;
    static constexpr std::uint32_t kChangeDefenders = 0x8; // defenders and towers set
    static constexpr std::uint32_t kChangeTowers = 0x10;
    static constexpr std::uint32_t kChangeSoldiersRebuilt = 0x20;
    static constexpr std::uint32_t kChangeSoldiers = 0x40;

    // States up to this one still take a new mode.
    static constexpr std::uint32_t kLastModeState = 2;
    // From this state on a soldier with hit points fights.
    static constexpr std::uint8_t kFightingState = 4;
    static constexpr std::uint8_t kNewTownIndex = 254;
    static constexpr std::uint8_t kNoTownIndex = 255;

    TownBattle();
    ~TownBattle() override;

    // The battle for the town against the target, defended by the buildings; ram entries
    // emptied; mode 1 unless the flag is set.
    void initialize(Town* town, Building* targetBuilding, std::span<Building* const> defenders, std::uint16_t valueA,
                    std::uint16_t ramValue, bool flag);
    // A fresh set of soldiers, each with the hit points.
    void setWalkerCount(std::uint32_t count, std::uint32_t hitPoints);
    // Drops the defenders and sets up that many fresh towers.
    void setTowerCount(std::uint32_t count);
    // Nothing for a tower past the last.
    void setTowerOrder(std::uint32_t index, std::uint8_t orderByte, std::uint32_t order);
    // Refused (false) once the battle is past kLastModeState.
    bool setMode(std::uint32_t value);
    // Soldiers with hit points left in kFightingState or later.
    void countFighters();

    // The synchronised values of soldiers, ram and towers: each operation marks the entry's own
    // bit with the battle's bit for the list. A soldier's and the ram's path and directions change
    // through their walkers: the second group tells the clients that they did.
    void setSoldierHitPoints(TownSoldier& soldier, float hitPoints);
    void setSoldierState(TownSoldier& soldier, std::uint8_t state);
    void setSoldierFurtherByte(TownSoldier& soldier, std::uint8_t value);
    void soldierPathChanged(TownSoldier& soldier);
    void soldierDirectionsChanged(TownSoldier& soldier);
    void setRamValue(std::uint32_t value);
    void setRamValue2(std::uint32_t value);
    void ramPathChanged();
    // The towers' values mark the tower even when they stay; an order's next step goes with its
    // volley counter, a shot's step with its target.
    void setTowerRealA(TowerEntry& tower, float value);
    void setTowerOrder(TowerEntry& tower, std::uint32_t next, std::uint8_t volley);
    void setTowerShot(TowerEntry& tower, std::uint32_t step, std::uint16_t target);
    // The towers' values in order (a tower past the values keeps its own); the towers go to the
    // clients even when there are none.
    void setTowerRealAs(std::span<const float> values);
    // Lets go of town, target, ram entries, defenders, soldiers and towers.
    void releaseAll();

    Town* town() const { return m_town.get(); }
    Building* targetBuilding() const { return m_targetBuilding.get(); }
    const RecordArray<Building>& defenders() const { return m_defenders; }
    std::vector<TowerEntry>& towers() { return m_towers; }
    const std::vector<TowerEntry>& towers() const { return m_towers; }
    std::vector<TownSoldier>& soldiers() { return m_soldiers; }
    const std::vector<TownSoldier>& soldiers() const { return m_soldiers; }
    std::uint32_t state() const { return m_state; }
    void setState(std::uint32_t state);
    TownRam& ram() { return m_ram; }
    const TownRam& ram() const { return m_ram; }
    std::uint32_t valueA() const { return m_valueA; }
    // Marks its bit only when the value changes.
    void setValueA(std::uint32_t value)
    {
        if (value != m_valueA) {
            m_valueA = value;
            markChanged(kChangeValueA);
        }
    }
    std::uint32_t valueB() const { return m_valueB; }
    void setValueB(std::uint32_t value) { m_valueB = value; }
    std::uint32_t valueC() const { return m_valueC; }
    void setValueC(std::uint32_t value) { m_valueC = value; }
    std::uint32_t fighters() const { return m_fighters; }
    std::uint8_t townIndex() const { return m_townIndex; }
    std::uint32_t mode() const { return m_mode; }

    template <class Self, class V>
    static void fields(Self& self, V& v, std::uint32_t version)
    {
        v.base(self);
        v.field(self.m_town, self.m_targetBuilding, self.m_defenders, self.m_towers, self.m_soldiers, self.m_state);
        v.field(self.m_ram, self.m_ram.entries, self.m_valueA, self.m_valueB, self.m_valueC, self.m_townIndex);
        v.since(version, 1, self.m_mode, 0u);
        v.repair(self, [](auto& battle) { battle.countFighters(); });
    }

private:
    friend struct SyncBody<TownBattle>;

    void markSoldier(TownSoldier& soldier, std::uint8_t bits);
    void markRam(std::uint8_t bits);
    void markTower(TowerEntry& tower, std::uint8_t bits);

    Core::RefPtr<Town> m_town;
    Core::RefPtr<Building> m_targetBuilding;
    RecordArray<Building> m_defenders;
    std::vector<TowerEntry> m_towers;
    std::vector<TownSoldier> m_soldiers;
    std::uint32_t m_state = 0; // below 5 while the battle runs
    TownRam m_ram;
    std::uint32_t m_valueA = 0;
    std::uint32_t m_valueB = 0;
    std::uint32_t m_valueC = 0;
    std::uint32_t m_fighters = 0; // not saved
    std::uint8_t m_townIndex = kNewTownIndex;
    std::uint32_t m_mode = 0;
};

} // namespace Database
