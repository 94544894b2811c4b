#pragma once
// The proxy behind the front end and the game-wide controls: starts, joins and quits games,
// asks the server to pause or continue for a reason, sets the game speed, tells the server when
// the local player talks in voice chat, and keeps the game date the HUD shows; it also serves
// the load-and-save, options and new-game screens. Main thread only.
#include "client/ControlBinding.h"
#include "core/Messaging/MessageQueue.h"
#include "core/RefPtr.h"
#include "core/WideString.h"
#include "database/World/GameDate.h"
#include "render/RenderTarget.h"
#include "render/Texture.h"
#include "services/integration/Saves/Saves.h"
#include "shared/DbAction/Player/PlayerProfile.h"
#include "shared/NewGameSettings.h"

#include <array>
#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace Integration {
class ListGamesRequest_Win32;
class LoadGameRequest_Win32;
class Request;
class SaveGameRequest_Win32;
} // namespace Integration

namespace NGFxGUI {
class GuiMovieBase;
} // namespace NGFxGUI

namespace Shared {
class DataMgr;
} // namespace Shared

namespace Client {

class ClientData;
class MissionProgress;
class SendActionQueue;
class UiProxyNet;

// What the load-and-save screen shows of one save.
struct UiSaveEntry {
    // The header value of an entry not filled.
    static constexpr std::int32_t kUnfilled = 3;

    Core::WideString name;
    Core::WideString modeText;
    Core::WideString dateText;
    Core::WideString playTimeText;
    std::int32_t time = 0;
    std::uint32_t key = 0;
    std::uint8_t portrait = 0;
    std::int32_t headerValue = kUnfilled;
};

// One row of the scenario list: game mode 2..7 and its texts.
struct UiScenarioRow {
    std::int32_t mode = 0;
    std::uint32_t unlocked = 0;
    bool open = false;
    Core::WideString title;
    Core::WideString mainMenuText;
    Core::WideString levelText;
};

// One row of the key-assignment list: the text ids of the control and the names of its keys.
struct UiKeyRow {
    std::string text;
    std::string tooltip;
    bool headline = false;
    bool assignable = false;
    // The key names of the two slots, or the fixed key's description for a row that cannot be
    // assigned (in the first).
    std::string firstKey;
    std::string secondKey;
};

class UiProxyGame {
public:
    // The file and display name of a save.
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

    // --- Load and save (UiProxyGameSaves.cpp). ---
    static constexpr std::uint32_t kOptionsWindow = 41;
    static constexpr std::uint32_t kLoadSaveWindow = 42;
    static constexpr std::uint32_t kNewGameWindow = 43;
    static constexpr std::int32_t kGameLoadDialog = 9;
    static constexpr std::int32_t kGameDeleteDialog = 10;
    static constexpr std::int32_t kGameOverwriteDialog = 11;
    static constexpr const char* kSaveFolder = "/user/savegames";
    // Milliseconds between a finished write and the list asked for once more.
    static constexpr float kRelistDelayMs = -200.0f;
    // Running number, day, month as two digits, year count.
    static constexpr const char* kSaveNamePattern = "vls%04u_%u%02u%u.vls";
    static constexpr const char* kNetSaveNamePattern = "vln%u.vls";

