/*
 * Resolves a request's sender to its client slot, and through that slot's client record to the
 * trader played.
 */
#include "server/Engine/ServerRequest.h"

#include "server/Engine/ClientList.h"

namespace Server {

std::uint8_t ServerRequest::senderSlot(const ClientList& clients) const
{
    if (m_sender.isHost()) {
        return kHostSlot;
    }
    // Only a peer gets here, so the GUID is present.
    return clients.slotOf(*m_sender.peer);
}

Database::Trader* ServerRequest::senderTrader(const ClientList& clients) const
{
    const ClientRecord* client = clients.at(senderSlot(clients));
    return client != nullptr ? client->trader.get() : nullptr;
}

} // namespace Server
