/*
 * Turns loading-screen and dialog changes into pause actions on the client's send queue, and
 * follows saves from request to finished write. Requests are counted by sendSaveGame and used up
 * by takeSaveRequest; a write handed to onSaveWritten is advanced by the update without arguments
 * until it ends. The pauses and the view kind need a client, given by setClient or connect, and do
 * without it by sending nothing or answering with the neutral kind. Most other methods log their
 * call and at most store or return a value.
 */
#include "client/Interim/UiProxyGame.h"

#include "client/Action/Send/ActionGame.h"
#include "client/Action/Send/SendActionQueue.h"
#include "client/ClientData.h"
#include "client/Interim/CallLog.h"
#include "client/Ui/Observation.h"
#include "client/Interim/UiProxyNet.h"
#include "client/Ui/UiProxySet.h"
#include "client/State/StateMgr.h"
#include "client/View/TownView.h"
#include "client/View/ViewMgr.h"
#include "services/integration/Saves/SaveGameRequest_Win32.h"

#include <string>

namespace Client {

namespace {

const char* bit(bool on) { return on ? "1" : "0"; }

} // namespace

// Constructor and destructor are defined here because the header only forward-declares the save
// request that a RefPtr member releases; this file includes its full type.
UiProxyGame::UiProxyGame() = default;
UiProxyGame::~UiProxyGame() = default;

void UiProxyGame::showLoadingScreen(bool open, bool text, bool gameType, bool picture)
{
    Interim::logCall(std::string("UiProxyGame::showLoadingScreen(") + bit(open) + ", " + bit(text) + ", " +
                     bit(gameType) + ", " + bit(picture) + ")");
    if (m_client == nullptr) {
        return;
    }
    // Closing resumes only the pause that opening sent: clearing a reason nobody set changes
    // nothing on the server.
    if (open != m_loadingPause) {
        sendPause(open, ActionGamePause::kLoading);
        // Remembering what was sent keeps repeats quiet: open, open, close gives one pause and one
        // resume.
        m_loadingPause = open;
    }
    ViewMgr* views = m_client->getViewMgr();
    // The cast gives null for a missing town view or one of another type, and the effect is then
    // left alone. Unlike the pause, the effect is set again on repeated calls.
    if (auto* town = views != nullptr ? dynamic_cast<TownView*>(views->townView()) : nullptr) {
        town->setPostEffect(!open);
    }
}

void UiProxyGame::setDialogPause(bool pause)
{
    Interim::logCall(std::string("UiProxyGame::setDialogPause(") + bit(pause) + ")");
    if (m_client == nullptr) {
        return;
    }
    // Only a resume can be held back; a pause is sent even while a video runs.
    if (!pause) {
        UiProxySet* proxies = m_client->getUiProxies();
        if (proxies != nullptr && proxies->video().isVideoRunning()) {
            return; // the video keeps the game paused
        }
    }
    sendPause(pause, ActionGamePause::kDialogOpen);
}

std::int32_t UiProxyGame::currentViewKind() const
{
    ViewMgr* views = m_client != nullptr ? m_client->getViewMgr() : nullptr;
    // A missing client or view manager is treated as kNone and so ends in the default case, giving
    // 0.
    switch (views != nullptr ? views->currentKind() : ViewMgr::kNone) {
    case ViewMgr::kSeaMap:
        return kViewSeaMap;
    case ViewMgr::kTown:
        return kViewTown;
    case ViewMgr::kSeaBattle:
        return kViewSeaBattle;
    default:
        return kViewOther;
    }
}

// Uses m_client unchecked, so callers test it first. Without a queue nothing is sent; without a
// state manager the action carries kNoPlayerSlot.
void UiProxyGame::sendPause(bool pause, std::uint8_t reason)
{
    SendActionQueue* queue = m_client->getSendQueue();
    if (queue == nullptr) {
        return;
    }
    StateMgr* states = m_client->getStateMgr();
    const std::uint8_t slot = states != nullptr ? states->observation().localPlayerSlot() : Observation::kNoPlayerSlot;
    queue->push(new ActionGamePause(pause ? 1u : 0u, reason, slot));
}

void UiProxyGame::showNetworkScreen(bool show)
{
    Interim::logCall(std::string("UiProxyGame::showNetworkScreen(") + bit(show) + ")");
}

void UiProxyGame::sendPauseOnTrade() { Interim::logCall("UiProxyGame::sendPauseOnTrade"); }
void UiProxyGame::endSession()
{
    Interim::logCall("UiProxyGame::endSession");
    m_unansweredSaves = 0;
}

void UiProxyGame::update()
{
    Interim::logCall("UiProxyGame::update");
    // A true result from doWork means the write is still going on, so each call advances it by one
    // step and the code below runs only once it has ended.
    if (!m_writeRequest || m_writeRequest->doWork()) {
        return;
    }
    const std::int32_t result = m_writeRequest->getResult();
    Interim::logCall("UiProxyGame::saveWritten(" + std::to_string(result) + ")");
    // The older saves of the name go only once the new one is in place.
    if (result == Integration::Request::kResultDone && !m_writeAutosave && m_playerSave) {
        Interim::logCall("UiProxyGame::deleteSavesNamed(" + m_playerSave->displayName.toUtf8Buffer() + ")");
    }
    // Letting go of the request makes later updates return early, so each result is logged once,
    // and isWatchingSave turns false.
    m_writeRequest.reset();
}

// Stands also for clearing the proxy set's flag of the running game.
void UiProxyGame::showRemoval(std::uint32_t outcome, UiProxyNet& net)
{
    Interim::logCall("UiProxyGame::showRemoval(" + std::to_string(outcome) + ")");
    net.leaveGame(outcome);
}

void UiProxyGame::setStateFlagA(bool on)
{
    Interim::logCall(std::string("UiProxyGame::setStateFlagA(") + bit(on) + ")");
    m_stateFlagA = on;
}

void UiProxyGame::setStateFlagB(bool on)
{
    Interim::logCall(std::string("UiProxyGame::setStateFlagB(") + bit(on) + ")");
    m_stateFlagB = on;
}

void UiProxyGame::onLocalPlayerLinked() { Interim::logCall("UiProxyGame::onLocalPlayerLinked"); }

// The mode is only logged; the answer is the index last given to setStartTableIndex, 0 at first.
std::int32_t UiProxyGame::indexInStartTable(std::uint8_t mode)
{
    Interim::logCall("UiProxyGame::indexInStartTable(" + std::to_string(mode) + ")");
    return m_startTableIndex;
}

void UiProxyGame::networkGameTitle(Core::WideString& title)
{
    Interim::logCall("UiProxyGame::networkGameTitle");
    title = m_networkGameTitle;
}

void UiProxyGame::sendSaveGame(SendActionQueue& requests, std::uint8_t slot)
{
    Interim::logCall("UiProxyGame::sendSaveGame(" + std::to_string(slot) + ")");
    requests.push(new ActionGameSave(slot, false));
    // One count for each action pushed: after two sends, takeSaveRequest answers true twice and
    // then false.
    ++m_unansweredSaves;
}

bool UiProxyGame::takeSaveRequest()
{
    // Testing for zero first keeps the unsigned counter from wrapping round to 4294967295.
    if (m_unansweredSaves == 0) {
        return false;
    }
    --m_unansweredSaves;
    return true;
}

// Replaces the request watched so far. An empty one leaves update nothing to advance.
void UiProxyGame::onSaveWritten(Core::RefPtr<Integration::SaveGameRequest_Win32> request, bool autosave)
{
    Interim::logCall(std::string("UiProxyGame::onSaveWritten(") + (request ? "request" : "none") + ", " +
                     bit(autosave) + ")");
    m_writeRequest = std::move(request);
    m_writeAutosave = autosave;
}

void UiProxyGame::connect(ClientData* client)
{
    Interim::logCall("UiProxyGame::connect");
    m_client = client;
}

// With the client cleared, later pause calls are still logged but return before sendPause would
// use it.
void UiProxyGame::reset()
{
    Interim::logCall("UiProxyGame::reset");
    m_client = nullptr;
}

} // namespace Client
