#pragma once
// Stand-in for the network UI proxy until the UI data layer exists: logs each call it receives
// ("UiProxyNet::startJoin") and keeps the values the client reads, which tests set; it keeps the
// session's player list, chat lines and session list as the received network actions fill them.

#include "core/WideString.h"
#include "shared/DbAction/Net/ClientInfo.h"
#include "shared/DbAction/Net/ServerInfo.h"

#include <cstddef>
#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace Client {

class ClientContext;
class UiProxyMessages;

class UiProxyNet {
public:
    // The answers to the network dialogs (logged): the join request, the kick, the waiting
    // client's abort (while it waits in the network pre-game state) and the user-name window.
    void answerJoinRequest(bool accepted);
    void kickChosen(bool confirmed);
    void setKickSlot(std::uint8_t slot);
    void abortJoin();
    void openUserNameWindow();
    // What the proxy keeps of a player of the session.
    struct PlayerEntry {
        PlayerEntry() = default;
        explicit PlayerEntry(std::int32_t pause) : pauseValue(pause) {}

        std::int32_t pauseValue = 0;
        // The network id of the trader the slot plays (0 for none).
        std::uint32_t traderId = 0;
        Shared::ClientInfo client;
    };
    // A chat line and the slot of its speaker.
    struct ChatLine {
        std::uint8_t slot = 0;
        Core::WideString text;
    };
    // A network game of the session list: the number the client gave it (its key), the host's
    // sender id, address text and flag, and the summary its host sent.
    struct SessionEntry {
        std::int32_t key = 0;
        std::uint64_t peerId = 0;
        std::string text;
        bool flag = false;
        Shared::ServerInfo info;
    };

    static constexpr std::size_t kMaxChatLines = 128;
    // The message kind that tells of another player's removal.
    static constexpr std::uint32_t kRemovalMessage = 47;
    // A session list longer than this is not taken: a count beyond it is no list of games.
    static constexpr std::uint32_t kMaxSessions = 1024;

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
    // Stores the trader's network id in the slot's entry, when the slot holds one, and posts the
    // GUI signal NetworkPlayers (0, slot, 0).
    void setPlayerTrader(std::uint8_t slot, std::uint32_t traderId);
    // Whether the host's table, as received, has a slot playing the trader with this network id
    // (never for 0, which names no trader).
    bool playsTrader(std::uint32_t traderId) const;

    // The list takes the count (surplus entries dropped from its end, empty places added); the
    // slot's entry is made when missing and takes the information. A slot outside the list is
    // not taken.
    void updateClient(std::uint8_t slot, std::uint8_t count, const Shared::ClientInfo& client);
    // A new line at the front, counted, and signalled to the GUI; the oldest beyond 128 goes.
    void addChatLine(std::uint8_t slot, const Core::WideString& text);
    const std::deque<ChatLine>& chatLines() const { return m_chatLines; }
    std::uint32_t chatLineCount() const { return m_chatLineCount; }
    // Away from the host's slot: the name of the host's entry (slot 0) for the removal message.
    void rememberHostName(std::uint8_t localSlot);
    // Another player was removed: the name of his entry is kept for the message, and the
    // messages proxy shows the removal. Nothing for a player the list does not hold.
    void announceRemoval(std::uint64_t peerId, UiProxyMessages& messages);
    // The name kept for the removal message.
    const Core::WideString& removedName() const { return m_removedName; }
    // Answers the pending dialog and opens the dialog of the reason (1 removed by the host,
    // 2 timed out, 3 the host's connection ended; none for others).
    void leaveGame(std::uint32_t reason);

    // The session list takes the count; an index inside it takes the entry.
    void setSessionEntry(std::uint32_t index, std::uint32_t count, std::int32_t key, std::uint64_t peerId,
                         const std::string& text, bool flag);
    // Every entry with the key takes the summary.
    void setSessionInfo(std::int32_t key, const Shared::ServerInfo& info);
    const std::vector<SessionEntry>& sessions() const { return m_sessions; }
    // The key of the game chosen on the network screen, which tests set.
    std::int32_t chosenSession() const { return m_chosenSession; }
    void setChosenSession(std::int32_t key) { m_chosenSession = key; }

    // The client whose GUI hears of the player list and the chat; none until it connects.
    void setClient(ClientContext* client) { m_client = client; }

    // Joins the proxy set (logged "UiProxyNet::connect").
    void connect(ClientContext* client);
    // Per frame, with the client time.
    void update(float time) { m_frameTime = time; }
    float lastUpdate() const { return m_frameTime; }

private:
    float m_frameTime = 0.0f;
    ClientContext* m_client = nullptr;
    std::vector<std::optional<PlayerEntry>> m_players;
    std::deque<ChatLine> m_chatLines;
    std::uint32_t m_chatLineCount = 0;
    Core::WideString m_removedName;
    std::vector<SessionEntry> m_sessions;
    std::int32_t m_gameMode = 0;
    std::int32_t m_chosenSession = -1;
    bool m_pendingVoiceChat = false;
    bool m_openDialog = false;
    bool m_inGame = false;
    bool m_waiting = false;
};

} // namespace Client
