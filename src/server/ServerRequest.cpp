/*
 * Tells which slot sent a request; the host is answered first, before the peer pointer is
 * dereferenced.
 */
#include "server/ServerRequest.h"

#include "server/ClientList.h"
#include "server/ServerData.h"

namespace Server {

std::uint8_t ServerRequest::senderSlot() const
{
    if (m_sender.isHost()) {
        return kHostSlot;
    }
    return m_server != nullptr ? m_server->clients().slotOf(*m_sender.peer) : ClientList::kNoSlot;
}

} // namespace Server
