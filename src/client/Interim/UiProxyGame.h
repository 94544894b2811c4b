#pragma once
// Stand-in for the game UI proxy until the UI data layer exists: logs each call it receives
// ("UiProxyGame::showLoadingScreen(0, 0, 0, 0)") and keeps its two state flags.

#include <cstdint>

namespace Client {

class UiProxyNet;

class UiProxyGame {
public:
    // Opens or closes the loading window with the flags its screen reads.
    void showLoadingScreen(bool open, bool text, bool gameType, bool picture);
    // Sends the user's pause-on-trade setting to the server.
    void sendPauseOnTrade();
    // The end of a game session.
    void endSession();
    void update();
    // The local player was removed from the game: the network proxy leaves it with the outcome
    // (0 none, 1 removed by the host, 2 timed out, 3 the host's connection ended).
    void showRemoval(std::uint32_t outcome, UiProxyNet& net);
    void setStateFlagA(bool on);
    void setStateFlagB(bool on);
    bool stateFlagA() const { return m_stateFlagA; }
    bool stateFlagB() const { return m_stateFlagB; }

private:
    bool m_stateFlagA = false;
    bool m_stateFlagB = false;
};

} // namespace Client
