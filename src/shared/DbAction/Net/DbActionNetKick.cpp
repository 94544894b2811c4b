#include "shared/DbAction/Net/DbActionNetKick.h"

#include "shared/DbAction/ActionReader.h"
#include "shared/DbAction/ActionWriter.h"

namespace Shared {

DbActionNetKick::DbActionNetKick() : Sv2ClAction(kType) {}

DbActionNetKick::DbActionNetKick(std::uint64_t peerId, std::uint8_t reason)
    : Sv2ClAction(kType), m_peerId(peerId), m_reason(reason)
{
}

void DbActionNetKick::execute(ActionContext&) {}

// peer id (8 bytes); reason u8
void DbActionNetKick::write(Translation&, ActionWriter& out) const
{
    out.u64(m_peerId);
    out.u8(m_reason);
}

void DbActionNetKick::read(Translation&, ActionReader& in)
{
    m_peerId = in.u64();
    m_reason = in.u8();
}

} // namespace Shared
