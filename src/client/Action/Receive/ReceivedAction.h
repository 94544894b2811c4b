#pragma once
#include "client/Action/Receive/ClientSide.h"
#include "shared/DbAction/ActionContext.h"
#include "shared/DbAction/ActionWriter.h"
#include "shared/Sync/Translation.h"

#include <utility>

namespace Client {

class ClientData;

// A shared database action as the client receives it: read and applied like the shared one,
// holding the client (not counted) for its reaction, and never written again.
template <class T>
class ReceivedAction : public T {
public:
    explicit ReceivedAction(ClientData* client) : m_client(client) {}
    // The shared action's own fields, as its constructor takes them.
    template <class... Args>
    ReceivedAction(ClientData* client, Args&&... args) : T(std::forward<Args>(args)...), m_client(client)
    {
    }

    void write(Shared::Translation&, Shared::ActionWriter&) const override {}

    ClientData* client() const { return m_client; }

private:
    ClientData* m_client;
};

} // namespace Client
