/*
 * Each request here first settles whom it acts for: a seat through actingSlot, or the sender's own
 * player data through ownPlayerData. If that fails it returns with nothing changed and nothing
 * queued. What passes goes one of three ways: seat settings are written into the ClientRecord and
 * then announced, logbook changes are queued as database actions, and a connect pushes its link
 * and pause state into the send queue. The connect counter and the mask of shown hints are written
 * straight into the player data.
 */
#include "server/Players/PlayerRequests.h"

#include "database/Towns/Town.h"
#include "database/Traders/PlayerData.h"
#include "database/Traders/Trader.h"
#include "server/Engine/ClientList.h"
#include "server/Engine/ServerActionDbUpdate.h"
#include "server/Engine/ServerData.h"
#include "server/Engine/SystemActions.h"
#include "server/Missions/MissionManager.h"
#include "shared/DbAction/Player/DbActionPlayerLogbookAdd.h"
#include "shared/DbAction/Player/DbActionPlayerLogbookRemove.h"

namespace Server {

namespace {

// The player data of the named trader when it is the sender's own; none otherwise.
Database::PlayerData* ownPlayerData(const ClientList& clients, const ServerRequest& request,
                                    const Core::RefPtr<Database::Trader>& named)
{
    // The result is also null when the trader is the sender's own but has no player data, so
    // callers need only the one test.
    return named && request.sendersOwn(clients, named.get()) ? named->playerData.get() : nullptr;
}

// The occupied seat a request acts for: the sender's own slot.
ClientRecord* actingSeat(const ClientList& clients, const ServerRequest& request, std::uint8_t named)
{
    return clients.at(request.actingSlot(clients, named));
}

} // namespace

void ServerActionPlayerConnect::execute(Shared::ActionContext& received)
{
    ServerData& s = ServerData::of(received);
    const std::uint8_t seat = actingSlot(s.clients(), m_payload.seat);
    Database::Trader* trader = m_payload.trader.get();
    // Only a human player's trader is ever given to a seat; a seat keeps the trader it plays, and
    // a trader another seat plays is not given away.
    const ClientRecord* client = s.clients().at(seat);
    // A seat that already plays this same trader passes, so a repeated connect sends the link and
    // the pause state again.
    if (client == nullptr || trader == nullptr || trader->kind != Database::Trader::kHumanPlayer ||
        (client->trader && client->trader.get() != trader)) {
        return;
    }
    if (const std::uint8_t playing = s.clients().slotPlaying(trader); playing != ClientList::kNoSlot && playing != seat) {
        return;
    }
    // The link is queued ahead of the pause state, and the missions are restored last.
    s.sendQueue().push(new ServerActionSystemLink(s, trader, seat));
    if (s.pauseReasons() != 0) {
        s.sendQueue().push(new ServerActionSystemPause(ServerData::kSystemPause, s, false));
    } else {
        s.sendQueue().push(new ServerActionSystemPause(s, 0, 0));
    }
    s.missions().restore(*trader);
}

void ServerActionPlayerUpdate::execute(Shared::ActionContext& received)
{
    ServerData& server = ServerData::of(received);
    Database::PlayerData* player = ownPlayerData(server.clients(), *this, m_payload.trader);
    if (player == nullptr || m_payload.flag != 0) {
        return;
    }
    // The counter is one byte, so 255 is followed by 0.
    player->setByteC(static_cast<std::uint8_t>(player->byteC() + 1));
}

void ServerActionPlayerTip::execute(Shared::ActionContext& received)
{
    ServerData& s = ServerData::of(received);
    Database::PlayerData* player = ownPlayerData(s.clients(), *this, m_payload.trader);
    // The hint number becomes a shift count below, so its range is checked before the mask is
    // built.
    if (player == nullptr || m_payload.hint >= Shared::PlayerTipRequest::kHints) {
        return;
    }
    // Hint 3 gives the mask 8. If valueC already holds that bit, the hint has been entered before
    // and the request ends.
    const std::uint32_t bit = 1u << m_payload.hint;
    if ((player->valueC() & bit) != 0) {
        return;
    }
    auto* entry = new ServerActionDbUpdate<Shared::DbActionPlayerLogbookAdd>(s, m_payload.trader.get());
    entry->setEntry(0, m_payload.hint, m_payload.parameter);
    queueAction(s, entry);
    // The bit is what stops a second entry for the same hint, so it must be set whenever an entry
    // is queued.
    player->setValueC(player->valueC() | bit);
}

void ServerActionPlayerLogbookRemove::execute(Shared::ActionContext& received)
{
    ServerData& s = ServerData::of(received);
    // The player data is fetched only to prove that the trader is the sender's; the index goes on
    // to the action unchecked by this method.
    if (ownPlayerData(s.clients(), *this, m_payload.trader) == nullptr) {
        return;
    }
    queueAction(s, new ServerActionDbUpdate<Shared::DbActionPlayerLogbookRemove>(
                        s, m_payload.trader.get(), static_cast<std::int32_t>(m_payload.index)));
}

void ServerActionPlayerChangeAvatar::execute(Shared::ActionContext& received)
{
    ServerData& s = ServerData::of(received);
    const std::uint8_t seat = actingSlot(s.clients(), m_payload.seat);
    ClientRecord* client = s.clients().at(seat);
    if (client == nullptr) {
        return;
    }
    const auto slots = static_cast<std::uint8_t>(s.clients().slotCount());
    for (std::uint8_t other = 0; other < slots; ++other) {
        const ClientRecord* taken = s.clients().at(other);
        // The seat itself is left out of the comparison, so asking for the avatar it already shows
        // succeeds and is announced again.
        if (other != seat && taken != nullptr && taken->info.avatar == m_payload.avatar) {
            return;
        }
    }
    client->info.avatar = m_payload.avatar;
    s.clients().announce(seat);
}

void ServerActionPlayerTownTrade::execute(Shared::ActionContext& received)
{
    ServerData& s = ServerData::of(received);
    ClientRecord* client = actingSeat(s.clients(), *this, m_payload.seat);
    if (client == nullptr) {
        return;
    }
    client->info.tradeTown = m_payload.town ? m_payload.town->index : Shared::ClientInfo::kNoTown;
    s.clients().announce(actingSlot(s.clients(), m_payload.seat));
}

void ServerActionPlayerVoice::execute(Shared::ActionContext& received)
{
    ServerData& s = ServerData::of(received);
    ClientRecord* client = actingSeat(s.clients(), *this, m_payload.seat);
    if (client == nullptr) {
        return;
    }
    client->info.voice = m_payload.value;
    s.clients().announce(actingSlot(s.clients(), m_payload.seat));
}

} // namespace Server
