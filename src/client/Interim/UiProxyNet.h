#pragma once
// Stand-in for the network UI proxy until the UI data layer exists: logs each call it receives
// ("UiProxyNet::startJoin") and keeps the values the client reads, which tests set.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

namespace Client {

class UiProxyNet {
public:
    // GUI signal of a changed trader in the player list.
    static constexpr std::uint32_t kSignalPlayerTrader = 83;

    // What the proxy keeps of a player of the session.
    struct PlayerEntry {
        std::int32_t pauseValue = 0;
        // The network id of the trader the slot plays (0 for none).
        std::uint32_t traderId = 0;
    };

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

    // The network dialog the proxy has open, which tests set; forgetting it takes it off the
    // dialog queue ("UiProxyNet::forgetOpenDialog").
    bool hasOpenDialog() const { return m_openDialog; }
    void setOpenDialog(bool open) { m_openDialog = open; }
    void forgetOpenDialog();
    // In a network game; waiting for the server. Tests set them.
    bool inGame() const { return m_inGame; }
    void setInGame(bool inGame) { m_inGame = inGame; }
    bool waiting() const { return m_waiting; }
    void setWaiting(bool waiting) { m_waiting = waiting; }

    // One place per player slot; a place may hold no entry.
    std::size_t playerEntryCount() const { return m_players.size(); }
    PlayerEntry* playerEntry(std::size_t slot)
    {
        return slot < m_players.size() && m_players[slot] ? &*m_players[slot] : nullptr;
    }
    void setPlayerEntries(std::vector<std::optional<PlayerEntry>> players) { m_players = std::move(players); }
    // Stores the trader's network id in the slot's entry, when the slot holds one, and posts GUI
    // signal 83 (0, slot, 0).
    void setPlayerTrader(std::uint8_t slot, std::uint32_t traderId);

private:
    std::vector<std::optional<PlayerEntry>> m_players;
    std::int32_t m_gameMode = 0;
    bool m_pendingVoiceChat = false;
    bool m_openDialog = false;
    bool m_inGame = false;
    bool m_waiting = false;
};

} // namespace Client
