/*
 * Moves the client through its main states by a queue and keeps movies, windows and selections in
 * step. requestState checks a wish and may queue a transition state before it; update takes at
 * most one state from the front, leaving the current one and entering the next. Leaving may answer
 * false, which keeps state and queue for another try in the next update. Window requests gather in
 * a list that is worked off after the state step. The select methods change the observation and
 * signal the GUI. Without an owner from init no state is entered.
 */
#include "client/State/StateMgr.h"

#include "client/Action/Receive/RtEventAutosave.h"
#include "client/ClientData.h"
#include "client/GuiSignalDispatcher.h"
#include "client/Ui/Observation.h"
#include "client/Sound/Sound.h"
#include "client/Ui/UiProxySet.h"
#include "client/View/ViewMgr.h"
#include "client/ServerAccess.h"
#include "client/Simulation/Simulation.h"
#include "client/State/WindowTable.h"
#include "client/UserAccount.h"
#include "client/UserOptions.h"
#include "core/Messaging/Message.h"
#include "core/Messaging/MessageQueue.h"
#include "core/Report.h"
#include "platform/window/WindowMessages.h"
#include "services/gui/CGFxPlayer.h"
#include "shared/DbAction/Net/ClientInfo.h"
#include "shared/Sync/RtEventList.h"
#include "shared/Sync/Translation.h"

#include <algorithm>
#include <utility>

