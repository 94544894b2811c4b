#pragma once
// Stand-in for the construction proxy until the UI data layer exists: the building placement
// that follows the mouse while the player places a building, the gate placements and the wall
// planning. With a client, `update` moves the placement to the ground point under the cursor and
// decides whether the local player may build there in the current town; without one (tests) the
// placement and its validity are what was set. Each update is logged ("UiProxyConstruction::update").

#include "core/RefPtr.h"
#include "database/Geometry/Vector2.h"
#include "database/TownMap/RoadSpline.h"

#include <array>
#include <cstdint>
#include <vector>

namespace Client {

class ClientData;

class UiProxyConstruction {
public:
    // The answers to the upgrade and wall questions (logged); they come with the construction proxy.
    void upgradeAnswer(bool confirmed);
    void sendPlannedWall();
    void endWallPlanning();
    // The town view's clicks and wheel while the construction screen is open (logged); they come
    // with the construction proxy: its current plot (255 none), choosing another, a click on the
    // placement (left or right) and turning the building being placed by a part of a turn.
    std::uint8_t currentPlot() const { return m_currentPlot; }
    void selectPlot(std::uint8_t plot);
    void click(bool left);
    void turnBuilding(float turns);
    // The placement mode below this, with a snap value, shows the alternative model.
    static constexpr std::int32_t kAlternateModeLimit = 20;
    static constexpr std::size_t kGateCount = 5;
    static constexpr std::size_t kWallSplineCount = 4;

    struct Placement {
        bool active = false;
        bool hasBuildingType = false;
        std::int32_t buildingType = 0;
        float x = 0.0f;
        float z = 0.0f;
        float angle = 0.0f; // about the vertical axis, radians
        std::int32_t mode = 0;
        std::int32_t snap = 0;
    };

    // Where gate 0 to 4 would stand.
    struct GatePlacement {
        float x = 0.0f;
        float z = 0.0f;
        float angle = 0.0f;
    };

    const Placement& placement() const { return m_placement; }
    Placement& placement() { return m_placement; }

    std::uint8_t selectedGate = 0;
    std::array<GatePlacement, kGateCount> gates{};
    std::vector<Database::Vector2> streetPoints;
    bool wallPlanning = false;
    std::array<bool, 5> validityA{};
    std::array<bool, 4> validityB{};
    std::vector<Core::RefPtr<Database::RoadSpline>> plannedWallSplines; // at most kWallSplineCount

    // The client whose cursor, current view, town, player and rules the update reads.
    void setClient(ClientData* client) { m_client = client; }

    // Recomputes the placement for the current mouse position.
    void update();
    // Whether the building may be placed there (cost covered and placement accepted).
    bool isValid() const { return m_valid; }
    void setValid(bool valid) { m_valid = valid; }

    // Per frame, with the client time: the placement follows the cursor while it is active.
    void update(float time);
    float lastUpdate() const { return m_frameTime; }
    bool isOpen() const { return m_open; }
    void setOpen(bool open) { m_open = open; }
    // Closes the construction screen (logged "UiProxyConstruction::close(0)").
    void close(bool open);
    // The client's shutdown (logged).
    void reset();

private:
    float m_frameTime = 0.0f;
    bool m_open = false;
    bool decideValid(float mapX, float mapZ) const;

    ClientData* m_client = nullptr;
    std::uint8_t m_currentPlot = 255;
    Placement m_placement;
    bool m_valid = false;
};

} // namespace Client