    // Starts listing the user's saves; the finished list replaces the shown one (signal 62).
    void requestSaveList();
    // The shown list's entry at the index; false (the entry reset) outside the list.
    bool fillSaveEntry(std::int32_t index, UiSaveEntry& entry) const;
    // Splits a save's description ("date#play time&letter#mode") into the entry's texts.
    static void splitDescription(std::u16string_view description, UiSaveEntry& entry);
    // The number of a network save's file name ("vln<digits>..."); none for any other name.
    static std::optional<std::uint32_t> networkSaveNumber(std::string_view fileName);
    // Entries are named by their file key; a key counts only while the shown list holds it.
    void askLoadGame(std::uint32_t key);
    void loadChosenGame();
    void saveGame(const Core::WideString& displayName);
    // Asks the server to save the game under the chosen names.
    void sendSaveGame();
    void askDeleteGame(std::uint32_t key);
    void deleteChosenGame();
    void forgetChosenDeleteSave() { m_entryToDelete.reset(); }
    Core::WideString chosenEntryName() const;
    bool nameExists() const;
    bool isValidEntry(std::uint32_t key) const;
    void showLoadSave(bool open, bool saveMode);
    bool isSaveWindowOpen() const { return m_loadSaveOpen && m_loadSaveMode; }
    bool isLoadSaveOpen() const { return m_loadSaveOpen; }
    void makeSaveName();
    bool savePathExists() const;
    void findSaveNumbers(std::uint32_t& highest) const;
    void makeNetworkSaveName();
    void networkGameTitle(Core::WideString& title);
    // The written save's names: the older saves of its display name go once it is whole.
    void onSaveWritten(Core::RefPtr<Integration::SaveGameRequest_Win32> request, bool autosave,
                       const PlayerSave& written);
    void finishLoad();
    // The names of the oldest save this client asked for and the server has not answered yet;
    // false when none waits.
    bool takeSaveRequest(PlayerSave& names);
    std::size_t unansweredSaveRequests() const { return m_requestedSaves.size(); }
    bool isWatchingSave() const { return static_cast<bool>(m_writeRequest); }
    // One look at the running platform requests (without advancing the relist timer).
    void update();
    // The end of a game session: save requests still unanswered are forgotten.
    void endSession();
    const std::string& saveFileName() const { return m_saveFileName; }
    const std::string& netSaveFileName() const { return m_netSaveFileName; }
    std::uint32_t saveCounter() const { return m_saveCounter; }
    std::uint32_t netSaveCounter() const { return m_netSaveCounter; }
    std::optional<std::uint32_t> entryToLoad() const { return m_entryToLoad; }
    std::optional<std::uint32_t> entryToDelete() const { return m_entryToDelete; }
    const Integration::ListGamesRequest_Win32* saveList() const { return m_saveList.get(); }
    bool isLoading() const { return static_cast<bool>(m_loadRequest); }
    // The local player was removed from the game (0 none, 1 by the host, 2 timed out, 3 the
    // host's connection ended).
    void showRemoval(std::uint32_t outcome, UiProxyNet& net);

