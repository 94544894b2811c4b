#pragma once
// Stand-in for the construction proxy until the UI data layer exists: the building placement
// that follows the mouse while the player places a building. Tests set the placement and whether
// it is valid; the recomputation for the mouse position is logged ("UiProxyConstruction::update").

#include <cstdint>

namespace Client {

class UiProxyConstruction {
public:
    // The placement mode below this, with a snap value, shows the alternative model.
    static constexpr std::int32_t kAlternateModeLimit = 20;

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

    const Placement& placement() const { return m_placement; }
    Placement& placement() { return m_placement; }
    // Recomputes the placement for the current mouse position.
    void update();
    // Whether the building may be placed there (cost covered and placement accepted).
    bool isValid() const { return m_valid; }
    void setValid(bool valid) { m_valid = valid; }

private:
    Placement m_placement;
    bool m_valid = false;
};

} // namespace Client
