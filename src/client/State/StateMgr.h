#pragma once
#include "shared/DbAction/Player/PlayerProfile.h"
#include "shared/NewGameSettings.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace Database {
class Convoy;
class SeaBattleShip;
class Ship;
class Town;
class Trek;
} // namespace Database

namespace NGFxGUI {
class CGFxPlayer;
class GuiMovieBase;
} // namespace NGFxGUI

namespace Client {

class ClientData;
class Observation;
class SendActionQueue;

// The client's main state machine: which main state the client is in, the states queued to
// follow, the GUI windows open in it and the movies that belong to it, and the player's
// selection of map objects. Switches at most one state per frame, once the state being left
// agrees. Main thread only.
class StateMgr {
public:
    // Main states, one bit each.
    static constexpr std::uint32_t kBoot = 0x1;
    static constexpr std::uint32_t kMainMenu = 0x2;
    static constexpr std::uint32_t kTownEditor = 0x4;
    static constexpr std::uint32_t kNetFrontEnd = 0x8;
    static constexpr std::uint32_t kSeaMap = 0x20;
    static constexpr std::uint32_t kTown = 0x40;
    static constexpr std::uint32_t kSeaBattle = 0x80;
    static constexpr std::uint32_t kInitGame = 0x200;
    static constexpr std::uint32_t kInitNetGame = 0x400;
    static constexpr std::uint32_t kLeaveGame = 0x1000;
    static constexpr std::uint32_t kQuit = 0x4000;

    static constexpr std::uint32_t kFrontEndMask = 0x1F;
    static constexpr std::uint32_t kInGameMask = 0x1E0;
    static constexpr std::uint32_t kTransitionMask = 0xE00;
    static constexpr std::uint32_t kLeaveMask = 0x1000;

    // Report channel of the client's own texts.
    static constexpr std::uint32_t kReportChannel = 30000;

    // Posted to the client's message queue when a window closes: first the plain notice, then
    // kWindowClosedBase + 65536 × window id.
    static constexpr std::uint32_t kWindowClosedMessage = 15113;
    static constexpr std::uint32_t kWindowClosedBase = 15369;
    // Posted to the client's message queue when another sea-battle ship is selected.
    static constexpr std::uint32_t kBattleShipSelectedMessageA = 5897;
    static constexpr std::uint32_t kBattleShipSelectedMessageB = 6153;

    struct WindowRequest {
        std::uint32_t window;
        bool open;
        bool operator==(const WindowRequest&) const = default;
    };
    // A movie opened by entering a state. The GUI player's list holds the movies; the manager
    // closes them through the player.
    struct StateMovie {
        NGFxGUI::GuiMovieBase* movie;
        std::uint32_t state;
    };
    struct OpenWindow {
        NGFxGUI::GuiMovieBase* movie;
        std::uint32_t window;
    };

    // In the boot state, nothing queued, open or selected.
    StateMgr();
    ~StateMgr();
    StateMgr(const StateMgr&) = delete;
    StateMgr& operator=(const StateMgr&) = delete;

    // Wires the manager to its client and the queue its observe requests go to.
    void init(ClientData* owner, SendActionQueue* sendQueue);
    // Closes the windows and state movies, empties the queues, clears the observation and lets
    // the client go.
    void release();

    // Once per frame: returns to the main menu when the game went idle while starting, switches
    // state, then opens and closes the requested windows.
    void update();
    // With a client and a queued state: leaves the current state and enters the oldest queued
    // one; when either is not done yet, the queue stays for the next frame.
    void switchState();
    // Whether the client may go to the state from the last queued (or the current) state;
    // queues the transition state it needs on the way.
    bool checkStateChange(std::uint32_t state);
    // Queues the state (behind its transition) when checkStateChange allows it.
    bool requestState(std::uint32_t state);
    // Queues the state without any check.
    void pushState(std::uint32_t state);
    // Queues an in-game state unless it is the last queued (or current) one already: from the
    // front end behind the game's start (the network game's from the network front end), from
    // another in-game state directly; from any other state not at all.
    void queueInGameState(std::uint32_t state);