    // --- Options and key bindings (UiProxyGameOptions.cpp). ---
    static constexpr std::int32_t kKeepOptionsDialog = 55;
    static constexpr std::int32_t kControlAssignmentDialog = 56;
    static constexpr std::uint32_t kPushToTalkControl = 293015914u;
    static constexpr std::uint32_t kDecorationGrades = 5;
    struct DisplayMode {
        std::uint32_t width = 0;
        std::uint32_t height = 0;
        std::uint32_t rate = 0;
        bool operator==(const DisplayMode&) const = default;
    };
    void showOptions(bool open, std::int32_t page);
    bool isOptionsOpen() const { return m_optionsOpen; }
    std::int32_t optionsPage() const { return m_optionsPage; }
    void askKeepOptions();
    void keepOptions(bool keep);
    bool applyGraphicsOptions();
    bool applyDisplayMode();
    void applySoundOptions();
    // The volume sliders (0..100); a changed value is applied at once.
    enum class Volume { Master, Music, Atmo, Effects, Speech, Voice };
    void setVolume(Volume volume, std::uint8_t value);
    std::uint8_t volume(Volume volume) const;
    void resetSoundOptions();
    void resetGameplayOptions();
    void resetGraphicsOptions();
    // Grade 0..5 of the decoration factors (factor grade / 5).
    void setDecorationGrade(std::uint32_t grade);
    std::uint32_t decorationGrade() const;
    // The shader grades offered: 5, 4, 3, 2 and 1 only while the stored level is 1 or less.
    std::vector<std::int32_t> shaderGrades() const;
    // The gameplay and sound buttons and lists whose change does more than store the option.
    void setTradePauseOption(bool on);
    // The pirates' list shows 4, 3 and 2 for the activities 0, 1 and 2.
    void setPirateActivity(std::int32_t listValue);
    std::int32_t pirateActivity() const;
    void setAdvisorTips(std::int32_t value);
    void setSoundOn(bool on);
    void setVoiceChat(bool on);
    // Row 0 push-to-talk, row 1 speech.
    void setVoiceMode(std::int32_t row);
    void setAllowPlayers(bool on);
    void setPublicGame(bool on);
    // 0 LAN, 1 online (online only while signed in online).
    void setNetworkType(std::int32_t type);
    std::int32_t networkType() const;
    // The buttons whose change only stores the option; the graphics ones take effect on Apply.
    enum class OptionFlag {
        Tooltips,
        EventVideos,
        AdvisorVideos,
        LockCamera,
        FullScreen,
        VSync,
        Shadow,
        Particles,
        PostEffects,
        CloudShadow,
    };
    void setOptionFlag(OptionFlag flag, bool on);
    bool optionFlag(OptionFlag flag) const;
    // The getters of the buttons and lists above that do more than store.
    bool tradePauseOption() const;
    // The town's hint value (0 on, 1 speech only, 2 text only, 3 off); the list's four row texts.
    std::int32_t advisorTips() const;
    static std::vector<std::string> advisorTipRows();
    bool soundOn() const;
    bool voiceChat() const;
    // 0 while push-to-talk is on, 1 otherwise.
    std::int32_t voiceMode() const;
    // The two rows: the key row names the first key bound to push-to-talk.
    std::vector<Core::WideString> voiceModeRows() const;
    bool allowPlayers() const;
    bool publicGame() const;
    // The graphics lists, stored for Apply: the details grade 1..5, the shader grade (1..5 as
    // offered by shaderGrades) and the full-screen mode.
    // The rows of the grade lists: details 5..1, decoration 5..0, the pirates' 4, 3, 2.
    static std::vector<std::int32_t> detailGrades() { return {5, 4, 3, 2, 1}; }
    static std::vector<std::int32_t> decorationGrades() { return {5, 4, 3, 2, 1, 0}; }
    static std::vector<std::int32_t> pirateActivityRows() { return {4, 3, 2}; }
    void setGraphicsDetails(std::int32_t grade);
    std::int32_t graphicsDetails() const;
    void setShaderGrade(std::int32_t grade);
    std::int32_t shaderGrade() const;
    void setFullscreenMode(const DisplayMode& mode);
    DisplayMode fullscreenMode() const;
    // The built display-mode lists: every mode, and the first of each size.
    const std::vector<DisplayMode>& fullscreenModes() const { return m_fullscreenModes; }
    const std::vector<DisplayMode>& windowModes() const { return m_windowModes; }
    void buildDisplayModes();
    void fillKeyRow(std::int32_t row, UiKeyRow& record) const;
    void askControlAssignment(std::int32_t row, std::int32_t slot);
    void cancelControlAssignment();
    void applyKeyBindings();
    std::uint32_t bindingControl() const { return m_bindingControl; }
    // The end of a key capture: the key goes to the control being assigned and leaves the
    // other controls of its group.
    void bindCapturedKey(std::int32_t key);
    void onOptionsReloaded();
    void onControlsLoaded();

