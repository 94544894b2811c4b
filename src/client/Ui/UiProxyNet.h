#pragma once
// The network game proxy: the search for open network games and the list of games found, the
// joining player's request and the host's answers to the requests of others, the players of the
// running network game with their avatars and voice-chat mute state, the avatar choice, the chat,
// the lobby sign-in, sign-off and user-name dialogs, kicks, and the dialogs shown when the
// connection ends. Requests go to the server, the game object and the lobby account; dialogs
// open through the dialog list. Main thread only.

#include "core/Messaging/MessageQueue.h"
#include "core/RefPtr.h"
#include "core/WideString.h"
#include "shared/DbAction/Net/ClientInfo.h"
#include "shared/DbAction/Net/ServerInfo.h"
#include "shared/Request/GameRequests.h"

#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace Core {
class Message;
} // namespace Core

namespace Database {
class Trader;
} // namespace Database

namespace NGFxGUI {
class GuiMovieBase;
} // namespace NGFxGUI

namespace Client {

class ClientData;

// One row of the network-players screen.
struct UiNetPlayerRow {
    Core::WideString name;
    // The trader's first and last names, or the "still connecting" text.
    Core::WideString traderText;
    std::uint32_t ping = 0;
    std::uint8_t slot = 0;
    std::uint8_t avatar = 0;
    std::uint8_t tradeTown = 0;
    std::uint8_t speedFlag = 0;
    bool muted = false;
    bool talking = false; // the player's last voice value is above 0
    std::uint8_t observing = 0;
    bool valueH = false;
};

class UiProxyNet {
public:
    // The dialogs the proxy opens.
    static constexpr std::int32_t kJoinRequestDialog = 64;
    static constexpr std::int32_t kRejectedDialog = 65;
    static constexpr std::int32_t kKickingDialog = 66;
    static constexpr std::int32_t kKickedDialog = 67;
    static constexpr std::int32_t kServerEndedDialog = 68;
    static constexpr std::int32_t kTimeoutDialog = 69;
    static constexpr std::int32_t kWaitingDialog = 70;
    static constexpr std::int32_t kWaitingAbortDialog = 71;
    static constexpr std::int32_t kNameInvalidDialog = 73;
    static constexpr std::int32_t kNameInUseDialog = 74;
    static constexpr std::int32_t kNameMissingDialog = 75;
    static constexpr std::int32_t kNameFailedDialog = 76;
    static constexpr std::int32_t kSignedInOnlineDialog = 77;
    static constexpr std::int32_t kSignedInOfflineDialog = 78;
    static constexpr std::int32_t kSignedOffDialog = 79;
    static constexpr std::int32_t kOnlineNameDialog = 81;
    static constexpr std::int32_t kOfflineNameDialog = 82;
    static constexpr std::int32_t kAlreadyOnlineDialog = 83;
    static constexpr std::int32_t kDownloadDialog = 84;
    static constexpr std::int32_t kLoginNameMissingDialog = 85;
    // The windows of the state manager's table.
    static constexpr std::uint32_t kNameWindow = 49;
    static constexpr std::uint32_t kAvatarWindow = 50;
    // User messages of the messages proxy: a player was kicked, joined, left.
    static constexpr std::uint32_t kKickedMessage = 47;
    static constexpr std::uint32_t kJoinedMessage = 48;
    static constexpr std::uint32_t kLeftMessage = 49;

    // A game has at most four players; neither the players nor the waiting join requests are
    // sized beyond that, whatever count a peer sends.
    static constexpr std::size_t kMaxPlayers = 4;
    static constexpr std::size_t kMaxChatLines = 128;
    static constexpr std::size_t kMaxChatChars = Shared::GameChatRequest::kMaxChars;
    static constexpr std::size_t kMaxSearchHistory = 10;
    // A game list longer than this is not taken: a count beyond it is no list of games.
    static constexpr std::uint32_t kMaxGames = 1024;
    static constexpr std::uint8_t kNoSlot = 255;

    // gameRunning: the network overlay's display state.
    static constexpr std::int32_t kOverlayUnset = 4;
    static constexpr std::int32_t kOverlayNone = 0;
    static constexpr std::int32_t kOverlayGame = 1;

    // The account's sign-in results (GUI signal Account) and name results (GUI signal UserName).
    enum SignInResult : std::int32_t {
        kSignInAskOnlineName = 0,
        kSignInNameInvalid = 1,
        kSignInNameInUse = 2,
        kSignInAlreadyOnline = 3,
        kSignedIn = 4,
        kSignInAskOfflineName = 5,
        kSignedOff = 6,
    };
    enum NameResult : std::int32_t { kNameTaken = 0, kNameInvalid = 1, kNameInUse = 2, kNameFailed = 3 };

