#pragma once
// Stand-in for the game UI proxy until the UI data layer exists: logs each call it receives
// ("UiProxyGame::showLoadingScreen(0, 0, 0, 0)") and keeps its two state flags.

namespace Client {

class UiProxyGame {
public:
    // Opens or closes the loading window with the flags its screen reads.
    void showLoadingScreen(bool open, bool text, bool gameType, bool picture);
    // Opens or closes the network game screen.
    void showNetworkScreen(bool show);
    // Sends the user's pause-on-trade setting to the server.
    void sendPauseOnTrade();
    // The end of a game session.
    void endSession();
    void update();
    void setStateFlagA(bool on);
    void setStateFlagB(bool on);
    bool stateFlagA() const { return m_stateFlagA; }
    bool stateFlagB() const { return m_stateFlagB; }

private:
    bool m_stateFlagA = false;
    bool m_stateFlagB = false;
};

} // namespace Client
