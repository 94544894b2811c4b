/*
 * Keeps the client's picture of a network session (players, chat, found games, join requests,
 * lobby account, avatars) and turns changes in it into dialogs, window requests and GUI signals.
 * Input arrives both through the message handlers that connect() registers and through direct
 * calls such as onClientInfo() and onGameFound(). The user's decisions go the other way, as
 * actions in the send queue or calls on the server access, the account and the lobby. Players are
 * stored by slot: slot 0 is the host, and a peerId of 0 marks a free slot. Dialogs that wait for
 * an outcome are held in m_pendingDialog, with m_pendingKind telling which one it is. Without a
 * client from connect(), signals and dialogs are silently dropped.
 */
#include "client/Ui/UiProxyNet.h"

#include "client/Action/Send/ActionGame.h"
#include "client/Action/Send/ActionPlayer.h"
#include "client/Action/Send/SendActionQueue.h"
#include "client/ClientData.h"
#include "client/GuiSignal.h"
#include "client/GuiSignalDispatcher.h"
#include "client/Ui/UiProxyMessages.h"
#include "client/Ui/UiProxyOffice.h"
#include "client/MainApp.h"
#include "client/MessageMatchmaking.h"
#include "client/ServerAccess.h"
#include "client/Simulation/Simulation.h"
#include "client/State/StateMgr.h"
#include "client/Ui/Observation.h"
#include "client/Ui/TextHelpers.h"
#include "client/Ui/UiDialogList.h"
#include "client/Ui/UiProxyBuilding.h"
#include "client/Ui/UiProxyGame.h"
#include "client/Ui/UiProxySet.h"
#include "client/UserAccount.h"
#include "client/UserOptions.h"
#include "database/Traders/PlayerData.h"
#include "database/Traders/Trader.h"
#include "l10n/L10n.h"
#include "services/gui/CGFxPlayer.h"
#include "services/gui/GuiMovieBase.h"
#include "services/integration/Voice/Voice_Win32.h"
#include "shared/Data/Files/DataMgr.h"
#include "shared/Net/MessageJoinAccept.h"
#include "shared/Net/MessageJoinRequest.h"
#include "shared/Sync/Translation.h"

#include <algorithm>

