#include "server/SystemActions.h"

#include "core/Report.h"
#include "server/ClientList.h"
#include "server/GameSpeed.h"
#include "server/ServerData.h"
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
}

void ServerActionSystemPause::execute(Shared::ActionContext&)
{
    if (m_server == nullptr) {
        return;
    }
    ServerData& server = *m_server;
    const std::uint32_t old = server.pauseReasons();
    const std::uint32_t reasons = (old | m_set) & ~m_clear;
    server.setPauseReasons(reasons);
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

void ServerActionSystemLink::execute(Shared::ActionContext&)
{
    if (m_server == nullptr || !m_server->clients().linkTrader(m_slot, m_trader.get())) {
        return;
    }
    if (m_slot == 0 && m_trader && m_trader->playerData) {
        m_server->clients().shareHostAvatar(*m_trader);
    }
}

} // namespace Server
