#include "server/Engine/ServerRequest.h"

#include "server/Engine/ClientList.h"
#include "server/Engine/ServerData.h"

namespace Server {

std::uint8_t ServerRequest::senderSlot() const
{
    if (m_sender.isHost()) {
        return kHostSlot;
    }
    return m_server != nullptr ? m_server->clients().slotOf(*m_sender.peer) : ClientList::kNoSlot;
}

Database::Trader* ServerRequest::senderTrader() const
{
    if (m_server == nullptr) {
        return nullptr;
    }
    const ClientRecord* client = m_server->clients().at(senderSlot());
    return client != nullptr ? client->trader.get() : nullptr;
}

} // namespace Server
