#pragma once
// The UI proxies: one object per area of the game that gathers the client's game state for the
// screens and turns the player's choices into requests to the server, all held here by value in
// a fixed order. The client object owns the set and drives its life: connect after the GUI's
// start, update once a frame, the per-game reset and closing of the building screens on the
// state manager's main-state changes, reset at shutdown. Proxies reach their siblings only
// through the client object's set. Main thread only.

#include "client/Ui/UiProxyConstruction.h"
#include "client/Ui/UiProxyExpedition.h"
#include "client/Ui/UiProxyMessages.h"
#include "client/Ui/UiProxyTrekList.h"
#include "client/Ui/UiProxyVideo.h"
#include "client/Ui/UiDialogList.h"
#include "client/Ui/UiMapFocus.h"
#include "client/Ui/UiProxyAutoTrade.h"
#include "client/Ui/UiProxyBuilding.h"
#include "client/Ui/UiProxyCartDepot.h"
#include "client/Ui/UiProxyChurch.h"
#include "client/Ui/UiProxyPub.h"
#include "client/Ui/UiProxyTower.h"
#include "client/Ui/UiProxyTownGate.h"
#include "client/Ui/UiProxyTownhall.h"
#include "client/Ui/UiProxyUniversity.h"
#include "client/Ui/UiProxyChronicle.h"
#include "client/Ui/UiProxyConvoy.h"
#include "client/Ui/UiProxyGame.h"
#include "client/Ui/UiTooltipHost.h"
#include "client/Ui/UiVideoHost.h"
#include "client/Ui/UiProxyGuild.h"
#include "client/Ui/UiProxyLogbook.h"
#include "client/Ui/UiProxyMission.h"
#include "client/Ui/UiProxyNet.h"
#include "client/Ui/UiProxyOffice.h"
#include "client/Ui/UiProxySeaBattle.h"
#include "client/Ui/UiProxyShipyard.h"
#include "client/Ui/UiProxyStatistics.h"
#include "client/Ui/UiProxyTownList.h"
#include "client/Ui/UiProxyTownInfo.h"
#include "client/Ui/UiProxyTrade.h"
#include "client/Ui/UiScreenFlags.h"

namespace Client {

class ClientData;

// The flags the screens share are the set's own (UiScreenFlags).
class UiProxySet : public UiScreenFlags {
public:
    UiProxySet() = default;
    UiProxySet(const UiProxySet&) = delete;
    UiProxySet& operator=(const UiProxySet&) = delete;

    // Every member takes the client, in member order; a second connect changes nothing. True.
    bool connect(ClientData* client);
    bool isConnected() const { return m_connected; }
    // Once a frame with the client time (seconds since the application started).
    void update(float time);
    // Back to the front end: the per-game selections and screens are forgotten.
    void resetSession();
    // Leaving a town: every open building screen is closed through its own proxy.
    void closeAll();
    // The client's shutdown: the per-game reset, then every member's own reset; not connected.
    void reset();

    // The state manager's main menu: the front end's town proxy starts again.
    void resetTownProxy();
    // The parts that show the player's game refresh themselves once it is ready (logged
    // "UiProxySet::refreshForGame").
    void refreshForGame();
    // Makes the game proxy ready for the first game (logged "UiProxySet::prepareGameProxy").
    void prepareGameProxy();
    // Whether an overlay is set (none yet), and its drawing.
    bool hasOverlay() const { return false; }
    void drawOverlay() {}

    UiProxyTownList& townList() { return m_townList; }
    UiProxyGame& game() { return m_game; }
    UiMapFocus& mapFocus() { return m_mapFocus; }
    UiProxyStatistics& statistics() { return m_statistics; }
    UiProxyTrade& trade() { return m_trade; }
    UiProxyConvoy& convoy() { return m_convoy; }
    UiProxyTownInfo& townInfo() { return m_townInfo; }
    const UiProxyTownInfo& townInfo() const { return m_townInfo; }
    UiProxyBuilding& building() { return m_building; }
    UiDialogList& dialogList() { return m_dialogList; }
    UiProxyAutoTrade& autoTrade() { return m_autoTrade; }
    UiProxyConstruction& construction() { return m_construction; }
    UiProxyGuild& guild() { return m_guild; }
    UiProxySeaBattle& seaBattle() { return m_seaBattle; }
    UiProxyShipyard& shipyard() { return m_shipyard; }
    UiProxyTownhall& townhall() { return m_townhall; }
    UiProxyTownGate& townGate() { return m_townGate; }
    UiProxyTower& tower() { return m_tower; }
    UiProxyOffice& office() { return m_office; }
    UiProxyMission& mission() { return m_mission; }
    UiProxyPub& pub() { return m_pub; }
    UiProxyChronicle& chronicle() { return m_chronicle; }
    UiProxyChurch& church() { return m_church; }
    UiProxyMessages& messages() { return m_messages; }
    UiProxyUniversity& university() { return m_university; }
    UiProxyLogbook& logbook() { return m_logbook; }
    UiProxyVideo& video() { return m_video; }
    UiProxyLogbookWindow& logbookWindow() { return m_logbookWindow; }
    UiProxyExpedition& expedition() { return m_expedition; }
    UiProxyNet& net() { return m_net; }
    UiProxyCartDepot& cartDepot() { return m_cartDepot; }
    UiProxyTrekList& trekList() { return m_trekList; }
    UiScreenFlags& screenFlags() { return *this; }

private:
    bool m_connected = false;
    UiProxyTownList m_townList;
    UiProxyGame m_game;
    UiMapFocus m_mapFocus;
    UiProxyStatistics m_statistics;
    UiProxyTrade m_trade;
    UiProxyConvoy m_convoy;
    UiProxyTownInfo m_townInfo;
    UiProxyBuilding m_building;
    UiDialogList m_dialogList;
    UiProxyAutoTrade m_autoTrade;
    UiProxyConstruction m_construction;
    UiProxyGuild m_guild;
    UiProxySeaBattle m_seaBattle;
    UiProxyShipyard m_shipyard;
    UiProxyTownhall m_townhall;
    UiProxyTownGate m_townGate;
    UiProxyTower m_tower;
    UiProxyOffice m_office;
    UiProxyMission m_mission;
    UiProxyPub m_pub;
    UiProxyChronicle m_chronicle;
    UiProxyChurch m_church;
    UiProxyMessages m_messages;
    UiProxyUniversity m_university;
    UiProxyLogbook m_logbook;
    UiProxyVideo m_video;
    UiProxyLogbookWindow m_logbookWindow;
    UiProxyExpedition m_expedition;
    UiProxyNet m_net;
    UiProxyCartDepot m_cartDepot;
    UiProxyTrekList m_trekList;
    UiTooltipHost m_tooltipHost{*this};
    UiVideoHost m_videoHost{m_video};
};

} // namespace Client
