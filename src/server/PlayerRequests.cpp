/*
 * Carries out what a client asks for its own player: taking a seat, hints and logbook entries,
 * avatar, trade town and voice. Each request acts only after its guards pass and otherwise returns
 * without an answer. Requests about player data go through ownPlayerData, so a trader named by the
 * client counts only when it belongs to the sender. Requests about a seat go through actingSlot
 * instead of using the named seat directly. Changed client info is announced afterwards, and
 * player data changed here is marked with its change bit.
 */
#include "server/PlayerRequests.h"

#include "database/Towns/Town.h"
#include "database/Traders/PlayerData.h"
#include "database/Traders/Trader.h"
#include "server/ClientList.h"
#include "server/MissionManager.h"
#include "server/ServerActionDbUpdate.h"
#include "server/ServerData.h"
#include "server/SystemActions.h"
#include "shared/DbAction/Player/DbActionPlayerLogbookAdd.h"
#include "shared/DbAction/Player/DbActionPlayerLogbookRemove.h"

namespace Server {

namespace {

// The player data of the named trader when it is the sender's own; none otherwise.
Database::PlayerData* ownPlayerData(const ServerRequest& request, const Core::RefPtr<Database::Trader>& named)
{
    return named && request.sendersOwn(named.get()) ? named->playerData.get() : nullptr;
}

// The occupied seat a request acts for: the sender's own slot.
ClientRecord* actingSeat(ServerData& server, const ServerRequest& request, std::uint8_t named)
{
    return server.clients().at(request.actingSlot(named));
}

} // namespace

void ServerActionPlayerConnect::execute(Shared::ActionContext&)
{
    ServerData* s = server();
    if (s == nullptr) {
        return;
    }
    const std::uint8_t seat = actingSlot(m_seat);
    // Only a human player's trader is ever given to a seat.
    if (s->clients().at(seat) == nullptr || !m_trader || m_trader->kind != Database::Trader::kHumanPlayer) {
        return;
    }
    // The link goes into the send queue ahead of the pause state, so the seat has its trader
    // before it is told whether the game is paused.
    s->sendQueue().push(new ServerActionSystemLink(*s, m_trader.get(), seat));
    if (s->pauseReasons() != 0) {
        s->sendQueue().push(new ServerActionSystemPause(ServerData::kSystemPause, *s, false));
    } else {
        s->sendQueue().push(new ServerActionSystemPause(*s, 0, 0));
    }
    s->missions().restore(*m_trader);
}

void ServerActionPlayerUpdate::execute(Shared::ActionContext&)
{
    Database::PlayerData* player = ownPlayerData(*this, m_trader);
    if (player == nullptr || m_flag != 0) {
        return;
    }
    // The cast back to one byte makes the counter wrap: 255 is followed by 0.
    player->setByteC(static_cast<std::uint8_t>(player->byteC() + 1));
    player->markChanged(Database::PlayerData::kByteCChanged);
}

void ServerActionPlayerTip::execute(Shared::ActionContext&)
{
    ServerData* s = server();
    Database::PlayerData* player = ownPlayerData(*this, m_trader);
    // The hint is bounded before it is used as a shift distance, because shifting a 32-bit value
    // by 32 or more is undefined.
    if (s == nullptr || player == nullptr || m_hint > kLastHint) {
        return;
    }
    const std::uint32_t bit = 1u << m_hint;
    // Each hint owns one bit of valueC, so hint 3 tests bit 8. A bit already set ends the request,
    // which keeps a repeated tip from adding a second logbook entry.
    if ((player->valueC() & bit) != 0) {
        return;
    }
    auto* entry = new ServerActionDbUpdate<Shared::DbActionPlayerLogbookAdd>(*s, m_trader.get());
    entry->setEntry(0, m_hint, m_parameter);
    queueAction(*s, entry);
    player->setValueC(player->valueC() | bit);
    player->markChanged(Database::PlayerData::kValueCChanged);
}

void ServerActionPlayerLogbookRemove::execute(Shared::ActionContext&)
{
    ServerData* s = server();
    if (s == nullptr || ownPlayerData(*this, m_trader) == nullptr) {
        return;
    }
    queueAction(*s, new ServerActionDbUpdate<Shared::DbActionPlayerLogbookRemove>(*s, m_trader.get(),
                                                                                  static_cast<std::int32_t>(m_index)));
}

void ServerActionPlayerChangeAvatar::execute(Shared::ActionContext&)
{
    ServerData* s = server();
    if (s == nullptr) {
        return;
    }
    const std::uint8_t seat = actingSlot(m_seat);
    ClientRecord* client = s->clients().at(seat);
    if (client == nullptr) {
        return;
    }
    const auto slots = static_cast<std::uint8_t>(s->clients().slotCount());
    for (std::uint8_t other = 0; other < slots; ++other) {
        const ClientRecord* taken = s->clients().at(other);
        // The sender's own seat is skipped, so choosing the avatar he already has succeeds. Any
        // other occupied seat with that avatar refuses the request.
        if (other != seat && taken != nullptr && taken->info.avatar == m_avatar) {
            return;
        }
    }
    client->info.avatar = m_avatar;
    s->clients().announce(seat);
}

void ServerActionPlayerTownTrade::execute(Shared::ActionContext&)
{
    ServerData* s = server();
    ClientRecord* client = s != nullptr ? actingSeat(*s, *this, m_seat) : nullptr;
    if (client == nullptr) {
        return;
    }
    // A request without a town is valid and clears the seat's trade town.
    client->info.tradeTown = m_town ? m_town->index : Shared::ClientInfo::kNoTown;
    s->clients().announce(actingSlot(m_seat));
}

void ServerActionPlayerVoice::execute(Shared::ActionContext&)
{
    ServerData* s = server();
    ClientRecord* client = s != nullptr ? actingSeat(*s, *this, m_seat) : nullptr;
    if (client == nullptr) {
        return;
    }
    client->info.voice = m_value;
    s->clients().announce(actingSlot(m_seat));
}

} // namespace Server