namespace Client {

namespace {

// The main menu and the net front end share this movie, so changing between them hands it to the
// new state instead of loading it again.
constexpr const char* kMainMenuMovie = "Ui/GuiMainMenu.swf";
// kSeaMap, kTown and kSeaBattle each open this movie under their own state; leaving one removes it
// before the next opens its own.
constexpr const char* kCameraControlMovie = "Ui/GuiCameraControl.swf";
constexpr const char* kSeaBattleHudMovie = "Ui/GuiHudSeaBattle.swf";

// Network game modes of the network proxy that host a game; the second may go on the Internet.
constexpr std::int32_t kModeLanHost = 1;
constexpr std::int32_t kModeInternetHost = 2;

void postMessage(ClientData* owner, std::uint32_t id)
{
    Core::MessageQueue* queue = owner != nullptr ? owner->getMessageQueue() : nullptr;
    if (queue == nullptr) {
        return;
    }
    const auto message = Core::makeRef<Core::Message>(id);
    queue->post(*message);
}

void sendSignal(ClientData* owner, GuiSignalId id, std::int32_t a = 0, std::int32_t b = -1, std::int32_t c = 0)
{
    if (GuiSignalDispatcher* signals = owner != nullptr ? owner->getGuiSignals() : nullptr) {
        signals->send(id, a, b, c);
    }
}

// The ratio of a damaged value to its maximum; a value without a maximum counts as whole.
float ratio(std::uint32_t value, std::uint32_t maximum)
{
    return maximum != 0 ? static_cast<float>(value) / static_cast<float>(maximum) : 1.0f;
}

} // namespace

StateMgr::StateMgr() : m_observation(std::make_unique<Observation>()) {}

StateMgr::~StateMgr() { m_observation->destroy(); }

NGFxGUI::CGFxPlayer* StateMgr::guiPlayer() const { return m_owner != nullptr ? m_owner->getGuiPlayer() : nullptr; }

void StateMgr::init(ClientData* owner, SendActionQueue* sendQueue)
{
    m_owner = owner;
    m_sendQueue = sendQueue;
    m_observation->setSendQueue(sendQueue);
}

void StateMgr::release()
{
    // Windows and movies go first, because removing them needs the GUI player, which is reached
    // through m_owner. No closed messages are posted here.
    closeWindowsForState(0, true);
    closeAllWindows();
    m_windowRequests.clear();
    m_stateQueue.clear();
    // The client is going: what was observed is let go without telling the server.
    m_observation->reset();
    m_sendQueue = nullptr;
    m_owner = nullptr;
}

// Skips the checks of requestState, so the caller must pass an in-game state. If the queue ends in
// a state of neither mask, the call does nothing.
void StateMgr::queueInGameState(std::uint32_t state)
{
    const std::uint32_t last = effectiveState();
    if (last == state) {
        return;
    }
    if ((last & kFrontEndMask) != 0) {
        pushState(last == kNetFrontEnd ? kInitNetGame : kInitGame);
        pushState(state);
    } else if ((last & kInGameMask) != 0) {
        pushState(state);
    }
}

// The state the client will be in once the queue is worked off. Requests are judged against it, so
// several made in one frame build on each other.
std::uint32_t StateMgr::effectiveState() const
{
    return m_stateQueue.empty() ? m_currentState : m_stateQueue.back();
}

void StateMgr::update()
{
    ServerAccess* server = m_owner != nullptr ? m_owner->getServerAccess() : nullptr;
    // An idle server brings no world, and gameReady would keep answering false, so the set-up is
    // given up.
    if ((m_currentState == kInitGame || m_currentState == kInitNetGame) && server != nullptr &&
        server->getState() == ServerAccess::kStateIdle) {
        requestState(kMainMenu);
        CORE_REPORT(kReportChannel, "Client::StateMgr::update",
                    "Server is idle during MAIN_INIT_GAME/MAIN_INIT_NET_GAME! Returning to main menu");
    }
    switchState();
    // Comes after the state step, so a window asked for there, such as the HUD from gameReady,
    // opens in the same update.
    processWindowRequests();
}

// When leaving answers false, the next update calls leaveCurrentMainState again, so whatever runs
// there before the false answer must bear being repeated.
void StateMgr::switchState()
{
    if (m_owner == nullptr || m_stateQueue.empty()) {
        return;
    }
    const std::uint32_t next = m_stateQueue.front();
    if (!leaveCurrentMainState(next) || !enterNextMainState(next)) {
        return;
    }
    // The first in-game state of a game builds the expedition map over its world.
    if ((next & kInGameMask) != 0 && (m_currentState & kInGameMask) == 0) {
        Simulation* simulation = m_owner->getSimulation();
        UiProxySet* proxies = m_owner->getUiProxies();
        if (simulation != nullptr && simulation->world() != nullptr && proxies != nullptr) {
            proxies->expedition().buildMap();
        }
    }
    // Until here the front of the queue still holds the state being entered and m_currentState the
    // one being left; code called by the two steps sees them that way.
    m_currentState = next;
    m_stateQueue.erase(m_stateQueue.begin());
}

// True tells the caller to push the state itself. A transition state needed before it has then
// been queued already, so the push must follow, as in requestState.
bool StateMgr::checkStateChange(std::uint32_t state)
{
    std::uint32_t from = m_currentState;
    // Judged by the current state, not the queued one: breaking off a transition for the front end
    // drops the queue and goes through kLeaveGame. m_forced lets gameReady pass, or the queue
    // would wait for a world no longer wanted.
    if ((from & kTransitionMask) != 0 && (state & kFrontEndMask) != 0) {
        m_stateQueue.clear();
        m_forced = true;
        m_stateQueue.push_back(kLeaveGame);
        return true;
    }
    from = effectiveState();
    if (state == from) {
        return false;
    }
    // At kNetFrontEnd with an empty queue, asking for an in-game state queues kInitNetGame here,
    // and the caller adds the state.
    if ((from & kFrontEndMask) != 0 && (state & kInGameMask) != 0) {
        m_stateQueue.push_back(from == kNetFrontEnd ? kInitNetGame : kInitGame);
        return true;
    }
    // The way out of a game leads through kLeaveGame, which stops the server and resets the
    // simulation. The town editor cannot be reached from a game.
    if ((from & kInGameMask) != 0 && (state & kFrontEndMask) != 0) {
        if (state == kTownEditor) {
            return false;
        }
        m_stateQueue.push_back(kLeaveGame);
        return true;
    }
    // These changes need no step in between. When the queue ends in a state of neither mask, only
    // kQuit passes here; another state must come through pushState.
    const bool bothInGame = (from & kInGameMask) != 0 && (state & kInGameMask) != 0;
    const bool bothFrontEnd = (from & kFrontEndMask) != 0 && (state & kFrontEndMask) != 0;
    return bothInGame || bothFrontEnd || state == kQuit;
}

bool StateMgr::requestState(std::uint32_t state)
{
    if (!checkStateChange(state)) {
        return false;
    }
    m_stateQueue.push_back(state);
    return true;
}

// Nothing is checked and no transition state is added; the caller must queue those itself, in
// order.
void StateMgr::pushState(std::uint32_t state) { m_stateQueue.push_back(state); }

bool StateMgr::requestWindow(std::uint32_t window, bool open)
{
    if (!canOpenWindow(window, open)) {
        return false;
    }
    m_windowRequests.push_back({window, open});
    return true;
}

void StateMgr::pushWindowRequest(std::uint32_t window, bool open) { m_windowRequests.push_back({window, open}); }

// An opening is judged by the state the queue ends in, so a window can be asked for ahead of its
// state. Closing passes for any known window and later has no effect if it is not open.
bool StateMgr::canOpenWindow(std::uint32_t window, bool open) const
{
    if (window >= kGuiWindowCount) {
        return false;
    }
    if (!open) {
        return true;
    }
    if ((effectiveState() & kGuiWindows[window].allowedStates) == 0) {
        return false;
    }
    // Newest first, so the last pending request for the window decides. An open window with a
    // pending close may be asked for again and is then closed and reopened in one run; a second
    // opening is refused.
    for (auto request = m_windowRequests.rbegin(); request != m_windowRequests.rend(); ++request) {
        if (request->window == window) {
            return !request->open;
        }
    }
    return std::none_of(m_openWindows.begin(), m_openWindows.end(),
                        [window](const OpenWindow& entry) { return entry.window == window; });
}

bool StateMgr::isWindowOpen(std::uint32_t window) const
{
    const bool pending = std::any_of(m_windowRequests.begin(), m_windowRequests.end(),
                                     [window](const WindowRequest& request) {
                                         return request.window == window && request.open;
                                     });
    return pending || std::any_of(m_openWindows.begin(), m_openWindows.end(),
                                  [window](const OpenWindow& entry) { return entry.window == window; });
}

void StateMgr::processWindowRequests()
{
    // By index: a movie that opens or closes may ask for further windows, which wait for the
    // next frame's list only when they come after this one is done.
    for (std::size_t i = 0; i < m_windowRequests.size(); ++i) {
        // A copy, because a request added while a movie is made or removed can move the vector's
        // storage. The size is read anew each round, so such a request is handled in this same
        // run.
        const WindowRequest request = m_windowRequests[i];
        if (request.open) {
            // Unchecked requests may name a window the table does not have.
            NGFxGUI::CGFxPlayer* player = guiPlayer();
            if (request.window >= kGuiWindowCount || player == nullptr) {
                continue;
            }
            const GuiWindow& row = kGuiWindows[request.window];
            if (NGFxGUI::GuiMovieBase* movie =
                    player->createMovie(row.movie, m_owner != nullptr ? m_owner->getUiProxies() : nullptr, row.focus,
                                        row.layer, row.order)) {
                m_openWindows.push_back({movie, request.window});
            }
            continue;
        }
        const auto found = std::find_if(m_openWindows.begin(), m_openWindows.end(),
                                        [&request](const OpenWindow& entry) { return entry.window == request.window; });
        if (found != m_openWindows.end()) {
            closeOpenWindow(static_cast<std::size_t>(found - m_openWindows.begin()), true);
        }
    }
    m_windowRequests.clear();
}

// The last entry fills the gap, so the order changes and other indices may go stale. The entry is
// gone before the player removes the movie, so calls coming back from there no longer find it.
void StateMgr::closeOpenWindow(std::size_t index, bool notify)
{
    NGFxGUI::GuiMovieBase* movie = m_openWindows[index].movie;
    const std::uint32_t window = m_openWindows[index].window;
    if (index + 1 != m_openWindows.size()) {
        m_openWindows[index] = std::move(m_openWindows.back());
    }
    m_openWindows.pop_back();
    if (NGFxGUI::CGFxPlayer* player = guiPlayer(); player != nullptr) {
        player->removeMovie(movie);
    }
    if (notify) {
        // A general message, then one with the window number in the upper 16 bits: window 3 adds
        // 196608 to the base.
        postMessage(m_owner, kWindowClosedMessage);
        postMessage(m_owner, kWindowClosedBase + 65536u * window);
    }
}

void StateMgr::closeWindowsForState(std::uint32_t state, bool all)
{
    std::size_t i = 0;
    while (i < m_openWindows.size()) {
        // The stored number can index the table untested, since processWindowRequests lets in only
        // numbers below kGuiWindowCount.
        if (all || (kGuiWindows[m_openWindows[i].window].allowedStates & state) == 0) {
            // The last entry takes this place and is looked at next.
            closeOpenWindow(i, false);
        } else {
            ++i;
        }
    }
}

// Removes the state movies; the windows in m_openWindows are left to closeWindowsForState. The
// list is emptied first, so calls made during removal find no movies in it.
void StateMgr::closeAllWindows()
{
    std::vector<StateMovie> movies = std::move(m_stateMovies);
    m_stateMovies.clear();
    NGFxGUI::CGFxPlayer* player = guiPlayer();
    for (StateMovie& entry : movies) {
        if (player != nullptr) {
            player->removeMovie(entry.movie);
        }
    }
}

// The state is noted with the movie so that leaving it removes the movie. If none can be made
// nothing is noted, and a front-end state entered later with an empty list tries again.
void StateMgr::openStateMovie(const char* path, std::int32_t layer, std::int32_t order, std::uint32_t state)
{
    NGFxGUI::CGFxPlayer* player = guiPlayer();
    if (player == nullptr) {
        return;
    }
    if (NGFxGUI::GuiMovieBase* movie =
            player->createMovie(path, m_owner != nullptr ? m_owner->getUiProxies() : nullptr, false, layer, order)) {
        m_stateMovies.push_back({movie, state});
    }
}

// Asked in each update while a game is being set up. Until the world and the local player are
// there it answers false and changes nothing, so what follows runs once per game.
bool StateMgr::gameReady()
{
    if (m_forced) {
        return true;
    }
    ServerAccess* server = m_owner->getServerAccess();
    if (server == nullptr || !server->isWorldSynchronised() || !server->isLocalPlayerKnown()) {
        return false;
    }
    UiProxySet* proxies = m_owner->getUiProxies();
    if (proxies != nullptr) {
        proxies->refreshForGame();
        proxies->game().update();
    }
    Database::Trader* player = m_observation->localPlayer();
    // Entering the set-up state cleared the observation, so the home town is set here for a kTown
    // state that may follow.
    m_observation->observeTown(player != nullptr ? player->homeTown.get() : nullptr);
    const UserOptions* options = m_owner->getUserOptions();
    RtEventList* events = m_owner->getRtEvents();
    // A timer of 0 means no autosave. Otherwise the event is due one timer length from now: at
    // time 100 with a timer of 600, at 700.
    if (options != nullptr && events != nullptr && options->current.values.game.autosaveTimer != 0) {
        const float due = events->now() + static_cast<float>(options->current.values.game.autosaveTimer);
        events->insert(Core::RefPtr<RtEventList::Event>::adopt(new RtEventAutosave(due)));
    }
    if (proxies != nullptr) {
        const bool flag = m_observation->localPlayerFlag() == 0;
        proxies->game().setStateFlagA(flag);
        proxies->game().setStateFlagB(flag);
    }
    // Checked against the end of the queue, which already holds the state to come, not against the
    // set-up state still running.
    requestWindow(kWindowHud, true);
    server->connectVoicePeer();
    return true;
}

// Does the work of the state being left, then the common part: closing windows the next state does
// not allow and removing or handing over the state's movies. A false answer returns before that
// part, so the screen stays as it is while waiting.
bool StateMgr::leaveCurrentMainState(std::uint32_t next)
{
    const std::uint32_t state = m_currentState;
    bool keepMovies = false;
    switch (state) {
    case kBoot: requestWindow(kWindowMainOverlay, true); break;
    // On the way into a game the menu stays on screen: its movie is handed to kInitGame and
    // removed when that state is left.
    case kMainMenu: keepMovies = next == kNetFrontEnd || next == kInitGame; break;
    // No kLeaveGame follows the town editor, so it clears the session and the simulation itself.
    case kTownEditor:
        m_observation->clear();
        if (UiProxySet* proxies = m_owner->getUiProxies(); proxies != nullptr) {
            proxies->resetSession();
        }
        if (ViewMgr* views = m_owner->getViewMgr(); views != nullptr) {
            views->setGameViews(false);
            views->enterNoSimView();
        }
        resetSimulation();
        break;
    case kNetFrontEnd: keepMovies = next == kMainMenu || next == kInitNetGame; break;
    case kSeaMap: break;
    case kTown: {
        if (UiProxySet* proxies = m_owner->getUiProxies(); proxies != nullptr) {
            proxies->closeAll();
        }
        // A ship of a convoy lies where the convoy lies; at sea it lies in no town.
        const Database::Ship* ship = m_observation->ship();
        const Database::Town* lying = nullptr;
        if (ship != nullptr) {
            lying = ship->convoy() != nullptr ? ship->convoy()->getTown() : ship->getTown();
        }
        // The ship is let go only if it lies in the town being left; one at sea has no town and
        // stays selected. This needs the observed town, which kSeaMap clears only on entry.
        if (lying != nullptr && lying == m_observation->town()) {
            m_observation->observeShip(nullptr);
            sendSignal(m_owner, GuiSignalId::ShipSelection);
        }
        if (m_observation->secondShip() != nullptr) {
            m_observation->observeSecondShip(nullptr);
            sendSignal(m_owner, GuiSignalId::ShipSelection);
        }
        break;
    }
    // Entering the sea battle closed the HUD; it comes back if the state at the end of the queue
    // allows it.
    case kSeaBattle: requestWindow(kWindowHud, true); break;
    case kInitGame:
    case kInitNetGame:
        if (!gameReady()) {
            return false;
        }
        break;
    // Stopping is asked for again in each update until the server is idle, and only then does the
    // queue move on. Without a server it moves on at once.
    case kLeaveGame: {
        ServerAccess* server = m_owner->getServerAccess();
        if (server != nullptr) {
            server->stopServer();
            if (server->getState() != ServerAccess::kStateIdle) {
                return false;
            }
        }
        if (UiProxySet* proxies = m_owner->getUiProxies(); proxies != nullptr) {
            proxies->net().clearGameLists();
        }
        if (server != nullptr) {
            server->disconnectVoicePeer();
        }
        keepMovies = next == kNetFrontEnd;
        break;
    }
    default:
        CORE_ERROR(kReportChannel, "Client::StateMgr::leaveCurrentMainState", "Unknown client state %d",
                   static_cast<int>(state));
    }

    closeWindowsForState(next, false);
    if (keepMovies) {
        // Only the state tag changes. The front-end states find m_stateMovies not empty on entry
        // and so open no second menu.
        for (StateMovie& entry : m_stateMovies) {
            if (entry.state == state) {
                entry.state = next;
            }
        }
    } else {
        NGFxGUI::CGFxPlayer* player = guiPlayer();
        auto own = std::stable_partition(m_stateMovies.begin(), m_stateMovies.end(),
                                         [state](const StateMovie& entry) { return entry.state != state; });
        for (auto entry = own; entry != m_stateMovies.end(); ++entry) {
            if (player != nullptr) {
                player->removeMovie(entry->movie);
            }
        }
        m_stateMovies.erase(own, m_stateMovies.end());
    }
    return true;
}

// Relies on switchState for a set m_owner; the parts fetched from it may be null. It never answers
// false, so a state once left is followed by the next.
bool StateMgr::enterNextMainState(std::uint32_t next)
{
    ServerAccess* server = m_owner->getServerAccess();
    ViewMgr* views = m_owner->getViewMgr();
    Sound* sound = m_owner->getSound();
    UiProxySet* proxies = m_owner->getUiProxies();
    switch (next) {
    case kBoot: break;
    case kMainMenu:
        if (server != nullptr) {
            server->stopServer();
        }
        m_observation->clear();
        if (views != nullptr) {
            views->setGameViews(false);
            views->enterNoSimView();
        }
        if (proxies != nullptr) {
            proxies->resetTownProxy();
            // Only on the way out of the boot state: the boot video plays over the menu.
            proxies->video().playBootVideo();
        }
        if (m_stateMovies.empty()) {
            openStateMovie(kMainMenuMovie, 3, 0, kMainMenu);
        }
        if (proxies == nullptr || !proxies->video().holdsPause()) {
            if (sound != nullptr) {
                sound->setSoundContext(Sound::kContextMainMenu, 0);
            }
            // The queue still holds this state.
            if (proxies != nullptr && m_stateQueue.size() <= 2) {
                proxies->game().showLoadingScreen(false, false, false, false);
            }
        }
        m_observation->setLocalPlayerSlot(Observation::kNoPlayerSlot);
        break;
    case kTownEditor: break;
    case kNetFrontEnd:
        if (server != nullptr) {
            server->joinServer();
        }
        m_observation->clear();
        if (views != nullptr) {
            views->setGameViews(false);
            views->enterNoSimView();
        }
        if (m_stateMovies.empty()) {
            openStateMovie(kMainMenuMovie, 3, 0, kNetFrontEnd);
        }
        if (proxies != nullptr) {
            proxies->game().showLoadingScreen(false, false, false, false);
        }
        break;
    case kSeaMap:
        if (sound != nullptr) {
            sound->setSoundContext(Sound::kContextSeaMap, 0);
        }
        if (views != nullptr) {
            views->enterSeaMapView();
        }
        // A sea-map focus asked for while another view showed takes effect now.
        if (proxies != nullptr && proxies->mapFocus().isPending()) {
            UiMapFocus& focus = proxies->mapFocus();
            focus.focusSeaMap(focus.pendingX(), focus.pendingZ());
        }
        openStateMovie(kCameraControlMovie, 2, 0, kSeaMap);
        sendSignal(m_owner, GuiSignalId::View);
        m_observation->observeTown(nullptr);
        if (proxies != nullptr && proxies->net().hasPendingVoiceChat()) {
            proxies->net().applyPendingVoiceChat();
        }
        break;
    case kTown: {
        // The town must be observed before this state is entered, as kSeaMap clears it; with none
        // the sound gets index 0.
        const Database::Town* town = m_observation->town();
        if (sound != nullptr) {
            sound->setSoundContext(Sound::kContextTown, town != nullptr ? town->index : 0);
        }
        if (views != nullptr) {
            views->enterTownView();
        }
        openStateMovie(kCameraControlMovie, 2, 0, kTown);
        sendSignal(m_owner, GuiSignalId::View);
        break;
    }
    case kSeaBattle:
        requestWindow(kWindowHud, false);
        if (sound != nullptr) {
            sound->setSoundContext(Sound::kContextSeaBattle, 0);
        }
        if (views != nullptr) {
            views->enterSeaBattleView();
        }
        openStateMovie(kCameraControlMovie, 2, 0, kSeaBattle);
        openStateMovie(kSeaBattleHudMovie, 3, -1, kSeaBattle);
        sendSignal(m_owner, GuiSignalId::View);
        break;
    case kInitGame: {
        m_observation->clear();
        if (views != nullptr) {
            views->setGameViews(true);
            views->enterNoSimView();
        }
        Shared::ClientInfo info;
        if (const UserAccount* account = m_owner->getUserAccount(); account != nullptr) {
            info.name.assign(account->userName());
        }
        std::int32_t type = ServerAccess::kServerLocal;
        const std::int32_t mode = proxies != nullptr ? proxies->net().gameMode() : 0;
        // Other modes stay local. Mode 2 becomes an Internet host only if networkType is not 0;
        // with 0, or without options, it is a LAN host like mode 1.
        if (mode == kModeLanHost || mode == kModeInternetHost) {
            type = ServerAccess::kServerLanHost;
            const UserOptions* options = m_owner->getUserOptions();
            if (mode == kModeInternetHost && options != nullptr && options->current.values.game.networkType != 0) {
                type = ServerAccess::kServerInternetHost;
            }
        }
        if (server != nullptr) {
            server->startServer(type, info);
        }
        if (proxies != nullptr) {
            proxies->game().sendPauseOnTrade();
        }
        break;
    }
    case kInitNetGame:
        m_observation->clear();
        if (views != nullptr) {
            views->setGameViews(true);
            views->enterNoSimView();
        }
        if (proxies != nullptr) {
            proxies->net().joinChosenGame();
        }
        break;
    case kLeaveGame:
        if (proxies != nullptr) {
            proxies->game().endSession();
            proxies->net().registerGame(false);
        }
        if (server != nullptr) {
            server->stopServer();
        }
        requestWindow(kWindowHud, false);
        // The observation and the view let go of the game before resetSimulation drops its world;
        // keep this order, or they could still refer to objects that are gone.
        m_observation->clear();
        if (proxies != nullptr) {
            proxies->resetSession();
        }
        if (views != nullptr) {
            views->enterNoSimView();
        }
        resetSimulation();
        if (Shared::Translation* translation = m_owner->getTranslation(); translation != nullptr) {
            translation->clear();
        }
        // Left set, this would let the next game through gameReady before its world is
        // synchronised.
        m_forced = false;
        break;
    // Only puts the quit message in the thread's queue; the client runs on until its message loop
    // takes it.
    case kQuit: PostQuitMessage(0); break;
    default:
        CORE_ERROR(kReportChannel, "Client::StateMgr::enterNextMainState", "Unknown client state %d",
                   static_cast<int>(next));
    }
    return true;
}

// Leaving a game or the town editor resets the client simulation (its world and sea map go).
void StateMgr::resetSimulation()
{
    if (Simulation* simulation = m_owner != nullptr ? m_owner->getSimulation() : nullptr) {
        simulation->reset();
    }
}

// Convoy, trek and map town exclude one another; choosing none clears the convoy alone.
// observeConvoy is called even for the same convoy, but the signal goes out only on a change and
// after the others are dropped, so listeners find the final selection.
void StateMgr::selectConvoy(Database::Convoy* convoy)
{
    const Database::Convoy* previous = m_observation->convoy();
    m_observation->observeConvoy(convoy);
    if (convoy == previous) {
        return;
    }
    if (convoy != nullptr) {
        if (m_observation->trek() != nullptr) {
            m_observation->observeTrek(nullptr);
        }
        m_observation->setMapTown(nullptr);
    }
    sendSignal(m_owner, GuiSignalId::Selection);
}

// Sets the map town, not the observed town that setCurrentTown changes. A town also drops the
// ship, whereas selecting a convoy leaves it.
void StateMgr::selectTown(Database::Town* town)
{
    const Database::Town* previous = m_observation->mapTown();
    if (town != nullptr) {
        if (m_observation->trek() != nullptr) {
            m_observation->observeTrek(nullptr);
        }
        if (m_observation->convoy() != nullptr) {
            m_observation->observeConvoy(nullptr);
        }
        if (m_observation->ship() != nullptr) {
            m_observation->observeShip(nullptr);
        }
    }
    m_observation->setMapTown(town);
    if (town != previous) {
        sendSignal(m_owner, GuiSignalId::Selection);
    }
}

// Only the map town gives way to a ship; a convoy or trek stays selected.
void StateMgr::selectShip(Database::Ship* ship)
{
    const Database::Ship* previous = m_observation->ship();
    m_observation->observeShip(ship);
    if (ship != previous) {
        sendSignal(m_owner, GuiSignalId::ShipSelection);
    }
    if (ship != nullptr && m_observation->mapTown() != nullptr) {
        m_observation->setMapTown(nullptr);
        sendSignal(m_owner, GuiSignalId::Selection);
    }
}

void StateMgr::selectSecondShip(Database::Ship* ship)
{
    if (ship == m_observation->secondShip()) {
        return;
    }
    m_observation->observeSecondShip(ship);
    sendSignal(m_owner, GuiSignalId::ShipSelection);
}

void StateMgr::selectTrek(Database::Trek* trek)
{
    if (trek == m_observation->trek()) {
        return;
    }
    m_observation->observeTrek(trek);
    if (trek != nullptr) {
        if (m_observation->convoy() != nullptr) {
            m_observation->observeConvoy(nullptr);
        }
        m_observation->setMapTown(nullptr);
    }
    sendSignal(m_owner, GuiSignalId::Selection);
}

void StateMgr::selectSecondConvoy(Database::Convoy* convoy)
{
    if (convoy == m_observation->secondConvoy()) {
        return;
    }
    m_observation->observeSecondConvoy(convoy);
    sendSignal(m_owner, GuiSignalId::Selection);
}

// The selection signal and both messages go out for none as well, the reload signals only for a
// ship. Reselecting the same ship sends nothing.
void StateMgr::selectBattleShip(Database::SeaBattleShip* ship)
{
    if (ship == m_observation->seaBattleShip()) {
        return;
    }
    m_observation->observeSeaBattleShip(ship);
    sendSignal(m_owner, GuiSignalId::BattleShipSelection);
    postMessage(m_owner, kBattleShipSelectedMessageA);
    postMessage(m_owner, kBattleShipSelectedMessageB);
    if (ship == nullptr) {
        return;
    }
    std::int32_t id = -1;
    if (Shared::Translation* translation = m_owner != nullptr ? m_owner->getTranslation() : nullptr;
        translation != nullptr) {
        // An id of 0 means none, and the signals then carry -1.
        if (const std::uint32_t mapped = translation->idOf(*ship); mapped != 0) {
            id = static_cast<std::int32_t>(mapped);
        }
    }
    const Database::Ship* hull = ship->ship();
    // Sent only for a damaged hull: 80 of 100 hit points give 0.8, while 100 of 100 or a maximum
    // of 0 gives 1 and no signal.
    if (hull != nullptr && ratio(hull->hitPoints(), hull->maximumHitPoints()) < 1.0f) {
        sendSignal(m_owner, GuiSignalId::BattleShip, BattleShipSignal::kLeftReloads, id);
    }
    if (ratio(ship->typeFigure(), ship->typeFigureMax()) < 1.0f) {
        sendSignal(m_owner, GuiSignalId::BattleShip, BattleShipSignal::kRightReloads, id);
    }
}

// Works only while kTown is the current state; on the way in from another state m_currentState is
// not kTown yet, so a call then does nothing. The town is observed before the view is entered
// again.
void StateMgr::setCurrentTown(Database::Town* town)
{
    if (m_currentState != kTown || town == m_observation->town()) {
        return;
    }
    m_observation->observeTown(town);
    if (m_owner == nullptr) {
        return;
    }
    if (Sound* sound = m_owner->getSound(); sound != nullptr) {
        sound->setSoundContext(Sound::kContextTown, town != nullptr ? town->index : 0);
    }
    // The town view is left and entered anew for the other town.
    if (ViewMgr* views = m_owner->getViewMgr(); views != nullptr) {
        views->enterTownView();
    }
    sendSignal(m_owner, GuiSignalId::View);
}

} // namespace Client
