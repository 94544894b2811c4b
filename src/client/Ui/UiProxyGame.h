#pragma once
// The proxy behind the front end and the game-wide controls: starts, joins and quits games,
// asks the server to pause or continue for a reason, sets the game speed, tells the server when
// the local player talks in voice chat, and keeps the game date the HUD shows. Loading and
// saving, the options and the new-game settings come later; their operations are declared here
// with bodies that stand in for them. Main thread only.
#include "core/RefPtr.h"
#include "core/WideString.h"
#include "database/World/GameDate.h"
#include "render/Texture.h"
#include "shared/NewGameSettings.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>

namespace Integration {
class SaveGameRequest_Win32;
} // namespace Integration

namespace Client {

class ClientData;
class SendActionQueue;
class UiProxyNet;

class UiProxyGame {
public:
    // A save the player named on the load-and-save screen.
    struct PlayerSave {
        std::string fileName;
        Core::WideString displayName;
    };

    // The game proxy's own kinds of the current view (not the view manager's numbering).
    static constexpr std::int32_t kViewOther = 0;
    static constexpr std::int32_t kViewSeaMap = 1;
    static constexpr std::int32_t kViewSeaBattle = 2;
    static constexpr std::int32_t kViewTown = 3;

    // Windows of the window table the proxy opens and closes.
    static constexpr std::uint32_t kNetworkWindow = 44;
    static constexpr std::uint32_t kIngameMenuWindow = 45;
    static constexpr std::uint32_t kLoadingWindow = 46;
    static constexpr std::uint32_t kCreditsWindow = 59;
    // Dialog kinds and classes of the quit questions.
    static constexpr std::uint32_t kQuitGameDialog = 12;
    static constexpr std::uint32_t kBackToWindowsDialog = 13;
    static constexpr std::uint32_t kBackToMainMenuDialog = 14;
    // The simulation value the sea-battle HUD keeps.
    static constexpr std::uint32_t kSimulationValue = 11;
    // Steps of a world day.
    static constexpr std::uint32_t kStepsPerDay = 256;
    // The request kind that asks for a save slot.
    static constexpr std::uint8_t kSaveSlotRequest = 5;

    UiProxyGame();
    ~UiProxyGame();
    UiProxyGame(const UiProxyGame&) = delete;
    UiProxyGame& operator=(const UiProxyGame&) = delete;

    // The client the proxy reaches the game through (connect sets it too).
    void setClient(ClientData* client) { m_client = client; }
    ClientData* client() const { return m_client; }
    // Takes the client, sets the new-game settings to game mode 1, applies the voice state. True.
    bool connect(ClientData* client);
    // The client's shutdown: no client, no pending requests, not talking.
    void reset();
    // Per frame with the client time: the date (signals NewDay and Mission once per new day)
    // and the talking state.
    void update(float time);
    float lastUpdate() const { return m_frameTime; }

    // Starts the prepared new or loaded game: queues the town state behind the transition it
    // needs and shows the loading screen.
    void startGame();
    // From the new-game screen.
    void startNewGame();
    // Joins the network game chosen in the network proxy; nothing without a matching entry.
    void startNetworkGame();
    // The game state was entered: the chosen save is loaded, else the new game started.
    void beginGame();
    // Opens or closes the loading window; opening pauses the game (reason 128) once the window
    // request is accepted, closing continues unless the video holds the pause.
    void showLoadingScreen(bool show, bool text, bool info, bool capture);
    void showIngameMenu(bool open);
    // Opening drives the state to the network front end; go back asks for the main menu.
    void showNetworkScreen(bool open, bool goBack = false);
    void closeCreditsWindow();
    void setDialogPause(bool pause);
    void sendMenuPause(bool pause);
    // Only while the option PauseTrade is on.
    void setTradePause(bool pause);
    // Speed 0 when set, 1 otherwise.
    void sendGameSpeed(bool flag);
    // Speed 2 when set, 3 otherwise.
    void sendFastForward(bool flag);
    void askQuitGame();
    void askBackToWindows();
    void askBackToMainMenu();
    // Queues the quit state unless it is the last queued one already.
    void quitApplication();
    void leaveNetworkGame(std::uint32_t flag);
    // 1 sea map, 2 sea battle, 3 town (1 while the town list shows the sea map), 0 otherwise.
    std::int32_t currentViewKind() const;
    // Signal PanelA or PanelB when the value changes.
    void setStateFlagA(bool on);
    void setStateFlagB(bool on);
    bool stateFlagA() const { return m_panelFlagA; }
    bool stateFlagB() const { return m_panelFlagB; }
    // The town view's first picture of a running game.
    void onGameShown();
    // The game state was left.
    void onGameLeft();
    bool gameShown() const { return m_gameShown; }
    // After the server linked the local player: his home town is entered.
    void enterHomeTown();
    // Push-to-talk.
    void setTalkKey(bool pressed);
    bool isLocalPlayerTalking() const;
    void applyVoiceState();
    // The local player's own voice button: muted, or the voice chat option off, mutes the
    // microphone.
    void setVoiceMuted(bool muted);
    bool voiceMuted() const { return m_voiceMuted; }
    // Asks the server for a save slot.
    void requestSaveSlot();
    std::uint32_t simulationValue() const { return kSimulationValue; }
    // Sends the user's pause-on-trade setting to the server (the game's start).
    void sendPauseOnTrade();

