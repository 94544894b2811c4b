#pragma once
// Stand-in for the network UI proxy until the UI data layer exists: logs each call it receives
// ("UiProxyNet::startJoin") and keeps the values the client reads, which tests set.

#include <cstdint>

namespace Client {

class UiProxyNet {
public:
    // The kind of game chosen on the front end: 0 single player; 1 and 2 hosted games, 2 on
    // the Internet when the options allow it.
    std::int32_t gameMode() const { return m_gameMode; }
    void setGameMode(std::int32_t mode) { m_gameMode = mode; }
    // Starts joining the chosen game.
    void startJoin();
    // A voice-chat setting changed while no game ran.
    bool hasPendingVoiceChat() const { return m_pendingVoiceChat; }
    void setPendingVoiceChat(bool pending) { m_pendingVoiceChat = pending; }
    void applyPendingVoiceChat();
    void endSession();
    void reset();

private:
    std::int32_t m_gameMode = 0;
    bool m_pendingVoiceChat = false;
};

} // namespace Client
