#pragma once
// The requests the server received, in arrival order, until the next frame executes them. The
// request classes come from the server's request table: a number without a class creates nothing
// (an own stream carrying it is a fatal report; a peer's stream is refused).
#include "shared/DbAction/ActionTable.h"
#include "shared/DbAction/SharedActions.h"

namespace Server {

class ServerData;

// The server's request classes by number; each family of requests adds its rows.
using ServerRequests = Shared::SharedCl2SvActions;

class ReceiveActionQueue : public Shared::TableReceiveQueue<ServerRequests> {
public:
    ServerData* owner() const { return m_owner; }
    void setOwner(ServerData* owner) { m_owner = owner; }

private:
    ServerData* m_owner = nullptr;
};

} // namespace Server
