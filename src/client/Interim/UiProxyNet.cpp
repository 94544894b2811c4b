/*
 * Keeps the tables of a network session and tells the GUI when players or chat change. Received
 * data arrives through updateClient, addChatLine, setSessionEntry and setSessionInfo, which size
 * the lists from the counts they are given and then fill single places. Changes of a player's
 * trader and new chat lines are posted through the client's signal dispatcher, so the tables also
 * work without a client, only silently. The name for a removal message has to be copied out of the
 * player list while the entry still exists.
 */
#include "client/Interim/UiProxyNet.h"

#include "client/ClientContext.h"
#include "client/GuiSignalDispatcher.h"
#include "client/Interim/CallLog.h"
#include "client/Interim/UiProxyMessages.h"

#include <algorithm>
#include <string>
#include <string_view>

#include <string>

namespace Client {

namespace {

// Posts the signal with b as its only non-zero argument; without a client or a dispatcher nothing
// is sent.
void signal(ClientContext* client, GuiSignalId id, std::int32_t b)
{
    if (GuiSignalDispatcher* signals = client != nullptr ? client->getGuiSignals() : nullptr) {
        signals->send(id, 0, b, 0);
    }
}

} // namespace

void UiProxyNet::startJoin() { Interim::logCall("UiProxyNet::startJoin"); }

void UiProxyNet::applyPendingVoiceChat()
{
    Interim::logCall("UiProxyNet::applyPendingVoiceChat");
    m_pendingVoiceChat = false;
}

void UiProxyNet::endSession() { Interim::logCall("UiProxyNet::endSession"); }

void UiProxyNet::reset()
{
    Interim::logCall("UiProxyNet::reset");
    // The players belong to the game that was left.
    m_players.clear();
}

bool UiProxyNet::playsTrader(std::uint32_t traderId) const
{
    // Zero is ruled out first because it means no trader and would otherwise match entries without
    // one. The id compared is the one inside the received client information, not the entry's own
    // traderId that setPlayerTrader writes.
    return traderId != 0 && std::any_of(m_players.begin(), m_players.end(), [&](const auto& player) {
               return player && player->client.traderId == traderId;
           });
}

void UiProxyNet::setPlayerTrader(std::uint8_t slot, std::uint32_t traderId)
{
    Interim::logCall("UiProxyNet::setPlayerTrader(" + std::to_string(slot) + ", " + std::to_string(traderId) + ")");
    if (PlayerEntry* entry = playerEntry(slot)) {
        entry->traderId = traderId;
    }
    // Sent even when the slot holds no entry and nothing was stored.
    signal(m_client, GuiSignalId::NetworkPlayers, slot);
}

// Stands for removing the dialog's record from the set's dialog queue and freeing it.
void UiProxyNet::forgetOpenDialog()
{
    Interim::logCall("UiProxyNet::forgetOpenDialog");
    m_openDialog = false;
}

} // namespace Client

namespace Client {

void UiProxyNet::updateClient(std::uint8_t slot, std::uint8_t count, const Shared::ClientInfo& client)
{
    Interim::logCall("UiProxyNet::updateClient(" + std::to_string(slot) + ", " + std::to_string(count) + ")");
    // Resized before the slot is checked, so the new count applies even if the slot is then
    // refused. With six places, count 4 and slot 5, places 4 and 5 are dropped and the call ends.
    m_players.resize(count);
    if (slot >= m_players.size()) {
        return;
    }
    // An existing entry is kept, so its pause value and trader id survive; only the client
    // information is replaced below.
    if (!m_players[slot]) {
        m_players[slot].emplace();
    }
    m_players[slot]->client = client;
}

void UiProxyNet::addChatLine(std::uint8_t slot, const Core::WideString& text)
{
    Interim::logCall("UiProxyNet::addChatLine(" + std::to_string(slot) + ")");
    m_chatLines.push_front(ChatLine{slot, text});
    // Counts every line ever added and doesn't fall when old ones are dropped: after 130 lines it
    // is 130, while the list holds 128.
    ++m_chatLineCount;
    signal(m_client, GuiSignalId::Chat, -1);
    if (m_chatLines.size() > kMaxChatLines) {
        m_chatLines.pop_back();
    }
}

void UiProxyNet::rememberHostName(std::uint8_t localSlot)
{
    Interim::logCall("UiProxyNet::rememberHostName(" + std::to_string(localSlot) + ")");
    // Slot 0 is the host itself, which has no other host to remember. If slot 0 holds no entry,
    // the name kept before stays.
    if (localSlot != 0) {
        if (const PlayerEntry* host = playerEntry(0)) {
            m_removedName = host->client.name;
        }
    }
}

void UiProxyNet::announceRemoval(std::uint64_t peerId, UiProxyMessages& messages)
{
    Interim::logCall("UiProxyNet::announceRemoval(" + std::to_string(peerId) + ")");
    for (const auto& player : m_players) {
        if (player && player->client.peerId == peerId) {
            // Stored before the message is played, so that removedName already gives the right
            // player by then. The first entry with the peer id ends the search.
            m_removedName = player->client.name;
            messages.playSignal(kRemovalMessage, 0, 0, 0, std::u16string_view());
            return;
        }
    }
}

// Stands for the dialog of the reason and the return to the network or loading screen.
void UiProxyNet::leaveGame(std::uint32_t reason)
{
    Interim::logCall("UiProxyNet::leaveGame(" + std::to_string(reason) + ")");
}

void UiProxyNet::setSessionEntry(std::uint32_t index, std::uint32_t count, std::int32_t key, std::uint64_t peerId,
                                 const std::string& text, bool flag)
{
    Interim::logCall("UiProxyNet::setSessionEntry(" + std::to_string(index) + ", " + std::to_string(count) + ")");
    // Checked before the resize, so a refused count leaves the present list whole: 1024 is taken,
    // 1025 is not.
    if (count > kMaxSessions) {
        return;
    }
    m_sessions.resize(count);
    if (index < m_sessions.size()) {
        // Only the address fields are written; the summary in info is left to setSessionInfo.
        SessionEntry& entry = m_sessions[index];
        entry.key = key;
        entry.peerId = peerId;
        entry.text = text;
        entry.flag = flag;
    }
}

void UiProxyNet::setSessionInfo(std::int32_t key, const Shared::ServerInfo& info)
{
    Interim::logCall("UiProxyNet::setSessionInfo(" + std::to_string(key) + ")");
    // Matches by key, not by place, so an entry must have its key before its summary arrives; an
    // unknown key changes nothing.
    for (SessionEntry& entry : m_sessions) {
        if (entry.key == key) {
            entry.info = info;
        }
    }
}

void UiProxyNet::connect(ClientContext* client)
{
    Interim::logCall("UiProxyNet::connect");
    m_client = client;
}

// Answers to dialogs, ahead of their proxy.
void UiProxyNet::answerJoinRequest(bool accepted) { Interim::logCall(std::string("UiProxyNet::answerJoinRequest(") + (accepted ? "1)" : "0)")); }
void UiProxyNet::kickChosen(bool confirmed) { Interim::logCall(std::string("UiProxyNet::kickChosen(") + (confirmed ? "1)" : "0)")); }
void UiProxyNet::setKickSlot(std::uint8_t slot) { Interim::logCall("UiProxyNet::setKickSlot(" + std::to_string(slot) + ")"); }
void UiProxyNet::abortJoin() { Interim::logCall("UiProxyNet::abortJoin"); }
void UiProxyNet::openUserNameWindow() { Interim::logCall("UiProxyNet::openUserNameWindow"); }

} // namespace Client
