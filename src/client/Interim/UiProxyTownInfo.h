#pragma once
// Stand-in for the town-information proxy until the UI data layer exists: what the town view
// hovers, for the tooltips: the building, convoy, ship and cart train (counted), the gate, the
// nearest walker and the nearest town-battle group, and the cursor position of that pick.

#include "core/RefPtr.h"
#include "database/Fleet/Convoy.h"
#include "database/Fleet/Ship.h"
#include "database/Fleet/Trek.h"
#include "database/TownMap/Building.h"

#include <cstdint>

namespace Client {

class CitizenBase;

class UiProxyTownInfo {
public:
    static constexpr std::uint8_t kNoGate = 0xFF;
    static constexpr std::int32_t kNoGroup = -1;

    Core::RefPtr<Database::Building> hoveredBuilding;
    Core::RefPtr<Database::Convoy> hoveredConvoy;
    Core::RefPtr<Database::Ship> hoveredShip;
    Core::RefPtr<Database::Trek> hoveredTrek;
    std::uint8_t hoveredGate = kNoGate;

    // The citizens' pick hands over the walker nearest to the cursor's ground point, or none; it
    // lives in the citizens' manager and is valid until its next pick.
    void setNearestWalker(const CitizenBase* walker) { m_nearestWalker = walker; }
    const CitizenBase* nearestWalker() const { return m_nearestWalker; }
    // The nearest soldier group of a running town battle when no walker is near, else -1.
    void setNearestGroup(std::int32_t group) { m_nearestGroup = group; }
    std::int32_t nearestGroup() const { return m_nearestGroup; }
    // The cursor position (pixels) the pick is made for.
    void setCursor(float x, float y)
    {
        m_cursorX = x;
        m_cursorY = y;
    }
    float cursorX() const { return m_cursorX; }
    float cursorY() const { return m_cursorY; }

private:
    const CitizenBase* m_nearestWalker = nullptr;
    std::int32_t m_nearestGroup = kNoGroup;
    float m_cursorX = 0.0f;
    float m_cursorY = 0.0f;
};

} // namespace Client
