#pragma once
// Stand-in for the game UI proxy until the UI data layer exists: logs each call it receives
// ("UiProxyGame::showLoadingScreen(0, 0, 0, 0)") and keeps its two state flags and the values of
// the save screen that the client reads, which tests set. With a client it also pauses and
// resumes the game for the loading screen and the dialogs and tells the kind of the current view.
#include "core/RefPtr.h"
#include "core/WideString.h"
#include "render/Texture.h"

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

    UiProxyGame();
    ~UiProxyGame();
    UiProxyGame(const UiProxyGame&) = delete;
    UiProxyGame& operator=(const UiProxyGame&) = delete;

    // The kinds of the current view the screens tell apart.
    static constexpr std::int32_t kViewOther = 0;
    static constexpr std::int32_t kViewSeaMap = 1;
    static constexpr std::int32_t kViewSeaBattle = 2;
    static constexpr std::int32_t kViewTown = 3;

    // The client whose send queue, views and video proxy the pauses and the view kind read.
    void setClient(ClientData* client) { m_client = client; }

    // Opens or closes the loading window with the flags its screen reads. Opening pauses the
    // game (loading) and switches the town view's post effect off; closing resumes the pause it
    // set and switches the post effect on.
    void showLoadingScreen(bool open, bool text, bool gameType, bool picture);
    // A dialog pauses the game; its end resumes it unless a full-screen video holds the pause.
    void setDialogPause(bool pause);
    // 1 sea map, 3 town, 2 sea battle, 0 any other view or none.
    std::int32_t currentViewKind() const;
    // Opens or closes the network game screen.
    void showNetworkScreen(bool show);
    // Sends the user's pause-on-trade setting to the server.
    void sendPauseOnTrade();
    // The end of a game session: save requests still unanswered are forgotten.
    void endSession();
    // Also takes one step of the save being written; once it has ended (logged
    // "UiProxyGame::saveWritten(0)" with its result), a player save that was written whole
    // replaces the older saves of its display name ("UiProxyGame::deleteSavesNamed(Name)").
    void update();
    // The local player was removed from the game: the network proxy leaves it with the outcome
    // (0 none, 1 removed by the host, 2 timed out, 3 the host's connection ended).
    void showRemoval(std::uint32_t outcome, UiProxyNet& net);
    void setStateFlagA(bool on);
    void setStateFlagB(bool on);
    bool stateFlagA() const { return m_stateFlagA; }
    bool stateFlagB() const { return m_stateFlagB; }

    // The server linked the local player's trader.
    void onLocalPlayerLinked();
    // The position of a scenario's game mode in the start table.
    std::int32_t indexInStartTable(std::uint8_t mode);
    void setStartTableIndex(std::int32_t index) { m_startTableIndex = index; }
    // The save the player named, while the save screen is in save mode; none otherwise.
    const PlayerSave* playerSave() const { return m_playerSave ? &*m_playerSave : nullptr; }
    void setPlayerSave(std::optional<PlayerSave> save) { m_playerSave = std::move(save); }
    // The file name and the display name of a network game's save.
    const std::string& netSaveFileName() const { return m_netSaveFileName; }
    void setNetSaveFileName(std::string name) { m_netSaveFileName = std::move(name); }
    void networkGameTitle(Core::WideString& title);
    void setNetworkGameTitle(const Core::WideString& title) { m_networkGameTitle = title; }
    // Asks the server to save the game for the slot (the save screen's save), logged
    // "UiProxyGame::sendSaveGame(1)". A joined game's client writes a saved game only as the
    // answer to one of these, each answered once.
    void sendSaveGame(SendActionQueue& requests, std::uint8_t slot);
    // Takes one unanswered save request: false when none is waiting.
    bool takeSaveRequest();
    std::uint32_t unansweredSaveRequests() const { return m_unansweredSaves; }
    // Takes the save being written (none when it could not start) to watch it to its end.
    void onSaveWritten(Core::RefPtr<Integration::SaveGameRequest_Win32> request, bool autosave);
    bool isWatchingSave() const { return static_cast<bool>(m_writeRequest); }

    // The answers to the game's questions, ahead of the game proxy (logged): load or delete the
    // chosen save, forget the save chosen for deletion, save under the chosen name, the in-game
    // menu, leaving a network game, quitting, keeping or restoring the options and ending a
    // key capture.
    void loadChosenGame();
    void deleteChosenGame();
    void forgetChosenDeleteSave();
    void sendSaveGame();
    void showIngameMenu(bool show);
    void leaveNetworkGame(bool keepGame);
    void quitApplication();
    void keepOptions(bool keep);
    void cancelControlAssignment();

    // Joins the proxy set (logged "UiProxyGame::connect").
    void connect(ClientData* client);
    // Per frame, with the client time.
    void update(float time) { m_frameTime = time; }
    float lastUpdate() const { return m_frameTime; }
    // The client's shutdown (logged).
    void reset();
    // The texture of the loading screen's capture of the last frame (tests set it).
    Render::Texture* loadingCaptureTexture() const { return loadingCapture.get(); }
    Core::RefPtr<Render::Texture> loadingCapture;

private:
    float m_frameTime = 0.0f;
    void sendPause(bool pause, std::uint8_t reason);

    ClientData* m_client = nullptr;
    bool m_loadingPause = false; // the loading screen's pause was sent
    bool m_stateFlagA = false;
    bool m_stateFlagB = false;
    std::int32_t m_startTableIndex = 0;
    std::optional<PlayerSave> m_playerSave;
    std::string m_netSaveFileName;
    Core::WideString m_networkGameTitle;
    Core::RefPtr<Integration::SaveGameRequest_Win32> m_writeRequest;
    bool m_writeAutosave = false;
    std::uint32_t m_unansweredSaves = 0;
};

} // namespace Client
