#include "shared/DbAction/Net/DbActionNetClient.h"

#include "shared/DbAction/ActionReader.h"
#include "shared/DbAction/ActionWriter.h"

namespace Shared {

DbActionNetClient::DbActionNetClient() : Sv2ClAction(kType) {}

DbActionNetClient::DbActionNetClient(const ClientInfo& client, std::uint8_t slot, std::uint8_t slotCount)
    : Sv2ClAction(kType), m_slot(slot), m_slotCount(slotCount), m_client(client)
{
}

void DbActionNetClient::execute(ActionContext&) {}

// slot u8; slot count u8; zero byte; the ClientInfo
void DbActionNetClient::write(Translation&, ActionWriter& out) const
{
    out.u8(m_slot);
    out.u8(m_slotCount);
    out.zeroByte();
    saveNetClientInfo(out.archive(), m_client);
}

void DbActionNetClient::read(Translation&, ActionReader& in)
{
    m_slot = in.u8();
    m_slotCount = in.u8();
    in.zeroByte();
    loadNetClientInfo(in.archive(), m_client);
}

} // namespace Shared
