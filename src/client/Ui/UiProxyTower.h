#pragma once
// The defence tower's proxy: the tower window holds one tower of the current town, shows its
// figures and the two stages it may be raised to, asks for and sends its demolition and its
// upgrade, and during a siege hastens the towers' reloading and shows the HUD's progress bars.
// Every request is checked again by the server. Main thread only.

#include "client/Ui/UiBuildingInterior.h"
#include "database/TownMap/Building.h"

#include <cstdint>
#include <utility>
#include <vector>

namespace Database {
struct TowerEntry;
}

namespace Client {

struct TowerInfo {
    std::int32_t stage = 6;
    std::int32_t weapon = 4;
    float strength = 0.0f;
    float frequency = 0.0f;
    std::int32_t hitPoints = 0;
    float minimumRange = 0.0f;
    float maximumRange = 0.0f;
    bool mayUpgrade = false;
    bool ready = false;
    bool mayBuild = false;
    bool underRepair = false;
};

struct TowerUpgradeRow {
    std::int32_t stage = 6;
    std::int32_t weapon = 4;
    float strength = 0.0f;
    float frequency = 0.0f;
    std::int32_t hitPoints = 0;
    float minimumRange = 0.0f;
    float maximumRange = 0.0f;
    std::int32_t buildingType = 50;
    std::vector<std::pair<std::int32_t, std::int32_t>> materials; // good, amount
    std::int32_t materialCost = 0;
    std::int32_t moneyCost = 0;
    std::int32_t totalCost = 0;
    std::uint8_t option = 0;
    bool affordable = false;
    bool valid = false;
};

class UiProxyTower : public UiClientAccess {
public:
    static constexpr std::uint32_t kWindow = 19;
    static constexpr std::uint32_t kUpgradeWindow = 35;
    static constexpr std::int32_t kDemolishDialog = 31;
    static constexpr const char* kTakeDownSound = "vl/town/buildings/takeDown";

    // The client, and no tower.
    void setClient(ClientData* client)
    {
        UiClientAccess::setClient(client);
        m_building.reset();
    }
    Database::Building* building() const { return m_building.get(); }

    // Opens the tower window for the tower when no tower is held.
    void openWindow(Database::Building* tower);
    // Closes the window and lets the tower go.
    void closeWindow();
    // The proxy set closing every building screen.
    void close(bool) { closeWindow(); }

    bool towerInfo(TowerInfo& info) const;
    bool upgradeOptions(std::vector<TowerUpgradeRow>& rows) const;
    float siegeProgress(std::uint32_t towerId) const;
    std::uint32_t selectedSiegeTower() const;

    void askDemolish();
    void demolish();
    void openUpgrade();
    void upgrade(bool confirm, std::int32_t choice);
    void hasteTowerById(std::uint32_t id);
    void hasteTower();

private:
    // The held tower's entry of the town's battle record, with its hit points above 0; null for none.
    const Database::TowerEntry* siegeEntry(const Database::Building& tower) const;

    Core::RefPtr<Database::Building> m_building;
};

} // namespace Client
