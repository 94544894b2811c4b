/*
 * Applies the actions that carry the server's own state to its clients. Some copy the current
 * state into their own members when executed, and the field writing reads those copies, so
 * execution has to come before writing. The citizen and production actions also clear the change
 * bits they took, so one change is not picked up twice. The rest act on the server itself: its
 * pause reasons, its speed, the end of the game and the link between a seat and a trader.
 */
#include "server/Engine/SystemActions.h"

#include "core/Report.h"
#include "database/Towns/Town.h"
#include "server/Engine/ClientList.h"
#include "server/Engine/GameSpeed.h"
#include "server/Engine/ServerData.h"
#include "services/serialization/ObjectBytes.h"
#include "shared/Data/Files/DataMgr.h"

namespace Server {

namespace {
constexpr std::uint32_t kServerReport = 40010;
} // namespace

void ServerActionSyncWorld::execute(Shared::ActionContext&)
{
    // A leading 0, then the world in the form a single object is saved in (no world: FF FF FF FF).
    std::vector<std::uint8_t> world(4, 0xFF);
    if (m_world) {
        Serialization::saveObjectToBytes(world, m_world.get());
    }
    m_blob.assign(1, 0);
    m_blob.insert(m_blob.end(), world.begin(), world.end());
    if (m_world) {
        for (const auto& town : m_world->towns()) {
            if (town) {
                town->markUnsavedForSync();
            }
        }
    }
}

void ServerActionSyncWorldCitizen::execute(Shared::ActionContext&)
{
    if (!m_world) {
        return;
    }
    m_worldId = m_world->id();
    m_figures.clear();
    for (const auto& town : m_world->towns()) {
        Database::TradeContainer* market = town->market();
        // The reader takes index 255 as the end of the list, so a row carrying it would cut off
        // the towns after it.
        if (town->index == kEnd || market == nullptr) {
            continue;
        }
        // The two figures are flagged on different records, the market and the town, but a row
        // cannot leave one out, so either change sends both.
        const bool citizens = (market->secondChangeBits() & Database::TradeContainer::kCountValueChanged) != 0;
        const bool satisfaction = (town->changeBits() & Database::Town::kWealthChanged) != 0;
        if (!citizens && !satisfaction) {
            continue;
        }
        m_figures.push_back({town->index, market->countValue(), static_cast<std::uint8_t>(town->wealth())});
        market->clearSecondChangeBits(Database::TradeContainer::kCountValueChanged);
        town->clearChangeBits(Database::Town::kWealthChanged);
    }
}

void ServerActionSyncWorldProduction::execute(Shared::ActionContext&)
{
    // On this exit a fresh action keeps office id 0, and the field writing then leaves out the
    // slots.
    if (!m_office || static_cast<std::int32_t>(m_office->id()) <= 0) {
        return;
    }
    m_officeId = static_cast<std::int32_t>(m_office->id());
    Database::OfficeSettings& settings = m_office->settings;
    m_slots = settings.workerMax;
    for (std::uint32_t slot = 0; slot < Database::OfficeSettings::kSlotCount; ++slot) {
        settings.changeMask &= static_cast<std::uint16_t>(~(Database::OfficeSettings::kWorkerMaxChanged << slot));
    }
}

void ServerActionSystemPause::execute(Shared::ActionContext&)
{
    if (m_server == nullptr) {
        return;
    }
    ServerData& server = *m_server;
    const std::uint32_t old = server.pauseReasons();
    // Clearing wins where a bit is in both masks. Old 1, set 2, clear 1 gives 2: one reason has
    // gone, another still holds the game.
    const std::uint32_t reasons = (old | m_set) & ~m_clear;
    server.setPauseReasons(reasons);
    if (reasons == 0 && old != 0) {
        // The game resumes: the time it stood still is not made up.
        server.simulation().timer().holdAt(server.frameTime().ticks, server.rules().gameRules.stepLimit);
    }
    CORE_REPORT(kServerReport, "Server::ServerActionSystemPause::execute", "Server action send %u", reasons);
    // Queued on every execution, even when the reasons stay the same; the clients get only the yes
    // or no.
    server.sendQueue().push(new ServerActionSystemPauseSend(reasons != 0));
}

void ServerActionSystemSpeed::execute(Shared::ActionContext&)
{
    if (m_server == nullptr) {
        return;
    }
    DbAccess::changeGameSpeed(*m_server, m_speed);
}

void ServerActionGameEnd::execute(Shared::ActionContext&)
{
    if (m_server != nullptr) {
        m_server->clearGame();
    }
}

void ServerActionSystemLink::execute(Shared::ActionContext&)
{
    // A mapped record carries its network id; an unmapped one has none.
    m_traderId = m_trader && m_trader->id() != 0 ? m_trader->id() : kUnknownTrader;
    if (m_server == nullptr) {
        return;
    }
    // A trader one seat plays is not linked to another.
    ClientList& clients = m_server->clients();
    // The link is tried only if the trader is free or already played from this slot; a refusal
    // leaves the id above in the action.
    if (const std::uint8_t playing = clients.slotPlaying(m_trader.get());
        (playing != ClientList::kNoSlot && playing != m_slot) || !clients.linkTrader(m_slot, m_trader.get())) {
        return;
    }
    if (m_slot == 0 && m_trader && m_trader->playerData) {
        m_server->clients().shareHostAvatar(*m_trader);
    }
}

} // namespace Server