    // Queues the window request when canOpenWindow allows it.
    bool requestWindow(std::uint32_t window, bool open);
    // Queues the window request without any check.
    void pushWindowRequest(std::uint32_t window, bool open);
    // False for an unknown id; true for a close; an open needs a state the window is allowed in
    // and the window neither open nor with an open request pending.
    bool canOpenWindow(std::uint32_t window, bool open) const;
    // Open, or with an open request pending.
    bool isWindowOpen(std::uint32_t window) const;
    // Carries out the pending window requests in order and empties them.
    void processWindowRequests();
    // Closes every open window not allowed in the state (every one when all), without notices.
    void closeWindowsForState(std::uint32_t state, bool all);
    // Closes the state movies.
    void closeAllWindows();

    // Selection of map objects, through the observation, signalled to the GUI.
    void selectConvoy(Database::Convoy* convoy);
    void selectTown(Database::Town* town);
    void selectShip(Database::Ship* ship);
    void selectSecondShip(Database::Ship* ship);
    void selectTrek(Database::Trek* trek);
    void selectSecondConvoy(Database::Convoy* convoy);
    void selectBattleShip(Database::SeaBattleShip* ship);
    // Only in the town state: shows another town.
    void setCurrentTown(Database::Town* town);

    ClientData* owner() const { return m_owner; }
    SendActionQueue* sendQueue() const { return m_sendQueue; }
    std::uint32_t currentState() const { return m_currentState; }
    // The last queued state, or the current one when none is queued.
    std::uint32_t effectiveState() const;
    const std::vector<std::uint32_t>& stateQueue() const { return m_stateQueue; }
    void clearStateQueue() { m_stateQueue.clear(); }
    const std::vector<WindowRequest>& windowRequests() const { return m_windowRequests; }
    Observation& observation() { return *m_observation; }
    const Observation& observation() const { return *m_observation; }
    const std::vector<StateMovie>& stateMovies() const { return m_stateMovies; }
    const std::vector<OpenWindow>& openWindows() const { return m_openWindows; }
    // A forced return to the front end is under way.
    bool forced() const { return m_forced; }
    void setForced(bool forced) { m_forced = forced; }
    // The camera is under automatic control: the window's edges do not scroll it.
    bool automaticCamera() const { return m_automaticCamera; }
    void setAutomaticCamera(bool automatic) { m_automaticCamera = automatic; }

    // The new game about to start, as the new-game screen chose it.
    struct NewGame {
        Shared::NewGameSettings settings;
        Shared::PlayerProfile profile;
    };
    NewGame& newGame() { return m_newGame; }
    const NewGame& newGame() const { return m_newGame; }

private:
    // The owner's GUI player, none before the GUI's start-up or without an owner.
    NGFxGUI::CGFxPlayer* guiPlayer() const;
    bool leaveCurrentMainState(std::uint32_t next);
    bool enterNextMainState(std::uint32_t next);
    bool gameReady();
    void resetSimulation();
    void openStateMovie(const char* path, std::int32_t layer, std::int32_t order, std::uint32_t state);
    void closeOpenWindow(std::size_t index, bool notify);

    ClientData* m_owner = nullptr;
    std::uint32_t m_currentState = kBoot;
    std::vector<std::uint32_t> m_stateQueue;
    std::vector<WindowRequest> m_windowRequests;
    std::unique_ptr<Observation> m_observation;
    std::vector<StateMovie> m_stateMovies;
    std::vector<OpenWindow> m_openWindows;
    bool m_forced = false;
    bool m_automaticCamera = false;
    SendActionQueue* m_sendQueue = nullptr;
    NewGame m_newGame;
};

} // namespace Client