    const Database::GameDate& gameDate() const { return m_gameDate; }
    std::int32_t lastDay() const { return m_lastDay; }
    const Shared::NewGameSettings& newGameSettings() const { return m_newGameSettings; }
    Shared::NewGameSettings& newGameSettings() { return m_newGameSettings; }
    bool loadingShowsText() const { return m_loadingShowsText; }
    bool loadingShowsInfo() const { return m_loadingShowsInfo; }
    bool useCapture() const { return m_useCapture; }

    // --- Load and save, options and the new game, which come later (interim bodies). ---
    // The end of a game session: save requests still unanswered are forgotten.
    void endSession();
    // A step of the save being written; once it has ended, a player save written whole replaces
    // the older saves of its display name.
    void update();
    // The local player was removed from the game (0 none, 1 by the host, 2 timed out, 3 the
    // host's connection ended).
    void showRemoval(std::uint32_t outcome, UiProxyNet& net);
    // The position of a scenario's game mode in the start table.
    std::int32_t indexInStartTable(std::uint8_t mode);
    void setStartTableIndex(std::int32_t index) { m_startTableIndex = index; }
    const PlayerSave* playerSave() const { return m_playerSave ? &*m_playerSave : nullptr; }
    void setPlayerSave(std::optional<PlayerSave> save) { m_playerSave = std::move(save); }
    const std::string& netSaveFileName() const { return m_netSaveFileName; }
    void setNetSaveFileName(std::string name) { m_netSaveFileName = std::move(name); }
    void networkGameTitle(Core::WideString& title);
    void setNetworkGameTitle(const Core::WideString& title) { m_networkGameTitle = title; }
    // Asks the server to save the game for the slot; each is answered once.
    void sendSaveGame(SendActionQueue& requests, std::uint8_t slot);
    bool takeSaveRequest();
    std::uint32_t unansweredSaveRequests() const { return m_unansweredSaves; }
    void onSaveWritten(Core::RefPtr<Integration::SaveGameRequest_Win32> request, bool autosave);
    bool isWatchingSave() const { return static_cast<bool>(m_writeRequest); }
    // The answers of the load, save and options questions.
    void loadChosenGame();
    void deleteChosenGame();
    void forgetChosenDeleteSave();
    // Saves over the chosen save game once the overwrite is confirmed.
    void sendSaveGame();
    void keepOptions(bool keep);
    void cancelControlAssignment();

    // The loading screen's capture of the last frame.
    Render::Texture* loadingCaptureTexture() const { return loadingCapture.get(); }
    Core::RefPtr<Render::Texture> loadingCapture;

private:
    void sendPause(bool pause, std::uint8_t reason);
    std::uint8_t playerSlot() const;
    // Queues the state behind the transition a front-end state needs (none when it is queued last).
    void queueGameState(std::uint32_t state);
    void signal(std::uint32_t id, std::int32_t a = 0, std::int32_t b = -1, std::int32_t c = 0);

    ClientData* m_client = nullptr;
    float m_frameTime = 0.0f;
    std::int32_t m_lastDay = -1;
    Database::GameDate m_gameDate;
    bool m_loadingShowsText = false;
    bool m_loadingShowsInfo = false;
    bool m_gameShown = false;
    bool m_useCapture = true;
    Shared::NewGameSettings m_newGameSettings{};
    bool m_panelFlagA = true;
    bool m_panelFlagB = true;
    bool m_voiceMuted = true;
    bool m_voiceTalking = false;

    // Kept for load and save and the new game until they come.
    std::int32_t m_startTableIndex = 0;
    std::optional<PlayerSave> m_playerSave;
    std::string m_netSaveFileName;
    Core::WideString m_networkGameTitle;
    Core::RefPtr<Integration::SaveGameRequest_Win32> m_writeRequest;
    bool m_writeAutosave = false;
    std::uint32_t m_unansweredSaves = 0;
};

} // namespace Client