    // --- New-game settings and front-end data (UiProxyGameNewGame.cpp). ---
    static constexpr std::uint8_t kStartHomeTown = 10;
    static constexpr std::uint8_t kStartEmblem = 2;
    static constexpr float kLogoWidth = 350.0f;
    static constexpr float kLogoHeight = 64.0f;
    void setGameMode(std::int32_t mode);
    void buildHomeTownChoices();
    void buildHomeTownChoices(const Shared::DataMgr* rules);
    // The rule tables' new-game lists: the difficulties and the citizen numbers offered.
    void difficultyChoices(std::vector<std::uint8_t>& out) const;
    void citizenChoices(std::vector<std::uint16_t>& out) const;
    void setFirstName(const Core::WideString& name) { m_profile.firstName = name; }
    void setLastName(const Core::WideString& name) { m_profile.familyName = name; }
    void setFemale(bool female);
    void defaultPlayerName();
    void portraitChoices(std::vector<std::uint8_t>& out) const;
    void homeTownChoiceList(std::vector<std::uint8_t>& out) const { out = m_homeTownChoices; }
    std::int32_t homeTownChoice() const { return m_homeTownChoice; }
    void fillScenarioList(std::vector<UiScenarioRow>& rows) const;
    static void fillScenarioList(const Shared::DataMgr& rules, const MissionProgress* progress,
                                 std::vector<UiScenarioRow>& rows);
    // The position 0..5 of a scenario's game mode in the rule tables' start table; 8 when absent.
    std::int32_t indexInStartTable(std::uint8_t mode) const;
    static std::int32_t indexInStartTable(const Shared::DataMgr& rules, std::uint8_t mode);
    void showNewGame(bool open);
    static constexpr const char* kLogoFile = "vl_logo.dds";
    static constexpr const char* kBackgroundFile = "vl_bg.dds";
    // The loading screen's capture: a render target of the display's size, made in memory.
    static constexpr const char* kLoadingCaptureTarget = "loadingcapture";
    // The main menu's logo of the options' language, once.
    void loadMenuLogo();
    // The main menu's background of the options' language, when the file tree has one; whether
    // it was loaded now.
    bool loadMenuBackground();
    // Makes the loading screen's capture (when the client makes its render targets).
    void createLoadingCapture();
    // Copies the device's back buffer into the loading capture's top level with point filtering.
    void captureLastFrame();
    Render::Texture* menuLogoTexture() const { return m_logoTexture.get(); }
    Render::Texture* menuBackgroundTexture() const { return m_backgroundTexture.get(); }
    // While a picture loads its size is not known: the logo keeps 350 × 64, the background 0.
    std::uint32_t logoWidth() const;
    std::uint32_t logoHeight() const;
    std::uint32_t backgroundWidth() const;
    std::uint32_t backgroundHeight() const;
    // The build's version in "ID_VERSION"; false when there is none.
    bool versionText(Core::WideString& text) const;
    const Shared::PlayerProfile& profile() const { return m_profile; }
    Shared::PlayerProfile& profile() { return m_profile; }
    // The language code of the options, only when it is 2 to 4 lower-case letters.
    std::string localeCode() const;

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

    // Load and save.
    void processPendingRequests();
    Integration::Saves* saves() const;
    const Integration::Saves::SaveGameInfo* findEntry(std::uint32_t key) const;
    void deleteNamedSaves(const PlayerSave& written);
    std::string m_saveFileName;
    std::string m_netSaveFileName;
    Core::WideString m_saveDisplayName;
    std::optional<std::uint32_t> m_entryToLoad;
    std::optional<std::uint32_t> m_entryToDelete;
    float m_relistTimer = 0.0f;
    float m_relistTime = 0.0f;
    std::uint32_t m_saveCounter = 0;
    std::uint32_t m_netSaveCounter = 0;
    bool m_optionsOpen = false;
    std::int32_t m_optionsPage = 0;
    bool m_loadSaveOpen = false;
    bool m_loadSaveMode = false;
    std::vector<Core::RefPtr<Integration::Request>> m_pendingRequests;
    Core::RefPtr<Integration::ListGamesRequest_Win32> m_saveList;
    Core::RefPtr<Integration::ListGamesRequest_Win32> m_listRequest;
    Core::RefPtr<Integration::LoadGameRequest_Win32> m_loadRequest;
    Core::RefPtr<Integration::SaveGameRequest_Win32> m_writeRequest;
    PlayerSave m_written;
    bool m_writeAutosave = false;
    std::deque<PlayerSave> m_requestedSaves;

    // Options and key bindings.
    void optionsReloaded(const Core::Message& message);
    void controlsLoaded(const Core::Message& message);
    void postMessage(std::uint32_t id) const;
    std::vector<DisplayMode> m_fullscreenModes;
    std::vector<DisplayMode> m_windowModes;
    std::uint32_t m_bindingControl = ControlBinding::kNoControl;
    std::int32_t m_bindingSlot = 0;
    NGFxGUI::GuiMovieBase* m_bindingDialog = nullptr;
    Core::MessageQueue::ConnectionRef m_optionsReloadedHandle;
    Core::MessageQueue::ConnectionRef m_controlsLoadedHandle;

    // New game.
    Shared::PlayerProfile m_profile;
    std::vector<std::uint8_t> m_homeTownChoices;
    std::int32_t m_homeTownChoice = 0;
    std::string localePicturePath(const char* file) const;
    Core::RefPtr<Render::Texture> loadPicture(const std::string& path) const;
    Core::RefPtr<Render::Texture> m_logoTexture;
    Core::RefPtr<Render::Texture> m_backgroundTexture;
    Core::RefPtr<Render::RenderTarget> m_loadingTarget;
};

} // namespace Client