    // What the proxy keeps of a player slot: the host's entry and the pause value the server
    // reports for the slot.
    struct PlayerEntry {
        Shared::ClientInfo info;
        std::int32_t pauseValue = 0;
    };
    struct ChatLine {
        Core::WideString text;
        float time = 0.0f; // the client time of the update before the line arrived
        std::uint8_t slot = 0;
    };
    // A game of the list: its id (the join names it), its host's connection, the address text
    // and flag, and the summary its host sent.
    struct FoundGame {
        std::int32_t id = 0;
        std::uint64_t peerId = 0;
        std::string text;
        bool flag = false;
        Shared::ServerInfo info;
    };

    UiProxyNet() = default;
    UiProxyNet(const UiProxyNet&) = delete;
    UiProxyNet& operator=(const UiProxyNet&) = delete;
    ~UiProxyNet();

    ClientData* client() const { return m_client; }
    // The client alone, for a proxy not connected to the set.
    void setClient(ClientData* client) { m_client = client; }
    // Takes the client, empties the lists and subscribes the join, lobby and account messages.
    bool connect(ClientData* client);
    // The lists and flags cleared, the client and every subscription dropped.
    void reset();
    // Empties the players, chat lines, join requests, games and avatar choices; keeps the sign-in
    // flags.
    void clearGameLists();
    // Once a frame with the client time: the visible chat lines, a due lobby registration.
    void update(float time);

    // Players.
    void fillPlayerList(std::vector<UiNetPlayerRow>& rows) const;
    void onClientInfo(const Shared::ClientInfo& info, std::uint8_t slot, std::uint8_t count);
    void onTraderLinked(const Database::Trader* trader, std::uint8_t slot);
    std::size_t playerCount() const { return m_players.size(); }
    // The slot's entry, none for an empty slot or one outside the list.
    PlayerEntry* playerEntry(std::size_t slot);
    const PlayerEntry* playerEntry(std::size_t slot) const;
    // Whether the host's table names the trader (never for 0, which names none) as a slot's.
    bool playsTrader(std::uint32_t traderId) const;

    // Kicks.
    void askKick(std::uint8_t slot);
    void kickChosen(bool accepted);
    std::uint8_t kickSlot() const { return m_kickSlot; }
    void onPlayerKicked(std::uint64_t peerId);
    void onKickedByHost();
    void hostName(Core::WideString& name) const;
    const Core::WideString& kickName() const { return m_kickName; }

    // Join requests (host) and the own join (joined client).
    void onJoinRequest(const Core::Message& message);
    void answerJoinRequest(bool accept);
    void onJoinAnswer(const Core::Message& message);
    std::size_t joinRequestCount() const { return m_joinRequests.size(); }
    void joinChosenGame();
    void abortJoin();
    bool joinPending() const { return m_joinPending; }
    // The dialog the proxy closes itself; none when none is open.
    NGFxGUI::GuiMovieBase* pendingDialog() const { return m_pendingDialog.get(); }
    // Closes the open network-status dialog, if any.
    void closeNetworkDialog() { closePendingDialog(); }

    // Chat.
    void sendChat(const Core::WideString& text);
    void onChat(std::uint8_t slot, const Core::WideString& text);
    const std::deque<ChatLine>& chatLines() const { return m_chatLines; }
    std::int32_t visibleChatLines() const { return m_visibleChatLines; }
    // How long a line stays among the recent lines, in seconds (the options' chat display time).
    std::uint32_t chatDisplayTime() const { return m_chatDisplayTime; }

    // Games.
    void chooseGame(std::int32_t index);
    std::int32_t chosenGame() const { return m_chosenGame; }
    void searchGames();
    // Trims blanks at both ends; false for a name with a tab, carriage return or line feed.
    static bool validateUserName(Core::WideString& text);
    void searchGamesOfUser(const Core::WideString& name);
    void searchHistory(std::vector<Core::WideString>& out) const;
    // An entry of the search's result list: the list takes the count, the index the entry.
    void onGameFound(std::uint32_t index, std::uint32_t count, std::int32_t id, std::uint64_t peerId,
                     const std::string& text, bool flag);
    // The summary of the game with the id.
    void onGameInfo(std::int32_t id, const Shared::ServerInfo& info);
    const std::vector<FoundGame>& games() const { return m_games; }
    void prepareNetworkScreen();

