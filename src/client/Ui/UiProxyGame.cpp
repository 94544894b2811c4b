/*
 * Turns what the front end and the HUD ask for into state and window requests to the state manager
 * and into actions pushed onto the send queue; partners are looked up through m_client on each
 * call, and a missing one ends that step quietly. A new game runs from startNewGame, by way of the
 * campaign's intro if it can show, to startGame, then beginGame sends the start or loads the
 * chosen save, and onGameShown takes the loading screen away. onGameLeft undoes the shown state.
 * connect must come first, update runs per frame, and reset drops the client again.
 */
#include "client/Ui/UiProxyGame.h"

#include "client/Action/Send/ActionGame.h"
#include "client/Action/Send/ActionPlayer.h"
#include "client/Action/Send/ActionRequest.h"
#include "client/Action/Send/SendActionQueue.h"
#include "client/ClientData.h"
#include "client/ControlDescriptions.h"
#include "client/ServerAccess.h"
#include "client/GuiSignalDispatcher.h"
#include "client/ServerAccess.h"
#include "client/Simulation/Simulation.h"
#include "client/Sound/Music.h"
#include "client/Sound/Sound.h"
#include "client/State/StateMgr.h"
#include "client/Ui/Observation.h"
#include "client/Ui/UiProxySet.h"
#include "client/UserOptions.h"
#include "client/View/TownView.h"
#include "client/View/ViewMgr.h"
#include "database/Traders/Trader.h"
#include "database/World/World.h"
#include "services/gui/GuiHost.h"
#include "services/gui/InputHandler.h"
#include "services/integration/Saves/ListGamesRequest_Win32.h"
#include "services/integration/Saves/LoadGameRequest_Win32.h"
#include "services/integration/Saves/SaveGameRequest_Win32.h"
#include "services/integration/Voice/Voice_Win32.h"
#include "shared/Request/PlayerRequests.h"

#include <algorithm>

