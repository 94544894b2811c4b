#pragma once
// Once a frame, the changed fields of every record the sync set holds, for every client. The
// set belongs to the client list; writing empties it.
#include "shared/Sync/SyncAction.h"

namespace Server {

class ServerData;
class SyncSet;

class ServerActionSync final : public Shared::SyncAction {
public:
    ServerActionSync(ServerData& server, SyncSet& set) : m_server(&server), m_set(&set) {}

    void execute(Shared::ActionContext&) override {}
    // The mask, the sections of the set in their travelling order, the end marker. A record the
    // Translation does not map goes as id FF FF FF FF without a body and keeps its change bits.
    void write(Shared::Translation& translation, Shared::ActionWriter& out) const override;

private:
    ServerData* m_server;
    SyncSet* m_set;
};

} // namespace Server
