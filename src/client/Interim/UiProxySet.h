#pragma once
// Stand-in for the client's set of UI proxies until the UI data layer exists: the game, network,
// video and messages proxies and those the received actions tell of changes, the cursor
// information, the building proxy's dialog queue and building screen positions, and the set's
// own operations, each logged ("UiProxySet::resetPerGame").

#include "client/Interim/UiProxyCartDepot.h"
#include "client/Interim/UiProxyConstruction.h"
#include "client/Interim/UiProxyConvoy.h"
#include "client/Interim/UiProxyExpedition.h"
#include "client/Interim/UiProxyGame.h"
#include "client/Interim/UiProxyLogbook.h"
#include "client/Interim/UiProxyMessages.h"
#include "client/Interim/UiProxyMission.h"
#include "client/Interim/UiProxyNet.h"
#include "client/Interim/UiProxyOffice.h"
#include "client/Interim/UiProxySeaBattle.h"
#include "client/Interim/UiProxyShipyard.h"
#include "client/Interim/UiProxyTownInfo.h"
#include "client/Interim/UiProxyTownList.h"
#include "client/Interim/UiProxyTrade.h"
#include "client/Interim/UiProxyTrekList.h"
#include "client/Interim/UiProxyVideo.h"

#include "core/RefPtr.h"
#include "database/Fleet/Convoy.h"
#include "database/Fleet/Trek.h"
#include "database/Towns/Town.h"
#include "render/Camera.h"

#include <cstdint>
#include <string>
#include <vector>

namespace NGFxGUI {
class GuiMovieBase;
} // namespace NGFxGUI

namespace Client {

class ClientData;

class UiProxySet {
public:
    static constexpr std::uint32_t kSeaBattleInfoDialog = 18;
    static constexpr const char* kSeaBattleInfoDialogName = "SeabattleInfoDialog";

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

    // A dialog the building proxy opens.
    struct DialogRequest {
        std::uint32_t kind = 0;
        NGFxGUI::GuiMovieBase* movie = nullptr; // the player's list holds the movie
        std::string className;
        std::int32_t id = -1;
    };

    // A building's point on the screen (four floats, as the view's projection gives it).
    struct BuildingScreenPosition {
        std::uint32_t buildingId = 0;
        Render::Vector4 point;
    };

    UiProxyGame& game() { return m_game; }
    UiProxyNet& net() { return m_net; }
    UiProxyVideo& video() { return m_video; }
    UiProxyConvoy& convoy() { return m_convoy; }
    UiProxyTrekList& trekList() { return m_trekList; }
    UiProxyTrade& trade() { return m_trade; }
    UiProxyShipyard& shipyard() { return m_shipyard; }
    UiProxySeaBattle& seaBattle() { return m_seaBattle; }
    UiProxyMessages& messages() { return m_messages; }
    UiProxyOffice& office() { return m_office; }
    UiProxyTownList& townList() { return m_townList; }
    UiProxyMission& mission() { return m_mission; }
    UiProxyExpedition& expedition() { return m_expedition; }
    UiProxyLogbook& logbook() { return m_logbook; }
    UiProxyConstruction& construction() { return m_construction; }
    UiProxyTownInfo& townInfo() { return m_townInfo; }
    UiProxyCartDepot& cartDepot() { return m_cartDepot; }

    CursorInfo& cursorInfo() { return m_cursorInfo; }
    const CursorInfo& cursorInfo() const { return m_cursorInfo; }

    // Appends {kind, movie, the class name, -1} to the building proxy's dialog queue (logged
    // "UiProxySet::queueDialog(20, OfficeCreatedDialog)").
    void queueDialog(std::uint32_t kind, const char* className, NGFxGUI::GuiMovieBase* movie = nullptr);
    const std::vector<DialogRequest>& dialogQueue() const { return m_dialogQueue; }

    // Replaces the entry of the building's record id, else appends one.
    void setBuildingScreenPosition(std::uint32_t buildingId, const Render::Vector4& point);
    const std::vector<BuildingScreenPosition>& buildingScreenPositions() const { return m_buildingScreenPositions; }

    // The message counter the GUI reads, and the value it takes when the user messages have
    // taken a new value.
    std::uint32_t messageCounter() const { return m_messageCounter; }
    std::uint32_t pendingMessageCounter() const { return m_pendingMessageCounter; }
    void setPendingMessageCounter(std::uint32_t value) { m_pendingMessageCounter = value; }
    void takePendingMessageCounter() { m_messageCounter = m_pendingMessageCounter; }

    // Closes every open building screen.
    void closeBuildingScreens();
    // Drops what belongs to one game.
    void resetPerGame();
    // Every proxy back to its state after connecting.
    void reset();
    // The town proxy of the front end back to its start.
    void resetTownProxy();
    // The parts that show the player's game refresh themselves once it is ready.
    void refreshForGame();

    // Ready once every proxy is.
    bool connect(ClientData* client);
    // Makes the game proxy ready for the first game.
    void prepareGameProxy();
    void update(float seconds);
    // Whether an overlay is set (none yet), and its drawing.
    bool hasOverlay() const { return false; }
    void drawOverlay();
    void release();

private:
    UiProxyGame m_game;
    UiProxyNet m_net;
    UiProxyVideo m_video;
    UiProxyConvoy m_convoy;
    UiProxyTrekList m_trekList;
    UiProxyTrade m_trade;
    UiProxyShipyard m_shipyard;
    UiProxySeaBattle m_seaBattle;
    UiProxyMessages m_messages;
    UiProxyOffice m_office;
    UiProxyTownList m_townList;
    UiProxyMission m_mission;
    UiProxyExpedition m_expedition;
    std::uint32_t m_messageCounter = 0;
    std::uint32_t m_pendingMessageCounter = 0;
    UiProxyLogbook m_logbook;
    UiProxyConstruction m_construction;
    UiProxyTownInfo m_townInfo;
    UiProxyCartDepot m_cartDepot;
    CursorInfo m_cursorInfo;
    std::vector<DialogRequest> m_dialogQueue;
    std::vector<BuildingScreenPosition> m_buildingScreenPositions;
};

} // namespace Client
