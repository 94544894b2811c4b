#include "shared/DbAction/Net/DbActionNetServerInfo.h"

#include "shared/DbAction/ActionReader.h"
#include "shared/DbAction/ActionWriter.h"

namespace Shared {

DbActionNetServerInfo::DbActionNetServerInfo() : Sv2ClAction(kType) {}

DbActionNetServerInfo::DbActionNetServerInfo(std::uint32_t requestNumber, const ServerWorldFigures* world,
                                             const Core::WideString& name, std::uint8_t players,
                                             std::uint8_t hostAvatar, bool flag, std::uint8_t rank)
    : Sv2ClAction(kType), m_requestNumber(requestNumber)
{
    m_info.fill(world, name, players, hostAvatar, flag, rank);
}

DbActionNetServerInfo::DbActionNetServerInfo(std::uint32_t requestNumber, const Database::World* world,
                                             const Core::WideString& name, std::uint8_t players,
                                             std::uint8_t hostAvatar, bool flag, std::uint8_t rank)
    : Sv2ClAction(kType), m_requestNumber(requestNumber)
{
    if (world == nullptr) {
        m_info.fill(nullptr, name, players, hostAvatar, flag, rank);
        return;
    }
    const ServerWorldFigures figures = ServerWorldFigures::of(*world);
    m_info.fill(&figures, name, players, hostAvatar, flag, rank);
}

void DbActionNetServerInfo::execute(ActionContext&) {}

// marker u32; request number u32; zero byte; the ServerInfo
void DbActionNetServerInfo::write(Translation&, ActionWriter& out) const
{
    out.u32(kMarker);
    out.u32(m_requestNumber);
    out.zeroByte();
    m_info.save(out.archive());
}

void DbActionNetServerInfo::read(Translation&, ActionReader& in)
{
    in.u32();
    m_requestNumber = in.u32();
    in.zeroByte();
    m_info.load(in.archive());
}

} // namespace Shared
