#pragma once
// Stand-in for the town-information proxy until the UI data layer exists: what the town view
// hovers, for the tooltips: the building, convoy, ship and cart train (counted), the gate, the
// nearest walker and the nearest town-battle group, and the cursor position of that pick.

#include "client/Interim/CallLog.h"
#include "core/RefPtr.h"
#include "database/Fleet/Convoy.h"
#include "database/Fleet/Ship.h"
#include "database/Fleet/Trek.h"
#include "database/TownMap/Building.h"
#include "database/Towns/Town.h"

#include <cstdint>

namespace Client {

class CitizenBase;
class ClientData;

class UiProxyTownInfo {
public:
    static constexpr std::uint8_t kNoGate = 0xFF;
    static constexpr std::int32_t kNoGroup = -1;

    // Where the cursor is and what it points at.
    struct CursorInfo {
        float x = 0.0f; // pixels
        float y = 0.0f;
        std::uint16_t cellA = 0; // the cell fields the views' hover writes
        std::uint16_t cellB = 0;
        Core::RefPtr<Database::Data> tooltipRecord;
        Core::RefPtr<Database::Convoy> hoveredConvoy;
        Core::RefPtr<Database::Town> hoveredTown;
        Core::RefPtr<Database::Trek> hoveredTrek;
        bool aimingArrow = false; // set by the camera-control screen, shown by the sea-battle view
        bool overView = false;    // the cursor is over the 3-D view
        bool icon = false;
        bool hover = false;
    };

    ClientData* client() const { return m_client; }
    void setClient(ClientData* client) { m_client = client; }
    // The client time of the last frame, for the tooltips' timing.
    void setTime(float time) { m_time = time; }
    float time() const { return m_time; }
    // Forgets the game's hovered records (logged "UiProxyTownInfo::resetGame").
    void resetGame()
    {
        Interim::logCall("UiProxyTownInfo::resetGame");
        forgetHovered();
    }
    // The client's shutdown (logged).
    void reset()
    {
        Interim::logCall("UiProxyTownInfo::reset");
        forgetHovered();
        m_client = nullptr;
    }

    CursorInfo& cursorInfo() { return m_cursorInfo; }
    const CursorInfo& cursorInfo() const { return m_cursorInfo; }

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
    void forgetHovered()
    {
        hoveredBuilding = nullptr;
        hoveredConvoy = nullptr;
        hoveredShip = nullptr;
        hoveredTrek = nullptr;
        hoveredGate = kNoGate;
        m_cursorInfo = CursorInfo{};
    }

    ClientData* m_client = nullptr;
    float m_time = 0.0f;
    CursorInfo m_cursorInfo;
    const CitizenBase* m_nearestWalker = nullptr;
    std::int32_t m_nearestGroup = kNoGroup;
    float m_cursorX = 0.0f;
    float m_cursorY = 0.0f;
};

} // namespace Client
