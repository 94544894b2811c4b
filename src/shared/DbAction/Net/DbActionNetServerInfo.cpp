/*
 * Builds the summary a host sends back for a numbered query. Both constructors end in
 * ServerInfo::fill(), one with figures the caller has ready, the other with figures it first
 * gathers from a world.
 */
#include "shared/DbAction/Net/DbActionNetServerInfo.h"

namespace Shared {

DbActionNetServerInfo::DbActionNetServerInfo(std::uint32_t requestNumber, const ServerWorldFigures* world,
                                             const Core::WideString& name, std::uint8_t players,
                                             std::uint8_t hostAvatar, bool flag, std::uint8_t rank)
    : m_requestNumber(requestNumber)
{
    m_info.fill(world, name, players, hostAvatar, flag, rank);
}

DbActionNetServerInfo::DbActionNetServerInfo(std::uint32_t requestNumber, const Database::World* world,
                                             const Core::WideString& name, std::uint8_t players,
                                             std::uint8_t hostAvatar, bool flag, std::uint8_t rank)
    : m_requestNumber(requestNumber)
{
    // of() takes a reference, so a null world goes straight to fill(), which then uses the
    // caller's rank.
    if (world == nullptr) {
        m_info.fill(nullptr, name, players, hostAvatar, flag, rank);
        return;
    }
    // A local is enough, since fill() copies the values and keeps no pointer.
    const ServerWorldFigures figures = ServerWorldFigures::of(*world);
    m_info.fill(&figures, name, players, hostAvatar, flag, rank);
}

void DbActionNetServerInfo::execute(ActionContext&) {}

} // namespace Shared
