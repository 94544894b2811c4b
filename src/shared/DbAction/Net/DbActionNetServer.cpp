#include "shared/DbAction/Net/DbActionNetServer.h"

#include "shared/DbAction/ActionReader.h"
#include "shared/DbAction/ActionWriter.h"

#include <utility>

namespace Shared {

DbActionNetServer::DbActionNetServer() : Sv2ClAction(kType) {}

DbActionNetServer::DbActionNetServer(std::uint32_t entryIndex, std::uint32_t entryCount, std::int32_t entryId,
                                     std::uint64_t peerId, std::string text, bool flag)
    : Sv2ClAction(kType), m_entryIndex(entryIndex), m_entryCount(entryCount), m_entryId(entryId), m_peerId(peerId),
      m_text(std::move(text)), m_flag(flag)
{
}

void DbActionNetServer::execute(ActionContext&) {}

// entry index u32; entry count u32; entry id s32; peer id (8 bytes); text cstr; flag bool
void DbActionNetServer::write(Translation&, ActionWriter& out) const
{
    out.u32(m_entryIndex);
    out.u32(m_entryCount);
    out.s32(m_entryId);
    out.u64(m_peerId);
    out.cstr(m_text);
    out.boolean(m_flag);
}

void DbActionNetServer::read(Translation&, ActionReader& in)
{
    m_entryIndex = in.u32();
    m_entryCount = in.u32();
    m_entryId = in.s32();
    m_peerId = in.u64();
    in.cstr(m_text);
    m_flag = in.boolean();
}

} // namespace Shared