namespace Client {

namespace {

// Just these four code units count as blank; other Unicode spaces, such as the no-break space,
// stay in a name.
bool isBlank(char16_t unit) { return unit == u' ' || unit == u'\t' || unit == u'\r' || unit == u'\n'; }

// Returns the first argument of a GUI signal, which the result handlers switch on. A message of
// another type gives -1 instead of failing the cast.
std::int32_t signalCode(const Core::Message& message)
{
    const auto* signal = dynamic_cast<const GuiSignal*>(&message);
    return signal != nullptr ? signal->a() : -1;
}

} // namespace

UiProxyNet::~UiProxyNet() = default;

// Binds the proxy to a client and starts with empty lists and flags. A null client is accepted: no
// handlers are registered then, and the chat display time becomes 0.
bool UiProxyNet::connect(ClientData* client)
{
    // The client has to be stored before the overlay is switched off below, because signal() finds
    // its dispatcher through m_client.
    m_client = client;
    m_games.clear();
    m_players.clear();
    m_chatLines.clear();
    m_visibleChatLines = 0;
    if (m_gameRunning != kOverlayNone) {
        m_gameRunning = kOverlayNone;
        signal(static_cast<std::uint32_t>(GuiSignalId::NetworkOverlay), 0, -1, 0);
    }
    // Handles of an earlier connect() are dropped first, so the vector holds just those that
    // belong to the present client.
    m_handles.clear();
    if (Core::MessageQueue* queue = client != nullptr ? client->getMessageQueue() : nullptr) {
        m_handles.push_back(queue->connect(Shared::MessageJoinRequest::kId, this, &UiProxyNet::onJoinRequest));
        m_handles.push_back(queue->connect(Shared::MessageJoinAccept::kId, this, &UiProxyNet::onJoinAnswer));
        m_handles.push_back(queue->connect(MessageMatchmaking::kId, this, &UiProxyNet::onRegistrationMessage));
    }
    // Results of naming and signing in come through the GUI player's own queue, not through the
    // client's queue used above.
    if (NGFxGUI::CGFxPlayer* player = client != nullptr ? client->getGuiPlayer() : nullptr) {
        Core::MessageQueue& gui = player->messageQueue();
        m_handles.push_back(gui.connect(GuiSignal::messageId(GuiSignalId::UserName), this, &UiProxyNet::onNameResult));
        m_handles.push_back(gui.connect(GuiSignal::messageId(GuiSignalId::Account), this, &UiProxyNet::onSignInResult));
    }
    m_signingIn = false;
    m_offlineNameNeeded = false;
    m_nameWindowOpen = false;
    m_avatarWindowOpen = false;
    m_registrationDue = false;
    const UserOptions* options = client != nullptr ? client->getUserOptions() : nullptr;
    // A negative option is raised to 0 before the cast. Without that, -1 would become 4294967295
    // and old chat lines would practically never expire.
    m_chatDisplayTime =
        options != nullptr ? static_cast<std::uint32_t>(std::max(options->current.values.game.chatDisplayTime, 0)) : 0;
    return true;
}

// Forgets the session and the client. No signal is sent for the emptied lists, and later calls
// find m_client null and fall back to their empty results.
void UiProxyNet::reset()
{
    clearGameLists();
    m_pendingDialog.reset();
    m_client = nullptr;
    m_handles.clear();
}

// Drops what belongs to one session but keeps the client and the handlers, so the proxy can go on
// to the next game. The sign-in flags are left alone, as they concern the account and not the
// game.
void UiProxyNet::clearGameLists()
{
    m_players.clear();
    m_chatLines.clear();
    m_visibleChatLines = 0;
    m_joinRequests.clear();
    m_games.clear();
    m_avatarChoices.clear();
    m_avatarChoice = 0;
    m_avatarWindowOpen = false;
    m_joinPending = false;
    m_nameWindowOpen = false;
    m_registrationDue = false;
}

// Runs once per tick: it stores the time that onChat() stamps on new lines, recounts the visible
// chat lines and repeats a registration that failed.
void UiProxyNet::update(float time)
{
    m_time = time;
    const float oldest = time - static_cast<float>(m_chatDisplayTime);
    std::int32_t count = 0;
    // Lines are stored newest first, so the count can stop at the first one that is too old. With
    // time 100 and a display time of 10 the limit is 90: lines stamped 98, 91 and 85 give a count
    // of 2. A line exactly at the limit still counts.
    for (const ChatLine& line : m_chatLines) {
        if (line.time < oldest) {
            break;
        }
        ++count;
    }
    if (count != m_visibleChatLines) {
        m_visibleChatLines = count;
        // The 1 marks a change in the number of visible lines; onChat() sends the same signal with
        // 0 for a new line.
        signal(static_cast<std::uint32_t>(GuiSignalId::Chat), 1, -1, 0);
    }
    if (m_registrationDue) {
        // The flag is cleared before the call, so a failure reported while registering can set it
        // again and lead to another try on the next update.
        m_registrationDue = false;
        registerGame(true);
    }
}

// ---- players

void UiProxyNet::fillPlayerList(std::vector<UiNetPlayerRow>& rows) const
{
    rows.clear();
    Shared::Translation* ids = m_client != nullptr ? m_client->getTranslation() : nullptr;
    for (std::size_t slot = 0; slot < m_players.size(); ++slot) {
        const PlayerEntry* entry = m_players[slot].get();
        if (entry == nullptr || entry->info.peerId == 0 || entry->info.avatar == Shared::ClientInfo::kNoAvatar) {
            continue;
        }
        const Shared::ClientInfo& info = entry->info;
        UiNetPlayerRow row;
        row.name.assign(info.name);
        // The trader is looked up by id each time instead of being stored as a pointer. If the id
        // is 0, unknown or belongs to another type, the row shows the connecting text below.
        const auto* trader = ids != nullptr && info.traderId != 0
                                 ? dynamic_cast<const Database::Trader*>(ids->find(info.traderId))
                                 : nullptr;
        if (trader != nullptr && trader->playerData) {
            row.traderText = Core::fromTextId("ID_FMT_TRADER_NAME");
            textReplaceArgs2(row.traderText, trader->playerData->firstName(), trader->playerData->secondName());
        } else {
            row.traderText = Core::fromTextId("ID_GUI_TRADERCONNECT");
        }
        row.ping = info.ping;
        row.slot = static_cast<std::uint8_t>(slot);
        row.avatar = info.avatar;
        row.tradeTown = info.tradeTown;
        row.speedFlag = info.speedFlag;
        row.muted = isPlayerMuted(row.slot);
        row.talking = static_cast<std::int32_t>(info.voice) > 0;
        row.observing = info.observing;
        row.valueH = info.valueH != 0;
        rows.push_back(std::move(row));
    }
}

// Takes over the state of one slot and works out from the difference to the old state what
// happened: a player entered, left or changed his avatar. The count sets the size of the list, so
// slots beyond it are dropped; a slot outside the list is not stored, but the signal at the end
// still goes out.
void UiProxyNet::onClientInfo(const Shared::ClientInfo& info, std::uint8_t slot, std::uint8_t count)
{
    // The own entry is recognised by peerId, and this is where the client learns which slot it
    // has. localSlot() reads that value back, so host checks, chat and muting depend on it.
    if (isOwn(info)) {
        if (StateMgr* states = m_client != nullptr ? m_client->getStateMgr() : nullptr) {
            states->observation().setLocalPlayerSlot(slot);
        }
    }
    m_players.resize(std::min<std::size_t>(count, kMaxPlayers));
    if (slot < m_players.size()) {
        if (!m_players[slot]) {
            m_players[slot] = std::make_unique<PlayerEntry>();
        }
        Shared::ClientInfo& stored = m_players[slot]->info;
        // A copy is needed, because the messages below compare with the old state and stored is
        // overwritten further down. When a player leaves, the name is taken from this copy, since
        // the new info describes a free slot.
        const Shared::ClientInfo old = stored;
        UiProxyMessages* messages = m_client != nullptr && m_client->getUiProxies() != nullptr
                                        ? &m_client->getUiProxies()->messages()
                                        : nullptr;
        bool rebuild = false;
        if (slot != 0 && old.peerId == 0 && !isOwn(info)) {
            // A player enters the slot: he is announced once his avatar is known.
        } else if (info.peerId == 0 && !isOwn(old)) {
            if (messages != nullptr) {
                messages->playSignal(kLeftMessage, slot, 0, 0, old.name.view());
            }
            notifyLobbyPlayer(old.name, false);
        } else if (info.avatar != old.avatar) {
            if (isOwn(info)) {
                // The own avatar has changed, which is the answer to applyAvatarChoice(), so the
                // selection window has done its work. m_client needs no check here: isOwn() is
                // true only with a client.
                if (m_avatarWindowOpen) {
                    if (StateMgr* states = m_client->getStateMgr()) {
                        states->requestWindow(kAvatarWindow, false);
                    }
                    m_avatarWindowOpen = false;
                }
            } else {
                // Another player's avatar may free or block a choice in the open window. The
                // rebuild is only noted here, because rebuildAvatarChoices() reads m_players and
                // must see the new info.
                rebuild = m_avatarWindowOpen;
                // Going from no avatar to a real one is the moment a player counts as joined.
                // Later changes of avatar are not announced, and neither is the host in slot 0.
                if (old.avatar == Shared::ClientInfo::kNoAvatar && slot != 0) {
                    if (messages != nullptr) {
                        messages->playSignal(kJoinedMessage, slot, 0, 0, info.name.view());
                    }
                    notifyLobbyPlayer(info.name, true);
                }
            }
        }
        stored = info;
        if (rebuild) {
            rebuildAvatarChoices();
        }
    }
    signal(static_cast<std::uint32_t>(GuiSignalId::NetworkPlayers), 0, slot, 0);
}

// Sets the trader of a slot without waiting for a new client info; null unlinks it. The next
// onClientInfo() for the slot replaces the value with the one it carries.
void UiProxyNet::onTraderLinked(const Database::Trader* trader, std::uint8_t slot)
{
    if (PlayerEntry* entry = playerEntry(slot)) {
        entry->info.traderId = trader != nullptr ? trader->id() : 0;
    }
    signal(static_cast<std::uint32_t>(GuiSignalId::NetworkPlayers), 0, slot, 0);
}

// Returns null both for a slot outside the list and for one that has never been filled, so callers
// need a single check. A non-null entry may still be free, which its peerId of 0 shows.
UiProxyNet::PlayerEntry* UiProxyNet::playerEntry(std::size_t slot)
{
    return slot < m_players.size() ? m_players[slot].get() : nullptr;
}

const UiProxyNet::PlayerEntry* UiProxyNet::playerEntry(std::size_t slot) const
{
    return slot < m_players.size() ? m_players[slot].get() : nullptr;
}

// An id of 0 means that no trader is linked. It is ruled out first, because it would otherwise
// match players who have not got a trader yet.
bool UiProxyNet::playsTrader(std::uint32_t traderId) const
{
    return traderId != 0 && std::any_of(m_players.begin(), m_players.end(), [&](const auto& entry) {
               return entry && entry->info.traderId == traderId;
           });
}

// ---- kicks

void UiProxyNet::askKick(std::uint8_t slot)
{
    const PlayerEntry* entry = playerEntry(slot);
    if (slot == 0 || localSlot() != 0 || entry == nullptr || entry->info.peerId == 0) {
        return;
    }
    // The slot is stored before the dialog opens, because dialogPeerName() finds the name to show
    // through m_kickSlot.
    m_kickSlot = slot;
    openDialog(kKickingDialog);
}

void UiProxyNet::kickChosen(bool accepted)
{
    const PlayerEntry* entry = playerEntry(m_kickSlot);
    ServerAccess* game = m_client != nullptr ? m_client->getServerAccess() : nullptr;
    SendActionQueue* queue = m_client != nullptr ? m_client->getSendQueue() : nullptr;
    // All conditions are tested again, since the player may have left while the dialog was open.
    // He is then no longer in the slot, and no action is sent.
    if (accepted && m_kickSlot != 0 && localSlot() == 0 && entry != nullptr && entry->info.peerId != 0 &&
        game != nullptr && queue != nullptr) {
        queue->push(new ActionGameKick(game->getOwnGuid(), entry->info.peerId));
    }
    // The choice is used up whatever the answer was, so a second call cannot kick the same slot
    // again.
    m_kickSlot = kNoSlot;
}

// Announces the kick with the name from the player list, so it has to run while the player's entry
// still holds his peerId. An unknown peerId is ignored.
void UiProxyNet::onPlayerKicked(std::uint64_t peerId)
{
    for (const auto& entry : m_players) {
        if (entry && entry->info.peerId == peerId) {
            m_kickName.assign(entry->info.name);
            if (UiProxySet* proxies = m_client != nullptr ? m_client->getUiProxies() : nullptr) {
                proxies->messages().playSignal(kKickedMessage, 0, 0, 0, m_kickName.view());
            }
            return;
        }
    }
}

// Runs on the kicked client and remembers the host's name for the kicked dialog. It has to come
// before the player list is cleared; on the host itself, or without a known slot, it does nothing.
void UiProxyNet::onKickedByHost()
{
    const std::uint8_t local = localSlot();
    if (local > 0 && local != kNoSlot && playerEntry(0) != nullptr) {
        m_kickName.assign(playerEntry(0)->info.name);
    }
}

void UiProxyNet::hostName(Core::WideString& name) const
{
    const PlayerEntry* host = playerEntry(0);
    name = host != nullptr ? host->info.name : Core::WideString();
}

// ---- joining

void UiProxyNet::onJoinRequest(const Core::Message& message)
{
    const auto* request = dynamic_cast<const Shared::MessageJoinRequest*>(&message);
    ServerAccess* game = m_client != nullptr ? m_client->getServerAccess() : nullptr;
    if (request == nullptr || game == nullptr || game->getState() != ServerAccess::kStateHosting) {
        return;
    }
    Shared::ClientInfo info = request->info();
    info.capName();
    // More players than a game holds cannot be waiting: the surplus is refused at once.
    if (m_joinRequests.size() >= kMaxPlayers) {
        game->acceptJoin(false, info);
        return;
    }
    m_joinRequests.push_back(std::move(info));
    // A dialog opens just for the first request in an empty queue. If A and then B ask, B is only
    // queued; answering A removes it and opens the dialog for B.
    if (m_joinRequests.size() == 1) {
        m_pendingDialog = openDialog(kJoinRequestDialog);
        m_pendingKind = kJoinRequestDialog;
    }
}

// Answers the request at the front and moves on to the next one. Without a waiting request the
// call has no effect, so a repeated answer does no harm to the queue.
void UiProxyNet::answerJoinRequest(bool accept)
{
    if (m_joinRequests.empty()) {
        return;
    }
    m_pendingDialog.reset();
    if (ServerAccess* game = m_client != nullptr ? m_client->getServerAccess() : nullptr) {
        game->acceptJoin(accept, m_joinRequests.front());
    }
    // The answered request must be gone before the next dialog opens, because dialogPeerName()
    // takes the name from the front of the queue.
    m_joinRequests.pop_front();
    if (!m_joinRequests.empty()) {
        m_pendingDialog = openDialog(kJoinRequestDialog);
        m_pendingKind = kJoinRequestDialog;
    }
}

// Ends the wait that joinChosenGame() began: the waiting dialog closes and is replaced by the
// download dialog or by the refusal. Answers are ignored unless the client is in the joined state.
void UiProxyNet::onJoinAnswer(const Core::Message& message)
{
    const auto* answer = dynamic_cast<const Shared::MessageJoinAccept*>(&message);
    ServerAccess* game = m_client != nullptr ? m_client->getServerAccess() : nullptr;
    if (answer == nullptr || game == nullptr || game->getState() != ServerAccess::kStateJoined) {
        return;
    }
    closePendingDialog();
    if (answer->accepted()) {
        m_pendingDialog = openDialog(kDownloadDialog);
        m_pendingKind = kDownloadDialog;
    } else {
        // This dialog is not kept in m_pendingDialog, so closePendingDialog() does not touch it
        // and it stays until the user has dealt with it.
        openDialog(kRejectedDialog);
        if (UiProxySet* proxies = m_client->getUiProxies()) {
            proxies->game().showNetworkScreen(true, false);
        }
    }
    m_joinPending = false;
}

// Asks to join the game picked by chooseGame(). While one request is open, further calls are
// ignored, so a double click sends a single request.
void UiProxyNet::joinChosenGame()
{
    if (m_joinPending) {
        return;
    }
    // The game is searched by id and not by index, because the list may have been cleared or
    // refilled since it was chosen.
    const auto found = std::find_if(m_games.begin(), m_games.end(),
                                    [&](const FoundGame& game) { return game.id == m_chosenGame; });
    ServerAccess* game = m_client != nullptr ? m_client->getServerAccess() : nullptr;
    if (found != m_games.end() && game != nullptr) {
        Shared::ClientInfo info;
        if (const UserAccount* account = m_client->getUserAccount()) {
            info.name.assign(account->userName());
        }
        game->requestJoin(static_cast<std::uint32_t>(found->id), info);
        m_pendingDialog = openDialog(kWaitingAbortDialog);
        m_pendingKind = kWaitingAbortDialog;
        m_joinPending = true;
    }
    m_chosenGame = 0;
}

// Handles the cancel of the waiting or download dialog. With an unanswered request, or a download
// at 42 percent, it returns to the network screen; with a download at 100 percent it only lets go
// of the dialog.
void UiProxyNet::abortJoin()
{
    if (!m_pendingDialog) {
        return;
    }
    // The download dialog answers by itself once the world has arrived: only a cancel while it
    // still arrives leaves the game.
    const bool downloading = m_pendingKind == kDownloadDialog;
    const bool abort = m_joinPending || (downloading && downloadUnfinished());
    const StateMgr* states = m_client != nullptr ? m_client->getStateMgr() : nullptr;
    if (!abort) {
        if (downloading) {
            m_pendingDialog.reset();
        }
        return;
    }
    // Leaving is possible only while the state manager is still setting up the network game;
    // outside that state the cancel has no effect and the dialog stays pending.
    if (states == nullptr || (states->currentState() & StateMgr::kInitNetGame) == 0) {
        return;
    }
    m_pendingDialog.reset();
    if (UiProxySet* proxies = m_client->getUiProxies()) {
        proxies->game().showNetworkScreen(true, true);
    }
}

// Gives the percentage of the world's transfer, 0 between acceptance and the first data, or -1 if
// no transfer is expected.
std::int32_t UiProxyNet::connectProgress() const
{
    ServerAccess* game = m_client != nullptr ? m_client->getServerAccess() : nullptr;
    if (game == nullptr) {
        return -1;
    }
    std::uint8_t percent = 0;
    if (game->getLoadProgress(percent)) {
        return percent;
    }
    // Accepted, and the world's transfer has not begun yet.
    if (m_pendingDialog && m_pendingKind == kDownloadDialog && !game->isWorldSynchronised()) {
        return 0;
    }
    return -1;
}

// True from 0 to 99. Both 100 and the -1 for no transfer give false, so neither makes abortJoin()
// leave the game.
bool UiProxyNet::downloadUnfinished() const
{
    const std::int32_t progress = connectProgress();
    return progress >= 0 && progress < 100;
}

// ---- chat

void UiProxyNet::sendChat(const Core::WideString& text)
{
    if (SendActionQueue* queue = m_client != nullptr ? m_client->getSendQueue() : nullptr) {
        queue->push(new ActionGameChat(localSlot(), text));
    }
}

// Stores a received line at the front, which keeps the list newest first as update() needs it.
// Lines from slots without an entry are dropped, and longer texts are cut to kMaxChatChars code
// units.
void UiProxyNet::onChat(std::uint8_t slot, const Core::WideString& text)
{
    if (playerEntry(slot) == nullptr) {
        return;
    }
    const std::u16string_view view = text.view();
    ChatLine line;
    line.text = Core::WideString(view.substr(0, std::min(view.size(), kMaxChatChars)));
    // The stamp is the time of the last update(), not an exact time of arrival, so it is on the
    // same scale as the limit computed there.
    line.time = m_time;
    line.slot = slot;
    m_chatLines.push_front(std::move(line));
    // Counted at once, so that the next update() normally finds the number unchanged and does not
    // signal the same line a second time.
    ++m_visibleChatLines;
    signal(static_cast<std::uint32_t>(GuiSignalId::Chat), 0, -1, 0);
    if (m_chatLines.size() > kMaxChatLines) {
        m_chatLines.pop_back();
    }
}

// ---- games

void UiProxyNet::chooseGame(std::int32_t index)
{
    if (index < 0 || static_cast<std::size_t>(index) >= m_games.size()) {
        return;
    }
    const std::int32_t id = m_games[static_cast<std::size_t>(index)].id;
    // Server details are requested only when the choice changes, so repeated clicks on one row
    // cause no traffic. The reply is stored by onGameInfo(), which finds the game by id.
    if (id != m_chosenGame) {
        if (ServerAccess* game = m_client != nullptr ? m_client->getServerAccess() : nullptr) {
            game->requestServerInfo(static_cast<std::uint32_t>(id));
        }
    }
    m_chosenGame = id;
}

// Empties the list and the choice before starting the search, so that onGameFound() fills a list
// free of older results.
void UiProxyNet::searchGames()
{
    ServerAccess* game = m_client != nullptr ? m_client->getServerAccess() : nullptr;
    if (game == nullptr || game->getState() != ServerAccess::kStateJoined) {
        return;
    }
    m_games.clear();
    signal(static_cast<std::uint32_t>(GuiSignalId::SessionList), 0, 0, 0);
    m_chosenGame = 0;
    game->startLanSearch();
}

// Trims blanks at both ends in place and reports whether the rest is usable as a name. A text of
// two blanks, Anna and a tab becomes Anna and is valid; a tab between two letters stays and makes
// it invalid. A text of blanks alone becomes empty and still counts as valid, so callers that need
// a name must test for that themselves.
bool UiProxyNet::validateUserName(Core::WideString& text)
{
    std::u16string_view view = text.view();
    if (!view.empty()) {
        std::size_t front = 0;
        while (front < view.size() && isBlank(view[front])) {
            ++front;
        }
        if (front == view.size()) {
            text = Core::WideString();
        } else {
            std::size_t back = view.size();
            while (back > front && isBlank(view[back - 1])) {
                --back;
            }
            text = Core::WideString(view.substr(front, back - front));
        }
    }
    const std::u16string_view trimmed = text.view();
    return std::none_of(trimmed.begin(), trimmed.end(),
                        [](char16_t unit) { return unit == u'\n' || unit == u'\r' || unit == u'\t'; });
}

// Searches the lobby for a user's games and records the name in the search history. An invalid
// name changes neither the list nor the history.
void UiProxyNet::searchGamesOfUser(const Core::WideString& name)
{
    Core::WideString trimmed = name;
    if (!validateUserName(trimmed)) {
        return;
    }
    m_games.clear();
    signal(static_cast<std::uint32_t>(GuiSignalId::SessionList), 0, 0, 0);
    m_chosenGame = 0;
    if (ServerAccess* game = m_client != nullptr ? m_client->getServerAccess() : nullptr) {
        game->searchLobbyGames(trimmed);
    }
    UserOptions* options = m_client != nullptr ? m_client->getUserOptions() : nullptr;
    if (options == nullptr) {
        return;
    }
    std::vector<std::u16string>& history = options->current.values.game.recentNames;
    const std::u16string entry(trimmed.view());
    const auto found = std::find(history.begin(), history.end(), entry);
    // The history is ordered by last use and holds no duplicates. A new name goes to the front and
    // pushes out the oldest one beyond kMaxSearchHistory.
    if (found == history.end()) {
        history.insert(history.begin(), entry);
        if (history.size() > kMaxSearchHistory) {
            history.pop_back();
        }
    } else if (found != history.begin()) {
        // Moves the known name to the front and keeps the order of the rest: with A, B, C and a
        // search for C, the result is C, A, B.
        std::rotate(history.begin(), found, found + 1);
    }
    options->save();
}

void UiProxyNet::searchHistory(std::vector<Core::WideString>& out) const
{
    out.clear();
    const UserOptions* options = m_client != nullptr ? m_client->getUserOptions() : nullptr;
    if (options == nullptr) {
        return;
    }
    for (const std::u16string& name : options->current.values.game.recentNames) {
        out.emplace_back(name);
    }
}

// Each report carries the total number of games and one entry of the list. The list is resized
// every time, so the reports may come in any order, and an index beyond the total is ignored. A
// total above kMaxGames discards the whole report.
void UiProxyNet::onGameFound(std::uint32_t index, std::uint32_t count, std::int32_t id, std::uint64_t peerId,
                             const std::string& text, bool flag)
{
    if (count > kMaxGames) {
        return;
    }
    m_games.resize(count);
    if (index < m_games.size()) {
        FoundGame& game = m_games[index];
        game.id = id;
        game.peerId = peerId;
        game.text = text;
        game.flag = flag;
    }
}

void UiProxyNet::onGameInfo(std::int32_t id, const Shared::ServerInfo& info)
{
    for (FoundGame& game : m_games) {
        if (game.id == id) {
            game.info = info;
        }
    }
}

void UiProxyNet::prepareNetworkScreen() { m_games.clear(); }

// ---- the lobby account

void UiProxyNet::signIn()
{
    UserAccount* account = m_client != nullptr ? m_client->getUserAccount() : nullptr;
    if (m_signingIn || m_offlineNameNeeded || account == nullptr) {
        return;
    }
    if (!account->signInName().empty()) {
        account->signIn();
        m_pendingDialog = openDialog(kWaitingDialog);
        m_pendingKind = kWaitingDialog;
        m_signingIn = true;
    } else {
        openDialog(kLoginNameMissingDialog);
        m_offlineNameNeeded = true;
    }
}

// Signing off makes sense only from a local profile or a signed-in account. The waiting dialog
// opened here is closed by onSignInResult().
void UiProxyNet::signOff()
{
    UserAccount* account = m_client != nullptr ? m_client->getUserAccount() : nullptr;
    if (account == nullptr || (account->accountState() != UserAccount::kLocalProfile &&
                               account->accountState() != UserAccount::kSignedIn)) {
        return;
    }
    account->signOut();
    m_pendingDialog = openDialog(kWaitingAbortDialog);
    m_pendingKind = kWaitingAbortDialog;
}

// The request is made only if the state manager allows the window at this moment; the result tells
// the caller whether it was. An already open window also gives false.
bool UiProxyNet::openNameWindow()
{
    StateMgr* states = m_client != nullptr ? m_client->getStateMgr() : nullptr;
    if (m_nameWindowOpen || states == nullptr || !states->canOpenWindow(kNameWindow, true)) {
        return false;
    }
    states->pushWindowRequest(kNameWindow, true);
    m_nameWindowOpen = true;
    return true;
}

// The same window serves three purposes. During an online sign-in the name continues that sign-in,
// after m_offlineNameNeeded it selects a local profile, and otherwise it renames the present
// account.
void UiProxyNet::changeUserName(const Core::WideString& name)
{
    UserAccount* account = m_client != nullptr ? m_client->getUserAccount() : nullptr;
    if (!m_nameWindowOpen || account == nullptr) {
        return;
    }
    m_enteredName = name;
    if (m_signingIn) {
        account->signInWithName(m_enteredName);
        m_pendingDialog = openDialog(kWaitingDialog);
        m_pendingKind = kWaitingDialog;
    } else if (m_offlineNameNeeded) {
        account->useLocalProfile(m_enteredName);
    } else {
        account->changeName(name);
        // Only a signed-in account has to wait for an answer to the new name; it arrives in
        // onNameResult(), which closes this dialog.
        if (account->accountState() == UserAccount::kSignedIn) {
            m_pendingDialog = openDialog(kWaitingDialog);
            m_pendingKind = kWaitingDialog;
        }
    }
}

// Cancelling also ends a sign-in that was waiting for a name: both flags are cleared, so signIn()
// can start afresh.
void UiProxyNet::cancelNameWindow()
{
    if (!m_nameWindowOpen) {
        return;
    }
    const UserAccount* account = m_client != nullptr ? m_client->getUserAccount() : nullptr;
    if (account != nullptr && account->userName().isEmpty()) {
        openDialog(kNameMissingDialog);
    }
    closeNameWindow();
    m_signingIn = false;
    m_offlineNameNeeded = false;
}

void UiProxyNet::closeNameWindow()
{
    if (!m_nameWindowOpen) {
        return;
    }
    StateMgr* states = m_client != nullptr ? m_client->getStateMgr() : nullptr;
    if (states != nullptr && states->canOpenWindow(kNameWindow, false)) {
        states->pushWindowRequest(kNameWindow, false);
    }
    // The state here is cleared even if the state manager refused the request, so that
    // openNameWindow() is not blocked by a stale flag.
    m_enteredName = Core::WideString();
    m_nameWindowOpen = false;
}

// Handles the answer to a name change, but only while the name window is open. An invalid or used
// name leaves the window open for another try; the other results close it.
void UiProxyNet::onNameResult(const Core::Message& message)
{
    if (m_client == nullptr || !m_nameWindowOpen) {
        return;
    }
    closePendingDialog();
    switch (signalCode(message)) {
    case kNameTaken:
        saveUserName();
        closeNameWindow();
        break;
    case kNameInvalid: openDialog(kNameInvalidDialog); break;
    case kNameInUse: openDialog(kNameInUseDialog); break;
    case kNameFailed:
        openDialog(kNameFailedDialog);
        closeNameWindow();
        break;
    default: closeNameWindow(); break;
    }
}

// Moves the sign-in on by the result code. The waiting dialog is closed first, so that it does not
// remain beside the dialog for the result.
void UiProxyNet::onSignInResult(const Core::Message& message)
{
    if (m_client == nullptr) {
        return;
    }
    closePendingDialog();
    switch (signalCode(message)) {
    // m_signingIn stays set here, so the name entered next goes to signInWithName(). The cases
    // that switch to an offline name clear it and set the other flag.
    case kSignInAskOnlineName: openDialog(kOnlineNameDialog); break;
    case kSignInNameInvalid: openDialog(kNameInvalidDialog); break;
    case kSignInNameInUse: openDialog(kNameInUseDialog); break;
    case kSignInAlreadyOnline:
        m_signingIn = false;
        m_offlineNameNeeded = true;
        openDialog(kAlreadyOnlineDialog);
        break;
    case kSignedIn:
        // The flag tells an online sign-in from an offline one and must be read before it is
        // cleared below. The name is saved to the options only in the offline case.
        if (m_signingIn) {
            openDialog(kSignedInOnlineDialog);
        } else {
            openDialog(kSignedInOfflineDialog);
            saveUserName();
        }
        m_signingIn = false;
        m_offlineNameNeeded = false;
        closeNameWindow();
        break;
    case kSignInAskOfflineName:
        m_signingIn = false;
        m_offlineNameNeeded = true;
        openDialog(kOfflineNameDialog);
        break;
    case kSignedOff: openDialog(kSignedOffDialog); break;
    default: break;
    }
}

void UiProxyNet::saveUserName()
{
    UserOptions* options = m_client->getUserOptions();
    const UserAccount* account = m_client->getUserAccount();
    if (options == nullptr || account == nullptr) {
        return;
    }
    options->current.values.game.userName = account->userName().toUtf8Buffer();
    options->save();
}

// ---- avatars

std::uint8_t UiProxyNet::ownAvatar() const
{
    const PlayerEntry* entry = playerEntry(localSlot());
    return entry != nullptr ? entry->info.avatar : Shared::ClientInfo::kNoAvatar;
}

// Lists the avatars nobody else holds and points m_avatarChoice at the own one. With four avatars,
// another player on 1 and the own avatar 2, the list is 0, 2, 3 and the choice is index 1, not 2.
// Without an own avatar the choice is 0.
void UiProxyNet::rebuildAvatarChoices()
{
    const std::int32_t remembered = m_avatarChoice;
    m_avatarChoices.clear();
    m_avatarChoice = 0;
    const auto own = std::find_if(m_players.begin(), m_players.end(),
                                  [&](const auto& entry) { return entry && isOwn(entry->info); });
    if (own != m_players.end()) {
        // m_client can be used without a check, because an own entry is found only through
        // isOwn(), which needs a client.
        const Simulation* simulation = m_client->getSimulation();
        const Shared::DataMgr* rules = simulation != nullptr ? simulation->rules() : nullptr;
        const std::uint32_t avatars = rules != nullptr ? rules->gameRules.newGame.avatarCount : 0;
        const Shared::ClientInfo& mine = (*own)->info;
        for (std::uint32_t avatar = 0; avatar < avatars; ++avatar) {
            const bool taken = std::any_of(m_players.begin(), m_players.end(), [&](const auto& entry) {
                // Free slots are left out, since their stored avatar blocks nothing, and so is the
                // own peer, whose avatar must stay in the list.
                return entry && entry->info.peerId != 0 && entry->info.peerId != mine.peerId &&
                       entry->info.avatar == avatar;
            });
            if (taken) {
                continue;
            }
            if (avatar == mine.avatar) {
                m_avatarChoice = static_cast<std::int32_t>(m_avatarChoices.size());
            }
            m_avatarChoices.push_back(static_cast<std::uint8_t>(avatar));
        }
    }
    if (m_avatarChoice != remembered) {
        signal(static_cast<std::uint32_t>(GuiSignalId::AvatarChoice), 0, -1, 0);
    }
}

// Steps through the choices in a circle. With three of them, index 2 goes forward to 0 and index 0
// goes back to 2; with an empty list the index stays at 0.
void UiProxyNet::stepAvatarChoice(bool forward)
{
    const auto size = static_cast<std::int32_t>(m_avatarChoices.size());
    m_avatarChoice += forward ? 1 : -1;
    if (m_avatarChoice < 0) {
        m_avatarChoice = size > 0 ? size - 1 : 0;
    } else if (m_avatarChoice >= size) {
        m_avatarChoice = 0;
    }
    signal(static_cast<std::uint32_t>(GuiSignalId::AvatarChoice), 0, -1, 0);
}

// Sends the wish only. The stored avatar changes when onClientInfo() brings the new state, and
// that also closes the window. A choice equal to the present avatar is not sent.
void UiProxyNet::applyAvatarChoice()
{
    if (m_avatarChoice < 0 || static_cast<std::size_t>(m_avatarChoice) >= m_avatarChoices.size()) {
        return;
    }
    const std::uint8_t avatar = m_avatarChoices[static_cast<std::size_t>(m_avatarChoice)];
    SendActionQueue* queue = m_client != nullptr ? m_client->getSendQueue() : nullptr;
    if (avatar != Shared::ClientInfo::kNoAvatar && avatar != ownAvatar() && queue != nullptr) {
        queue->push(new ActionPlayerChangeAvatar(localSlot(), avatar));
    }
}

void UiProxyNet::openAvatarWindow()
{
    if (m_avatarWindowOpen || m_client == nullptr) {
        return;
    }
    // The choices are refreshed before the window is requested, because they are kept up to date
    // by onClientInfo() only while it is open.
    rebuildAvatarChoices();
    StateMgr* states = m_client->getStateMgr();
    if (states != nullptr && states->canOpenWindow(kAvatarWindow, true)) {
        states->pushWindowRequest(kAvatarWindow, true);
        m_avatarWindowOpen = true;
    } else {
        m_avatarWindowOpen = false;
    }
}

// ---- voice chat

bool UiProxyNet::isPlayerMuted(std::uint8_t slot) const
{
    Integration::Voice_Win32* voice = m_client != nullptr ? m_client->getVoice() : nullptr;
    if (voice == nullptr) {
        return false;
    }
    if (slot == localSlot()) {
        return voice->isMicMuted();
    }
    const PlayerEntry* entry = playerEntry(slot);
    ServerAccess* game = m_client->getServerAccess();
    std::uint64_t guid = entry != nullptr ? entry->info.peerId : 0;
    // The voice library knows players by another id than the game. getVoiceGuid() exchanges it in
    // place, hence the test for 0 before and after the call.
    if (guid == 0 || game == nullptr || !game->getVoiceGuid(guid) || guid == 0) {
        return false;
    }
    return voice->getPeerFlag(guid);
}

// The own microphone is switched through the game proxy, another player through his voice id. The
// player signal is sent even if nothing could be set, so the display falls back to the real state.
void UiProxyNet::setPlayerMuted(std::uint8_t slot, bool muted)
{
    Integration::Voice_Win32* voice = m_client != nullptr ? m_client->getVoice() : nullptr;
    if (slot == localSlot()) {
        if (UiProxySet* proxies = m_client != nullptr ? m_client->getUiProxies() : nullptr) {
            proxies->game().setVoiceMuted(muted);
        }
    } else if (voice != nullptr) {
        const PlayerEntry* entry = playerEntry(slot);
        ServerAccess* game = m_client->getServerAccess();
        std::uint64_t guid = entry != nullptr ? entry->info.peerId : 0;
        if (guid != 0 && game != nullptr && game->getVoiceGuid(guid) && guid != 0) {
            voice->setPeerFlag(guid, muted);
        }
    }
    signal(static_cast<std::uint32_t>(GuiSignalId::NetworkPlayers), 0, slot, 0);
}

// ---- the lobby

void UiProxyNet::notifyLobbyPlayer(const Core::WideString& name, bool joined)
{
    ServerAccess* game = m_client != nullptr ? m_client->getServerAccess() : nullptr;
    MainApp* lobby = m_client != nullptr ? m_client->getMainApp() : nullptr;
    if (game != nullptr && lobby != nullptr && game->getServerType() == ServerAccess::kServerInternetHost) {
        lobby->requestParticipant(name.toUtf8Buffer(), joined);
    }
}

void UiProxyNet::notifyLobbyGame()
{
    ServerAccess* game = m_client != nullptr ? m_client->getServerAccess() : nullptr;
    MainApp* lobby = m_client != nullptr ? m_client->getMainApp() : nullptr;
    if (game != nullptr && lobby != nullptr && game->getServerType() == ServerAccess::kServerInternetHost) {
        lobby->requestUpdateMatchData();
    }
}

void UiProxyNet::registerGame(bool registering)
{
    ServerAccess* game = m_client != nullptr ? m_client->getServerAccess() : nullptr;
    if (game == nullptr) {
        return;
    }
    if (registering) {
        // Only a game for the lobby registers there: the game refuses any other at once, and
        // asking again on every update would never end.
        if (game->getServerType() == ServerAccess::kServerInternetHost) {
            game->registerLobbyGame();
        }
    } else {
        game->deregisterLobbyGame();
    }
}

// Only notes the failure. The next update() tries again, which keeps the new attempt out of the
// message handler and limits it to one per update.
void UiProxyNet::onRegistrationMessage(const Core::Message& message)
{
    const auto* result = dynamic_cast<const MessageMatchmaking*>(&message);
    if (m_client != nullptr && result != nullptr && result->code() == MessageMatchmaking::kRegisterFailed) {
        m_registrationDue = true;
    }
}

// Gives 0 when the lobby plays no part (local or LAN game), 1 when it is not connected, 2 when
// connected and 3 while a connection is being made or resumed. A missing lobby counts as idle and
// gives 1.
std::int32_t UiProxyNet::lobbyStatus() const
{
    ServerAccess* game = m_client != nullptr ? m_client->getServerAccess() : nullptr;
    if (game == nullptr || game->getState() == ServerAccess::kStateLocal ||
        game->getServerType() == ServerAccess::kServerLanHost) {
        return 0;
    }
    const MainApp* lobby = m_client->getMainApp();
    const MainApp::State state = lobby != nullptr ? lobby->state() : MainApp::kIdle;
    if (state == MainApp::kConnecting || state == MainApp::kResigning) {
        return 3;
    }
    return state == MainApp::kConnected ? 2 : 1;
}

// ---- the end of the connection

void UiProxyNet::onDisconnect(std::uint32_t reason)
{
    closePendingDialog();
    switch (reason) {
    case 1: openDialog(kKickedDialog); break;
    case 2: openDialog(kTimeoutDialog); break;
    case 3: openDialog(kServerEndedDialog); break;
    default: break;
    }
    UiProxySet* proxies = m_client != nullptr ? m_client->getUiProxies() : nullptr;
    if (proxies != nullptr) {
        proxies->game().showNetworkScreen(m_joinPending, true);
        proxies->office().setOpen(false);
    }
    setGameRunning(kOverlayNone);
    // A pending join means that no game was running, so the user just returns to the network
    // screen. Otherwise a running game has ended, and the loading screen covers the change.
    if (!m_joinPending && proxies != nullptr) {
        proxies->game().showLoadingScreen(true, false, false, true);
    }
}

// ---- the overlay

void UiProxyNet::setGameRunning(std::int32_t state)
{
    if (state == m_gameRunning) {
        return;
    }
    m_gameRunning = state;
    signal(static_cast<std::uint32_t>(GuiSignalId::NetworkOverlay), 0, -1, 0);
}

void UiProxyNet::toggleOverlayPanel(std::int32_t panel)
{
    ServerAccess* game = m_client != nullptr ? m_client->getServerAccess() : nullptr;
    const StateMgr* states = m_client != nullptr ? m_client->getStateMgr() : nullptr;
    if (game == nullptr || states == nullptr || panel == 0) {
        return;
    }
    const std::int32_t kind = game->getState();
    if ((kind != ServerAccess::kStateHosting && kind != ServerAccess::kStateJoined) ||
        (states->currentState() & StateMgr::kFrontEndMask) != 0) {
        return;
    }
    // Panels 2 and 3 toggle: choosing the open one returns to the plain game overlay, while
    // choosing the other switches straight over. With 2 open, 2 gives kOverlayGame and 3 gives 3.
    if (panel == 2 || panel == 3) {
        setGameRunning(m_gameRunning == panel ? kOverlayGame : panel);
    } else {
        setGameRunning(kOverlayGame);
    }
}

// ---- the dialogs

Core::WideString UiProxyNet::dialogPeerName(std::string_view className)
{
    Core::WideString name;
    if (className == "NetworkClientJoinRequest") {
        if (!m_joinRequests.empty()) {
            name.assign(m_joinRequests.front().name);
        }
    } else if (className == "NetworkClientKicking") {
        if (const PlayerEntry* entry = playerEntry(m_kickSlot)) {
            name.assign(entry->info.name);
        }
    } else if (className == "NetworkClientKicked") {
        // The name is handed out once and cleared, so a later kick cannot show an old one. A
        // second call before the next kick gives an empty name.
        name = std::exchange(m_kickName, Core::WideString());
    } else if (className == "NetworkClientDisconnectServer") {
        hostName(name);
    } else if (className == "NetworkSignedInOnline" || className == "NetworkSignedInOffline") {
        if (const UserAccount* account = m_client != nullptr ? m_client->getUserAccount() : nullptr) {
            name = account->userName();
        }
    }
    return name;
}

// Returns a plain pointer, or null if no dialog could be opened. Callers that must close the
// dialog later keep it in m_pendingDialog; the others leave it to the user.
NGFxGUI::GuiMovieBase* UiProxyNet::openDialog(std::int32_t kind)
{
    UiProxySet* proxies = m_client != nullptr ? m_client->getUiProxies() : nullptr;
    if (proxies == nullptr) {
        return nullptr;
    }
    UiDialogEntry* entry = proxies->building().openDialog(proxies->dialogList(), kind);
    return entry != nullptr ? entry->dialog.get() : nullptr;
}

void UiProxyNet::closePendingDialog()
{
    // The local reference keeps the movie alive while the dialog list and the player let go of it.
    // The member is emptied first, so a nested call during the closing finds nothing left to do.
    const Core::RefPtr<NGFxGUI::GuiMovieBase> movie = std::move(m_pendingDialog);
    m_pendingDialog.reset();
    if (!movie) {
        return;
    }
    if (UiProxySet* proxies = m_client != nullptr ? m_client->getUiProxies() : nullptr) {
        if (UiDialogEntry* entry = proxies->dialogList().find(movie.get())) {
            proxies->dialogList().remove(entry);
        }
    }
    if (NGFxGUI::CGFxPlayer* player = movie->player()) {
        player->removeMovie(movie.get());
    }
    if (!movie->isClosed()) {
        movie->close();
    }
}

// ---- helpers

void UiProxyNet::signal(std::uint32_t id, std::int32_t a, std::int32_t b, std::int32_t c) const
{
    if (GuiSignalDispatcher* signals = m_client != nullptr ? m_client->getGuiSignals() : nullptr) {
        signals->send(static_cast<GuiSignalId>(id), a, b, c);
    }
}

bool UiProxyNet::isOwn(const Shared::ClientInfo& info) const
{
    ServerAccess* game = m_client != nullptr ? m_client->getServerAccess() : nullptr;
    // A free slot has peerId 0 and never counts as own, even if the own id were still 0.
    return game != nullptr && info.peerId != 0 && info.peerId == game->getOwnGuid();
}

// Returns the slot that onClientInfo() recorded, or kNoSlot without a state manager. Callers
// compare it with 0 to find out whether this client is the host.
std::uint8_t UiProxyNet::localSlot() const
{
    const StateMgr* states = m_client != nullptr ? m_client->getStateMgr() : nullptr;
    return states != nullptr ? states->observation().localPlayerSlot() : kNoSlot;
}

} // namespace Client