namespace Client {

// Defaulted here rather than in the header, which only declares the save request classes its
// RefPtr members point to; this file includes their definitions.
UiProxyGame::UiProxyGame() = default;
UiProxyGame::~UiProxyGame() = default;

namespace {

// Null without a client or its options. The callers then act as if the option they read were off:
// no trade pause, no voice chat, no push-to-talk.
const OptionValues::Game* gameOptions(ClientData* client)
{
    const UserOptions* options = client != nullptr ? client->getUserOptions() : nullptr;
    return options != nullptr ? &options->current.values.game : nullptr;
}

// The music's fade over two seconds, while the sound front end is on.
constexpr float kMusicFadeSeconds = 2.0f;
// The game mode that plays the intro first.
constexpr std::uint32_t kCampaignGameMode = 1;

// Null also while the sound front end is switched off, so callers test the pointer and skip the
// fade.
Music* activeMusic(ClientData* client)
{
    Sound* sound = client != nullptr ? client->getSound() : nullptr;
    return sound != nullptr && sound->isOn() ? sound->getMusic() : nullptr;
}

// Hands the start to the campaign's intro, whose end starts the game (or which starts it at once
// when it has no video), and fades the music out while the intro plays; false, with nothing
// played, when the intro's window would be refused or the client is not in the front end.
bool playCampaignIntro(ClientData* client)
{
    UiProxySet* proxies = client != nullptr ? client->getUiProxies() : nullptr;
    StateMgr* states = client != nullptr ? client->getStateMgr() : nullptr;
    // Asked before playIntro, so a refusal leaves nothing begun and the caller can still start the
    // game itself.
    if (proxies == nullptr || states == nullptr || !states->canOpenWindow(UiProxyGame::kCreditsWindow, true)) {
        return false;
    }
    UiProxyVideo& video = proxies->video();
    if (!video.playIntro()) {
        return false;
    }
    // playIntro can succeed without queuing an intro, and then the game has already been started
    // and startGame has faded the music in. Fading out in that case would silence the running
    // game, so the entries are searched for an intro first.
    const auto& entries = video.entries();
    const bool queued = std::any_of(entries.begin(), entries.end(),
                                    [](const UiVideoEntry& entry) { return entry.kind == UiProxyVideo::kIntro; });
    if (queued) {
        if (Music* music = activeMusic(client)) {
            music->fadeOut(kMusicFadeSeconds);
        }
    }
    return true;
}

} // namespace

// Puts the proxy into its starting state: default new-game settings and profile, no chosen saves,
// an idle relist timer. A null client is accepted too, with the message connections left out, and
// the result is true either way.
bool UiProxyGame::connect(ClientData* client)
{
    m_client = client;
    buildDisplayModes();
    m_newGameSettings = Shared::NewGameSettings{};
    m_newGameSettings.gameMode = 1;
    m_profile = Shared::PlayerProfile{};
    m_profile.choices[Shared::PlayerCreateRequest::kHomeTownChoice] = kStartHomeTown;
    m_profile.choices[Shared::PlayerCreateRequest::kEmblemChoice] = kStartEmblem;
    buildHomeTownChoices();
    // A key left from an earlier session would make beginGame load that save instead of starting a
    // new game.
    m_entryToLoad.reset();
    m_entryToDelete.reset();
    m_relistTimer = 0.0f;
    // Both messages end in the options code: reloaded options and newly loaded control
    // descriptions each have their own handler. reset clears the two handles.
    if (Core::MessageQueue* queue = client != nullptr ? client->getMessageQueue() : nullptr) {
        m_optionsReloadedHandle = queue->connect(UserOptions::kOptionsChangedId, this, &UiProxyGame::optionsReloaded);
        m_controlsLoadedHandle = queue->connect(ControlDescriptions::kLoadedId, this, &UiProxyGame::controlsLoaded);
    }
    applyKeyBindings();
    // m_voiceMuted starts out true, so on the first connect the microphone is muted whatever the
    // voice chat option says; onGameShown lifts that.
    applyVoiceState();
    m_gameShown = false;
    loadMenuBackground();
    return true;
}

void UiProxyGame::optionsReloaded(const Core::Message&) { onOptionsReloaded(); }
void UiProxyGame::controlsLoaded(const Core::Message&) { onControlsLoaded(); }

// Lets go of the pictures, the client and the running platform requests. Settings, profile and
// chosen save keys keep their values here, since connect sets them anew.
void UiProxyGame::reset()
{
    m_logoTexture.reset();
    // The pictures go before the device does.
    m_backgroundTexture.reset();
    loadingCapture.reset();
    m_loadingTarget.reset();
    m_client = nullptr;
    m_pendingRequests.clear();
    m_saveList.reset();
    m_listRequest.reset();
    m_loadRequest.reset();
    m_writeRequest.reset();
    m_optionsReloadedHandle = {};
    m_controlsLoadedHandle = {};
    m_voiceTalking = false;
}

// Without a state manager the result is kNoPlayerSlot, which the senders below pass on in their
// actions unchanged.
std::uint8_t UiProxyGame::playerSlot() const
{
    StateMgr* states = m_client != nullptr ? m_client->getStateMgr() : nullptr;
    return states != nullptr ? states->observation().localPlayerSlot() : Observation::kNoPlayerSlot;
}

void UiProxyGame::signal(std::uint32_t id, std::int32_t a, std::int32_t b, std::int32_t c)
{
    if (GuiSignalDispatcher* signals = m_client != nullptr ? m_client->getGuiSignals() : nullptr) {
        signals->send(static_cast<GuiSignalId>(id), a, b, c);
    }
}

// The per-frame work in a fixed order: the date, the voice state, the platform requests, the
// delayed relisting of saves and last a key captured for an assignment. Each part tests for its
// own partner, so the front end, which has no world, still gets the later parts.
void UiProxyGame::update(float time)
{
    m_frameTime = time;
    Simulation* simulation = m_client != nullptr ? m_client->getSimulation() : nullptr;
    const Database::World* world = simulation != nullptr ? simulation->world() : nullptr;
    if (world != nullptr) {
        // Whole days by integer division: with N steps to a day, steps 0 to N-1 give day 0 and
        // step N gives day 1.
        const auto day = static_cast<std::int32_t>(world->worldTime() / Database::GameDate::kStepsPerDay);
        // Tests for a different day, not a later one, so a loaded game with an earlier date also
        // refreshes the HUD. m_lastDay begins at -1, which makes the first world seen count as a
        // change.
        if (day != m_lastDay) {
            m_gameDate.fromStep(world->worldTime());
            m_lastDay = day;
            signal(static_cast<std::uint32_t>(GuiSignalId::NewDay));
            signal(static_cast<std::uint32_t>(GuiSignalId::Mission));
        }
    }
    if (Integration::Voice_Win32* voice = m_client != nullptr ? m_client->getVoice() : nullptr) {
        const bool talking = voice->hasActiveChannel();
        // Only a change is sent, not the state of every frame.
        if (talking != m_voiceTalking) {
            if (SendActionQueue* queue = m_client->getSendQueue()) {
                queue->push(new ActionPlayerVoice(playerSlot(), talking ? 1u : 0u));
            }
            m_voiceTalking = talking;
        }
    }
    // Runs before the relist test below, so a request that finishes in this frame no longer holds
    // the timer back.
    processPendingRequests();
    // The timer counts up from a negative value to 0 and rests at 0 or above; it stands still
    // while requests are pending or the load-and-save screen is closed. From kRelistDelayMs, -200,
    // with frames of 0.016 s, it gains 16 a frame, stands at -8 after twelve and at 8 after the
    // thirteenth, which asks for the list once.
    if (m_pendingRequests.empty() && m_loadSaveOpen && m_relistTimer < 0.0f) {
        // The timer runs in milliseconds of the client time.
        constexpr float kMsPerSecond = 1000.0f;
        // A client time that jumps back adds nothing instead of lengthening the wait.
        m_relistTimer += std::max(time - m_relistTime, 0.0f) * kMsPerSecond;
        if (m_relistTimer >= 0.0f) {
            requestSaveList();
        }
    }
    // Stored in every frame, also while the timer rests, so that the first step of a new wait
    // covers one frame and not the whole idle time.
    m_relistTime = time;
    GuiHost* host = m_client != nullptr ? m_client->getGuiHost() : nullptr;
    NGFxGUI::InputHandler* input = host != nullptr ? host->inputHandler() : nullptr;
    // The capture is polled: a key counts only while some control is being assigned, and
    // bindCapturedKey then ends the capture.
    if (m_bindingControl != ControlBinding::kNoControl && input != nullptr &&
        input->capturedKey() != NGFxGUI::InputHandler::kNoKey) {
        bindCapturedKey(input->capturedKey());
    }
}

void UiProxyGame::queueGameState(std::uint32_t state)
{
    if (StateMgr* states = m_client != nullptr ? m_client->getStateMgr() : nullptr) {
        states->queueInGameState(state);
    }
}

// Common end of the ways into a game that this client prepares itself. The settings are handed to
// the state manager before the town state is queued, so they are in place when that state is
// entered.
void UiProxyGame::startGame()
{
    // A load request still running owns the start; a second one is ignored until it is done.
    if (isLoading()) {
        return;
    }
    if (StateMgr* states = m_client != nullptr ? m_client->getStateMgr() : nullptr) {
        constexpr std::uint32_t kLastFrontEndState = 30;
        // Above the front-end states a game is already under way, and its settings are left alone.
        // The profile goes along only from a state within the front-end mask.
        if (states->currentState() <= kLastFrontEndState) {
            states->newGame().settings = m_newGameSettings;
            if ((states->currentState() & StateMgr::kFrontEndMask) != 0) {
                states->newGame().profile = m_profile;
            }
        }
    }
    queueGameState(StateMgr::kTown);
    // The counterpart of the fade-out in playCampaignIntro, so it is tied to the campaign's game
    // mode.
    if (Music* music = m_newGameSettings.gameMode == 1 ? activeMusic(m_client) : nullptr) {
        music->fadeIn(kMusicFadeSeconds);
    }
    setStateFlagA(true);
    setStateFlagB(true);
    // Opening the loading window also pauses the game for the loading reason; onGameShown closes
    // it and sends the continue.
    showLoadingScreen(true, true, true, false);
}

// Starts a new game from the chosen settings. The chosen saves are forgotten first, because
// beginGame prefers a valid m_entryToLoad to a new game.
void UiProxyGame::startNewGame()
{
    m_entryToLoad.reset();
    m_entryToDelete.reset();
    showNewGame(false);
    ServerAccess* game = m_client != nullptr ? m_client->getServerAccess() : nullptr;
    if (game != nullptr && game->getState() == ServerAccess::kStateHosting) {
        makeNetworkSaveName();
    }
    // The campaign plays its intro first, whose end starts the game; the game starts at once
    // when the intro cannot show (no intro, or its window refused), so that it never waits on it.
    if (m_newGameSettings.gameMode == kCampaignGameMode && playCampaignIntro(m_client)) {
        return;
    }
    startGame();
}

// Joins instead of preparing a game: no settings or profile are handed over, and the loading
// screen shows its text without the info.
void UiProxyGame::startNetworkGame()
{
    UiProxySet* proxies = m_client != nullptr ? m_client->getUiProxies() : nullptr;
    StateMgr* states = m_client != nullptr ? m_client->getStateMgr() : nullptr;
    if (proxies == nullptr || states == nullptr || isLoading()) {
        return;
    }
    const UiProxyNet& net = proxies->net();
    // The chosen id may match no listed game; the search ends the call then, before any state,
    // music or window is touched.
    bool found = false;
    for (const UiProxyNet::FoundGame& entry : net.games()) {
        found = found || entry.id == net.chosenGame();
    }
    if (!found) {
        return;
    }
    states->requestState(StateMgr::kTown);
    if (Music* music = activeMusic(m_client)) {
        music->fadeIn(kMusicFadeSeconds);
    }
    setStateFlagA(true);
    setStateFlagB(true);
    showLoadingScreen(true, true, false, false);
    makeNetworkSaveName();
}

// Decides between load and new game. A chosen key that the shown list no longer holds is not
// valid, and the new game is started in its place.
void UiProxyGame::beginGame()
{
    if (m_entryToLoad && isValidEntry(*m_entryToLoad)) {
        finishLoad();
        return;
    }
    SendActionQueue* queue = m_client != nullptr ? m_client->getSendQueue() : nullptr;
    if (queue == nullptr) {
        return;
    }
    // The new action is passed to the queue, and nothing here keeps or deletes it; the other
    // senders work the same way.
    queue->push(new ActionStartGame(m_newGameSettings));
    const OptionValues::Game* options = gameOptions(m_client);
    // Sent after the start, and as off when there are no options.
    queue->push(new ActionGamePauseOnTrade(0, options != nullptr && options->pauseTrade));
}

// Opens or closes the loading window together with what depends on it: the town's post effect, the
// captured frame and the loading pause. A refused window request changes none of these, so pause
// and window stay in step.
void UiProxyGame::showLoadingScreen(bool show, bool text, bool info, bool capture)
{
    StateMgr* states = m_client != nullptr ? m_client->getStateMgr() : nullptr;
    if (states == nullptr) {
        return;
    }
    // Closing a window that is not open must not send a continue, as onGameShown calls this each
    // time.
    if (!show && !states->isWindowOpen(kLoadingWindow)) {
        return;
    }
    if (!states->canOpenWindow(kLoadingWindow, show)) {
        return;
    }
    states->pushWindowRequest(kLoadingWindow, show);
    ViewMgr* views = m_client->getViewMgr();
    // The post effect is off while the window shows and back on when it closes; a town view that
    // is absent or of another type is skipped.
    if (auto* town = views != nullptr ? dynamic_cast<TownView*>(views->townView()) : nullptr) {
        town->setPostEffect(!show);
    }
    m_useCapture = capture;
    // The frame is captured only on opening. onGameShown passes capture as true while closing,
    // which just sets m_useCapture back.
    if (show && capture) {
        captureLastFrame();
    }
    if (show) {
        sendPause(true, ActionGamePause::kLoading);
    } else {
        UiProxySet* proxies = m_client->getUiProxies();
        // A video that holds the pause keeps the game stopped, so the loading screen must not let
        // it continue underneath.
        if (proxies == nullptr || !proxies->video().holdsPause()) {
            sendPause(false, ActionGamePause::kLoading);
        }
    }
    m_loadingShowsText = text;
    m_loadingShowsInfo = info;
}

void UiProxyGame::showIngameMenu(bool open)
{
    StateMgr* states = m_client != nullptr ? m_client->getStateMgr() : nullptr;
    // A refusal returns before the pause is sent; otherwise the game could stand still without a
    // menu to end it.
    if (states == nullptr || !states->canOpenWindow(kIngameMenuWindow, open)) {
        return;
    }
    states->pushWindowRequest(kIngameMenuWindow, open);
    sendMenuPause(open);
}

// Moves the state first and then asks for the window. Closing without goBack leaves the state as
// it is.
void UiProxyGame::showNetworkScreen(bool open, bool goBack)
{
    StateMgr* states = m_client != nullptr ? m_client->getStateMgr() : nullptr;
    if (states == nullptr) {
        return;
    }
    if (open) {
        // In the middle of a transition the queued states are dropped and the change is forced, so
        // the client leaves the game and goes to the network front end rather than to the old
        // target.
        if ((states->currentState() & StateMgr::kTransitionMask) != 0) {
            states->clearStateQueue();
            states->setForced(true);
            states->pushState(StateMgr::kLeaveGame);
            states->pushState(StateMgr::kNetFrontEnd);
        } else {
            // Outside a transition the path depends on the effective state: in a game, leave it
            // first; in another front-end state, go straight there; already in the network front
            // end, push nothing.
            const std::uint32_t last = states->effectiveState();
            if (last != StateMgr::kNetFrontEnd) {
                if ((last & StateMgr::kInGameMask) != 0) {
                    states->pushState(StateMgr::kLeaveGame);
                    states->pushState(StateMgr::kNetFrontEnd);
                } else if ((last & StateMgr::kFrontEndMask) != 0) {
                    states->pushState(StateMgr::kNetFrontEnd);
                }
            }
        }
    } else if (goBack) {
        states->requestState(StateMgr::kMainMenu);
    }
    // Asked for whichever state path was taken, even when no state was pushed.
    if (states->canOpenWindow(kNetworkWindow, open)) {
        states->pushWindowRequest(kNetworkWindow, open);
    }
}

void UiProxyGame::closeCreditsWindow()
{
    StateMgr* states = m_client != nullptr ? m_client->getStateMgr() : nullptr;
    if (states != nullptr && states->canOpenWindow(kCreditsWindow, false)) {
        states->pushWindowRequest(kCreditsWindow, false);
    }
    // The main menu's sound context is set even when the window request was refused.
    if (Sound* sound = m_client != nullptr ? m_client->getSound() : nullptr) {
        sound->setSoundContext(Sound::kContextMainMenu, 0);
    }
}

// Each caller uses one reason for both pause and continue, so a continue names the pause it
// belongs to. Without a send queue nothing is sent.
void UiProxyGame::sendPause(bool pause, std::uint8_t reason)
{
    SendActionQueue* queue = m_client != nullptr ? m_client->getSendQueue() : nullptr;
    if (queue == nullptr) {
        return;
    }
    queue->push(new ActionGamePause(pause ? 1u : 0u, reason, playerSlot()));
}

void UiProxyGame::setDialogPause(bool pause)
{
    // Only a continue can be held back; a pause goes out whether or not a video holds one too.
    if (!pause) {
        UiProxySet* proxies = m_client != nullptr ? m_client->getUiProxies() : nullptr;
        if (proxies != nullptr && proxies->video().holdsPause()) {
            return; // the video keeps the game paused
        }
    }
    sendPause(pause, ActionGamePause::kDialogOpen);
}

void UiProxyGame::sendMenuPause(bool pause) { sendPause(pause, ActionGamePause::kMenuOpen); }

void UiProxyGame::setTradePause(bool pause)
{
    const OptionValues::Game* options = gameOptions(m_client);
    if (options != nullptr && options->pauseTrade) {
        sendPause(pause, ActionGamePause::kMarketTrade);
    }
}

void UiProxyGame::sendGameSpeed(bool flag)
{
    if (SendActionQueue* queue = m_client != nullptr ? m_client->getSendQueue() : nullptr) {
        queue->push(new ActionGameSpeed(playerSlot(), flag ? ActionGameSpeed::kRaise : ActionGameSpeed::kLower));
    }
}

void UiProxyGame::sendFastForward(bool flag)
{
    if (SendActionQueue* queue = m_client != nullptr ? m_client->getSendQueue() : nullptr) {
        queue->push(new ActionGameSpeed(playerSlot(), flag ? ActionGameSpeed::kAskAccelerated
                                                           : ActionGameSpeed::kWithdrawAccelerated));
    }
}

// Only opens the question and quits nothing by itself. The two functions below do the same with
// their own dialog kinds.
void UiProxyGame::askQuitGame()
{
    if (UiProxySet* proxies = m_client != nullptr ? m_client->getUiProxies() : nullptr) {
        proxies->building().openDialog(proxies->dialogList(), kQuitGameDialog);
    }
}

void UiProxyGame::askBackToWindows()
{
    if (UiProxySet* proxies = m_client != nullptr ? m_client->getUiProxies() : nullptr) {
        proxies->building().openDialog(proxies->dialogList(), kBackToWindowsDialog);
    }
}

void UiProxyGame::askBackToMainMenu()
{
    if (UiProxySet* proxies = m_client != nullptr ? m_client->getUiProxies() : nullptr) {
        proxies->building().openDialog(proxies->dialogList(), kBackToMainMenuDialog);
    }
}

void UiProxyGame::quitApplication()
{
    StateMgr* states = m_client != nullptr ? m_client->getStateMgr() : nullptr;
    if (states == nullptr) {
        return;
    }
    // Looks at the last queued state alone, so repeated calls do not pile up quit states.
    const auto& queued = states->stateQueue();
    if (!queued.empty() && queued.back() == StateMgr::kQuit) {
        return;
    }
    states->pushState(StateMgr::kQuit);
}

// The local player's own leaving: gameLeave is set before the network proxy handles the
// disconnect, which showRemoval does not do.
void UiProxyGame::leaveNetworkGame(std::uint32_t flag)
{
    UiProxySet* proxies = m_client != nullptr ? m_client->getUiProxies() : nullptr;
    if (proxies == nullptr) {
        return;
    }
    proxies->gameLeave = true;
    proxies->net().onDisconnect(flag);
    proxies->mission().setGameShown(false);
}

// The network proxy comes from the caller, so the disconnect is handled even without a client;
// only the mission part needs the proxy set.
void UiProxyGame::showRemoval(std::uint32_t outcome, UiProxyNet& net)
{
    net.onDisconnect(outcome);
    if (UiProxySet* proxies = m_client != nullptr ? m_client->getUiProxies() : nullptr) {
        proxies->mission().setGameShown(false);
    }
}

std::int32_t UiProxyGame::currentViewKind() const
{
    StateMgr* states = m_client != nullptr ? m_client->getStateMgr() : nullptr;
    if (states == nullptr) {
        return kViewOther;
    }
    switch (states->currentState()) {
    case StateMgr::kSeaMap: return kViewSeaMap;
    case StateMgr::kSeaBattle: return kViewSeaBattle;
    case StateMgr::kTown: {
        // The town state also holds while the town list shows the sea map, so the state alone does
        // not settle the view.
        UiProxySet* proxies = m_client->getUiProxies();
        return proxies != nullptr && proxies->townList().seaMapShown() ? kViewSeaMap : kViewTown;
    }
    default: return kViewOther;
    }
}

// The flag starts out true, so the call in startGame signals only when something has cleared it
// since. setStateFlagB follows the same rule.
void UiProxyGame::setStateFlagA(bool on)
{
    if (on != m_panelFlagA) {
        m_panelFlagA = on;
        signal(static_cast<std::uint32_t>(GuiSignalId::PanelA));
    }
}

void UiProxyGame::setStateFlagB(bool on)
{
    if (on != m_panelFlagB) {
        m_panelFlagB = on;
        signal(static_cast<std::uint32_t>(GuiSignalId::PanelB));
    }
}

// Closes the loading screen on every call, but does the rest once per game: m_gameShown blocks
// repeats until onGameLeft clears it.
void UiProxyGame::onGameShown()
{
    showLoadingScreen(false, false, false, true);
    if (m_gameShown) {
        return;
    }
    UiProxySet* proxies = m_client != nullptr ? m_client->getUiProxies() : nullptr;
    ServerAccess* game = m_client != nullptr ? m_client->getServerAccess() : nullptr;
    // Without server access the game counts as local and the network part is skipped.
    const std::int32_t kind = game != nullptr ? game->getState() : ServerAccess::kStateLocal;
    if (proxies != nullptr && (kind == ServerAccess::kStateHosting || kind == ServerAccess::kStateJoined)) {
        UiProxyNet& net = proxies->net();
        // The host registers the game, while a joined player who has no avatar yet is asked to
        // pick one.
        if (kind == ServerAccess::kStateHosting) {
            net.registerGame(true);
        } else if (net.ownAvatar() == Shared::ClientInfo::kNoAvatar) {
            net.openAvatarWindow();
        }
        net.setGameRunning(UiProxyNet::kOverlayGame);
    }
    if (proxies != nullptr) {
        proxies->mission().setGameShown(true);
    }
    signal(static_cast<std::uint32_t>(GuiSignalId::GameShown), 1, -1, 0);
    m_gameShown = true;
    // Must come before applyVoiceState, which reads it to decide on the microphone.
    m_voiceMuted = false;
    applyVoiceState();
}

// Mirrors onGameShown: the same signal with 0 for its first value, and the microphone muted again.
// A game that was never shown leaves nothing to undo.
void UiProxyGame::onGameLeft()
{
    if (!m_gameShown) {
        return;
    }
    m_gameShown = false;
    signal(static_cast<std::uint32_t>(GuiSignalId::GameShown), 0, -1, 0);
    m_voiceMuted = true;
    applyVoiceState();
}

void UiProxyGame::enterHomeTown()
{
    StateMgr* states = m_client != nullptr ? m_client->getStateMgr() : nullptr;
    UiProxySet* proxies = m_client != nullptr ? m_client->getUiProxies() : nullptr;
    const Database::Trader* player = states != nullptr ? states->observation().localPlayer() : nullptr;
    // While a game is being started or joined (the transition states) the state manager's own
    // start decides where the game begins; a second town state queued then would start it anew.
    if (player == nullptr || states->effectiveState() == StateMgr::kTown ||
        (states->effectiveState() & StateMgr::kInGameMask) == 0) {
        return;
    }
    if (player->homeTown && proxies != nullptr) {
        UiProxyTownList& towns = proxies->townList();
        // The list is filled before the lookup, because indexOf gives a position in the list that
        // enterTown then uses.
        towns.fillFromWorld();
        towns.enterTown(towns.indexOf(player->homeTown.get()));
    } else {
        // Without a home town or the proxies no particular town can be chosen, so just the town
        // state is requested.
        states->requestState(StateMgr::kTown);
    }
}

void UiProxyGame::setTalkKey(bool pressed)
{
    const OptionValues::Game* options = gameOptions(m_client);
    Integration::Voice_Win32* voice = m_client != nullptr ? m_client->getVoice() : nullptr;
    if (options != nullptr && options->voiceChat && voice != nullptr) {
        voice->setTalking(pressed);
    }
}

// The microphone test matters because applyVoiceState leaves talking switched on whenever
// push-to-talk is off, even while muted.
bool UiProxyGame::isLocalPlayerTalking() const
{
    Integration::Voice_Win32* voice = m_client != nullptr ? m_client->getVoice() : nullptr;
    return voice != nullptr && !voice->isMicMuted() && voice->isTalking();
}

// Derives the voice service's state from m_voiceMuted and the options. With voice chat and
// push-to-talk on and no mute, the microphone is open but talking stays off until the talk key;
// with push-to-talk off, talking is on at once. Without options the microphone is muted.
void UiProxyGame::applyVoiceState()
{
    const OptionValues::Game* options = gameOptions(m_client);
    Integration::Voice_Win32* voice = m_client != nullptr ? m_client->getVoice() : nullptr;
    if (voice != nullptr) {
        voice->setMicMuted(m_voiceMuted || options == nullptr || !options->voiceChat);
        voice->setTalking(options == nullptr || !options->pushToTalk);
    }
    // update compares against this, so a channel that is still active is reported to the server
    // again in the next frame.
    m_voiceTalking = false;
}

// Changes the microphone only and leaves talking as it is, so a held talk key is not dropped. The
// flag is kept even without a voice service, for the next applyVoiceState.
void UiProxyGame::setVoiceMuted(bool muted)
{
    m_voiceMuted = muted;
    const OptionValues::Game* options = gameOptions(m_client);
    if (Integration::Voice_Win32* voice = m_client != nullptr ? m_client->getVoice() : nullptr) {
        voice->setMicMuted(m_voiceMuted || options == nullptr || !options->voiceChat);
    }
}

// Nothing is saved here; the request goes out in the local player's name.
void UiProxyGame::requestSaveSlot()
{
    StateMgr* states = m_client != nullptr ? m_client->getStateMgr() : nullptr;
    SendActionQueue* queue = m_client != nullptr ? m_client->getSendQueue() : nullptr;
    if (states == nullptr || queue == nullptr) {
        return;
    }
    queue->push(new ActionRequest(states->observation().localPlayer(), kSaveSlotRequest));
}

// Sends the same action as the new-game branch of beginGame, which the load branch returns without
// sending.
void UiProxyGame::sendPauseOnTrade()
{
    SendActionQueue* queue = m_client != nullptr ? m_client->getSendQueue() : nullptr;
    const OptionValues::Game* options = gameOptions(m_client);
    if (queue != nullptr) {
        queue->push(new ActionGamePauseOnTrade(0, options != nullptr && options->pauseTrade));
    }
}

} // namespace Client