    // Lobby account and user name.
    void signIn();
    void signOff();
    bool openNameWindow();
    void changeUserName(const Core::WideString& name);
    void cancelNameWindow();
    void closeNameWindow();
    void onNameResult(const Core::Message& signal);
    void onSignInResult(const Core::Message& signal);
    bool signingIn() const { return m_signingIn; }
    bool offlineNameNeeded() const { return m_offlineNameNeeded; }
    bool nameWindowOpen() const { return m_nameWindowOpen; }

    // Avatars.
    std::uint8_t ownAvatar() const;
    void rebuildAvatarChoices();
    void stepAvatarChoice(bool forward);
    void applyAvatarChoice();
    void openAvatarWindow();
    const std::vector<std::uint8_t>& avatarChoices() const { return m_avatarChoices; }
    std::int32_t avatarChoice() const { return m_avatarChoice; }

    // Voice chat.
    bool isPlayerMuted(std::uint8_t slot) const;
    void setPlayerMuted(std::uint8_t slot, bool muted);

    // The lobby's view of a registered game.
    void notifyLobbyPlayer(const Core::WideString& name, bool joined);
    void notifyLobbyGame();
    void registerGame(bool registering);
    void onRegistrationMessage(const Core::Message& message);
    // 0 without lobby status; 1 idle, 2 connected, 3 connecting or resigning.
    std::int32_t lobbyStatus() const;

    // The end of the connection (1 kicked, 2 time-out, 3 the host ended the game, 0 left).
    void onDisconnect(std::uint32_t reason);

    // The network overlay.
    void setGameRunning(std::int32_t state);
    void toggleOverlayPanel(std::int32_t panel);
    std::int32_t gameRunning() const { return m_gameRunning; }

    // What the network dialogs show of peers and the lobby (the dialog escapes and caps it).
    Core::WideString dialogPeerName(std::string_view className);
    // The joining client's download progress in percent, -1 without a report.
    std::int32_t connectProgress() const;

    // The kind of game chosen on the front end: 0 single player; 1 and 2 hosted games, 2 on the
    // Internet when the options allow it.
    std::int32_t gameMode() const { return m_gameMode; }
    void setGameMode(std::int32_t mode) { m_gameMode = mode; }
    // A voice-chat setting changed while no game ran; applied when the sea map is entered.
    bool hasPendingVoiceChat() const { return m_pendingVoiceChat; }
    void setPendingVoiceChat(bool pending) { m_pendingVoiceChat = pending; }
    void applyPendingVoiceChat() { m_pendingVoiceChat = false; }

    float time() const { return m_time; }

private:
    void signal(std::uint32_t id, std::int32_t a, std::int32_t b, std::int32_t c) const;
    // Opens the dialog through the building proxy's dialog list; its movie, or none.
    NGFxGUI::GuiMovieBase* openDialog(std::int32_t kind);
    // Closes the pending dialog's movie and takes its entry off the dialog list.
    void closePendingDialog();
    bool isOwn(const Shared::ClientInfo& info) const;
    std::uint8_t localSlot() const;
    void saveUserName();
    bool downloadUnfinished() const;

    ClientData* m_client = nullptr;
    std::vector<FoundGame> m_games;
    std::vector<std::unique_ptr<PlayerEntry>> m_players;
    std::deque<ChatLine> m_chatLines;
    std::int32_t m_gameRunning = kOverlayUnset;
    float m_time = 0.0f;
    std::int32_t m_chosenGame = 0;
    std::int32_t m_visibleChatLines = 0;
    std::uint32_t m_chatDisplayTime = 0;
    std::uint8_t m_kickSlot = kNoSlot;
    std::deque<Shared::ClientInfo> m_joinRequests;
    bool m_nameWindowOpen = false;
    Core::RefPtr<NGFxGUI::GuiMovieBase> m_pendingDialog;
    std::int32_t m_pendingKind = 0; // the dialog kind of m_pendingDialog
    Core::WideString m_enteredName;
    Core::WideString m_kickName;
    std::vector<Core::MessageQueue::ConnectionRef> m_handles;
    bool m_signingIn = false;
    bool m_offlineNameNeeded = false;
    bool m_joinPending = false;
    bool m_avatarWindowOpen = false;
    bool m_registrationDue = false;
    std::vector<std::uint8_t> m_avatarChoices;
    std::int32_t m_avatarChoice = 0;
    std::int32_t m_gameMode = 0;
    bool m_pendingVoiceChat = false;
};

} // namespace Client
