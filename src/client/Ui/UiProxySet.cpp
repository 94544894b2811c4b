/*
 * Passes the life of the client on to the UI proxies: connecting, the frame update, the end of a
 * game session, closing of town screens and shutdown. The proxies do the work themselves; here lie
 * the order of the calls and the choice of who is called. m_connected guards connect against a
 * second run and is cleared by reset, after which the set can be connected again. resetSession
 * keeps the connections, while reset runs it first and then takes the client away from the
 * members.
 */
#include "client/Ui/UiProxySet.h"

#include "client/ClientData.h"
#include "client/Interim/CallLog.h"
#include "client/State/StateMgr.h"
#include "client/Ui/Observation.h"

namespace Client {

bool UiProxySet::connect(ClientData* client)
{
    if (m_connected) {
        return true;
    }
    // The members that only keep the client (and clear their own state) first...
    m_townList.setClient(client);
    m_mapFocus.setClient(client);
    m_statistics.setClient(client);
    m_convoy.setClient(client);
    m_townInfo.setClient(client);
    m_dialogList.setClient(client);
    m_construction.setClient(client);
    m_seaBattle.connect(client);
    m_shipyard.setClient(client);
    m_townhall.setClient(client);
    m_townGate.setClient(client);
    m_tower.setClient(client);
    m_office.setClient(client);
    m_mission.setClient(client);
    m_pub.setClient(client);
    m_chronicle.setClient(client);
    m_church.setClient(client);
    m_university.setClient(client);
    m_logbook.setClient(client);
    m_logbookWindow.setClient(client);
    m_expedition.setClient(client);
    m_cartDepot.setClient(client);
    m_trekList.setClient(client);
    m_tooltipHost.setClient(client);
    m_videoHost.setClient(client);
    // ...then those that connect themselves and subscribe their message handlers.
    m_game.connect(client);
    m_trade.connect(client);
    m_building.connect(client);
    m_autoTrade.connect(client);
    m_guild.connect(client);
    m_messages.connect(client);
    m_video.connect(client);
    m_net.connect(client);
    // Set once all members have the client. None of the calls above has a result that is looked
    // at, so connect returns true on every path.
    m_connected = true;
    return true;
}

void UiProxySet::update(float time)
{
    m_game.update(time);
    m_convoy.update(time);
    m_autoTrade.update(time);
    m_seaBattle.updateSectors();
    m_messages.update(time);
    m_church.update(time);
    m_logbook.update();
    m_construction.update(time);
    m_shipyard.update();
    m_expedition.update();
    m_guild.update(time);
    m_net.update(time);
    m_townInfo.setTime(time);
}

void UiProxySet::resetSession()
{
    m_townList.resetGame();
    // The building proxy's client is dereferenced without a null test, so the connection has to be
    // checked first. This also lets resetSession run on a set that was never connected.
    if (m_building.isConnected()) {
        StateMgr* states = m_building.client()->getStateMgr();
        if (states != nullptr) {
            // The observed building is cleared in the state manager, then the proxy's window is
            // set to none directly, without the close call that closeAll uses.
            states->observation().observeBuilding(nullptr);
        }
    }
    m_building.setOpenWindow(UiProxyBuilding::kNoWindow);
    m_townInfo.resetGame();
    m_trade.reset();
    m_video.clearAll();
    m_expedition.releaseMap();
    m_mission.resetForState();
}

// Asks each window whether it is open before closing it, so a call with nothing open does next to
// nothing. The chronicle is the exception and is told to close either way.
void UiProxySet::closeAll()
{
    if (m_guild.isOpen()) {
        m_guild.close(false);
    }
    if (m_construction.isOpen()) {
        m_construction.setOpen(false);
    }
    if (m_university.isOpen()) {
        m_university.close(false);
    }
    if (m_shipyard.isOpen()) {
        m_shipyard.close(false);
    }
    if (m_townhall.isOpen()) {
        m_townhall.close(false);
    }
    if (m_townGate.isOpen()) {
        m_townGate.close(false);
    }
    // For the tower a building that is set stands for an open window.
    if (m_tower.building() != nullptr) {
        m_tower.close(false);
    }
    if (m_office.isOpen()) {
        m_office.setOpen(false);
    }
    if (m_church.isOpen()) {
        m_church.close(false);
    }
    if (m_pub.isOpen()) {
        m_pub.close(false);
    }
    if (m_cartDepot.isOpen()) {
        m_cartDepot.close(false);
    }
    if (m_building.openWindow() != UiProxyBuilding::kNoWindow) {
        m_building.close(false);
    }
    if (m_autoTrade.isWindowOpen()) {
        m_autoTrade.close(false);
    }
    if (m_trade.isOpen()) {
        m_trade.close();
    }
    m_chronicle.setOpen(false);
    if (m_logbookWindow.isOpen()) {
        m_logbookWindow.setOpen(false, UiProxyLogbookWindow::kPlainPage);
    }
}

void UiProxySet::reset()
{
    // Has to come first: it reaches the state manager through the building proxy's client, which
    // m_building.reset() below takes away.
    resetSession();
    // These two hosts were built on the set itself and on m_video, so they let go of the client
    // before the members they refer to are reset.
    m_tooltipHost.setClient(nullptr);
    m_videoHost.setClient(nullptr);
    m_townList.reset();
    m_game.reset();
    m_mapFocus.setClient(nullptr);
    m_statistics.setClient(nullptr);
    m_trade.reset();
    m_convoy.reset();
    m_townInfo.reset();
    m_building.reset();
    m_dialogList.clear();
    m_autoTrade.reset();
    m_construction.reset();
    m_guild.setClient(nullptr);
    m_seaBattle.connect(nullptr);
    m_shipyard.reset();
    m_townhall.setClient(nullptr);
    m_townGate.setClient(nullptr);
    m_tower.setClient(nullptr);
    m_office.setClient(nullptr);
    m_mission.reset();
    m_pub.setClient(nullptr);
    m_chronicle.setClient(nullptr);
    m_church.setClient(nullptr);
    m_messages.setClient(nullptr);
    m_university.setClient(nullptr);
    m_logbook.setClient(nullptr);
    m_video.reset();
    m_logbookWindow.setClient(nullptr);
    m_expedition.setClient(nullptr);
    m_net.reset();
    m_cartDepot.reset();
    m_trekList.reset();
    // Cleared last; from here on connect does its full work again.
    m_connected = false;
}

void UiProxySet::resetTownProxy() { m_townList.resetGame(); }

void UiProxySet::refreshForGame() { Interim::logCall("UiProxySet::refreshForGame"); }

void UiProxySet::prepareGameProxy() { Interim::logCall("UiProxySet::prepareGameProxy"); }

} // namespace Client
