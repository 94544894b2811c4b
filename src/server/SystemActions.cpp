/*
 * Puts the server's state into actions for the clients and carries out pause, speed and
 * trader-link actions. The sync actions write a compact record, and where a reader stands beside
 * the writer both must keep the same field order and end marks. Two of the writers also clear the
 * change bits of what they wrote, so writing alters the world's records. The system actions do
 * nothing without a server.
 */
#include "server/SystemActions.h"

#include "core/Report.h"
#include "server/ClientList.h"
#include "server/GameSpeed.h"
#include "server/ServerData.h"
#include "services/serialization/ObjectBytes.h"
#include "shared/Data/Files/DataMgr.h"
#include "shared/DbAction/ActionReader.h"
#include "shared/DbAction/ActionWriter.h"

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
    // Replaces any earlier blob, so a second run does not append to it.
    m_blob.assign(1, 0);
    m_blob.insert(m_blob.end(), world.begin(), world.end());
}

void ServerActionSyncWorldCitizen::write(Shared::Translation&, Shared::ActionWriter& out) const
{
    // Without a world the record is still complete: id 0 and the end mark, which the reader takes
    // as an empty list.
    if (!m_world) {
        out.u32(0);
        out.u8(kEnd);
        return;
    }
    out.u32(m_world->id());
    for (const auto& town : m_world->towns()) {
        Database::TradeContainer* market = town->market();
        // A town whose index equals the end mark cannot be sent, as the reader would stop at it.
        if (town->index == kEnd || market == nullptr) {
            continue;
        }
        // One changed figure is enough to send both, since an entry has a fixed layout with no
        // sign of which one changed.
        const bool citizens = (market->secondChangeBits() & Database::TradeContainer::kCountValueChanged) != 0;
        const bool satisfaction = (town->changeBits() & Database::Town::kWealthChanged) != 0;
        if (!citizens && !satisfaction) {
            continue;
        }
        out.u8(town->index);
        out.u32(market->countValue());
        out.u8(static_cast<std::uint8_t>(town->wealth));
        // Clearing here makes the list a difference: a second write without new changes holds only
        // the id and the end mark.
        market->clearSecondChangeBits(Database::TradeContainer::kCountValueChanged);
        town->clearChangeBits(Database::Town::kWealthChanged);
    }
    out.u8(kEnd);
}

void ServerActionSyncWorldCitizen::read(Shared::Translation&, Shared::ActionReader& in)
{
    m_worldId = in.u32();
    m_figures.clear();
    while (!in.failed()) {
        const std::uint8_t town = in.u8();
        if (in.failed() || town == kEnd) {
            return;
        }
        const std::uint32_t citizens = in.u32();
        const std::uint8_t satisfaction = in.u8();
        // An entry cut short by the end of the data is dropped whole; the entries before it stay.
        if (!in.failed()) {
            m_figures.push_back({town, citizens, satisfaction});
        }
    }
}

void ServerActionSyncWorldProduction::write(Shared::Translation&, Shared::ActionWriter& out) const
{
    // The reader expects worker figures only after an id above 0 as a signed number, so any other
    // office is sent as a bare 0.
    if (!m_office || static_cast<std::int32_t>(m_office->id()) <= 0) {
        out.s32(0);
        return;
    }
    out.u32(m_office->id());
    Database::OfficeSettings& settings = m_office->settings;
    for (const std::uint16_t workers : settings.workerMax) {
        out.u16(workers);
    }
    // The maxima were sent whether changed or not, so the flag of each slot is cleared; the mask's
    // other bits stay.
    for (std::uint32_t slot = 0; slot < Database::OfficeSettings::kSlotCount; ++slot) {
        settings.changeMask &= static_cast<std::uint16_t>(~(Database::OfficeSettings::kWorkerMaxChanged << slot));
    }
}

void ServerActionSyncWorldProduction::read(Shared::Translation&, Shared::ActionReader& in)
{
    m_officeId = in.s32();
    if (m_officeId > 0) {
        for (std::uint16_t& workers : m_slots) {
            workers = in.u16();
        }
    }
}

void ServerActionSystemPause::execute(Shared::ActionContext&)
{
    if (m_server == nullptr) {
        return;
    }
    ServerData& server = *m_server;
    const std::uint32_t old = server.pauseReasons();
    // Clearing wins over setting when a bit is in both masks. With old 0x1, set 0x2 and clear 0x1
    // the result is 0x2, and the game stays paused.
    const std::uint32_t reasons = (old | m_set) & ~m_clear;
    server.setPauseReasons(reasons);
    // Only the step from paused to running resets the timer; clearing reasons that were not set
    // leaves it alone.
    if (reasons == 0 && old != 0) {
        // The game resumes: the time it stood still is not made up.
        server.simulation().timer().holdAt(server.frameTime().ticks, server.rules().gameRules.stepLimit);
    }
    CORE_REPORT(kServerReport, "Server::ServerActionSystemPause::execute", "Server action send %u", reasons);
    server.sendQueue().push(new ServerActionSystemPauseSend(reasons != 0));
}

void ServerActionSystemSpeed::execute(Shared::ActionContext&)
{
    if (m_server == nullptr) {
        return;
    }
    DbAccess::changeGameSpeed(*m_server, m_speed);
}

void ServerActionSystemLink::write(Shared::Translation& translation, Shared::ActionWriter& out) const
{
    constexpr std::uint32_t kUnknown = 0xFFFFFFFF;
    const std::uint32_t id = m_trader ? translation.idOf(*m_trader) : 0;
    // No trader and a trader without an id look the same on the wire.
    out.u32(id != 0 ? id : kUnknown);
    out.u8(m_slot);
}

void ServerActionSystemLink::execute(Shared::ActionContext&)
{
    if (m_server == nullptr || !m_server->clients().linkTrader(m_slot, m_trader.get())) {
        return;
    }
    // Reached only after the link succeeded.
    if (m_slot == 0 && m_trader && m_trader->playerData) {
        m_server->clients().shareHostAvatar(*m_trader);
    }
}

} // namespace Server
