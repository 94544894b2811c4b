#pragma once
#include "client/Action/Receive/ClientSide.h"
#include "core/RefPtr.h"
#include "database/World/World.h"
#include "shared/DbAction/ActionBase.h"

#include <cstdint>

namespace Client {

class ClientData;

// The citizens and satisfaction of the towns whose figures changed on the server. Taken while
// the stream is read: each town of a listed index gets its satisfaction byte and its market the
// citizen count, each with its change bit when it differs. A world the client does not hold
// reads the list and drops it.
class ActionSyncWorldCitizen : public Shared::Sv2ClAction {
public:
    static constexpr Shared::Sv2ClActionType kType = Shared::Sv2ClActionType::SyncWorldCitizen;
    static constexpr ReceiveContext kContext = ReceiveContext::Client;
    // The town index that ends the list.
    static constexpr std::uint8_t kEnd = 0xFF;

    explicit ActionSyncWorldCitizen(ClientData* client) : Shared::Sv2ClAction(kType), m_client(client) {}

    void read(Shared::Translation& translation, Shared::ActionReader& in) override;
    void write(Shared::Translation&, Shared::ActionWriter&) const override {}
    void execute(Shared::ActionContext&) override {}

    ClientData* client() const { return m_client; }
    Database::World* world() const { return m_world.get(); }

private:
    ClientData* m_client;
    Core::RefPtr<Database::World> m_world;
};

} // namespace Client
