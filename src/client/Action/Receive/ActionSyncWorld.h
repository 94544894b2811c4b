#pragma once
#include "client/Action/Receive/ClientSide.h"
#include "core/RefPtr.h"
#include "database/World/World.h"
#include "shared/DbAction/ActionBase.h"

#include <cstdint>

namespace Client {

class ClientData;

// The whole world for a client that joins a running game or loads one: read into the client's
// Translation under the ids the server gave its records, then handed to the client's
// simulation; executed, it asks the server for a seat.
class ActionSyncWorld : public Shared::Sv2ClAction {
public:
    static constexpr Shared::Sv2ClActionType kType = Shared::Sv2ClActionType::SyncWorld;
    static constexpr ReceiveContext kContext = ReceiveContext::Client;
    static constexpr std::uint32_t kEndMark = 0xBADEAFFE;
    static constexpr std::uint32_t kReportChannel = 30002;

    explicit ActionSyncWorld(ClientData* client);
    ~ActionSyncWorld() override;

    // Our own stream's world is the server's: a wrong end mark or a world it cannot construct is
    // a fatal report. A peer's world is checked: its length within the bytes left, the world read
    // by the checked archive, its ids each naming one record and the end mark; any damage refuses
    // the stream. The world is registered at once, so that the actions behind it in the stream
    // find its records; a peer's world reaches the simulation only when the stream is executed.
    void read(Shared::Translation& translation, Shared::ActionReader& in) override;
    void write(Shared::Translation&, Shared::ActionWriter&) const override {}
    // Exactly one free human seat (a human player's trader that no slot of the host's table
    // plays): asks to take it. Otherwise the client of slot 0 asks for a new trader.
    void execute(Shared::ActionContext& context) override;

    ClientData* client() const { return m_client; }
    // None for a stream without a world.
    Database::World* world() const { return m_world.get(); }

private:
    // The simulation takes the world when it holds none yet.
    void handOver();

    ClientData* m_client;
    Core::RefPtr<Database::World> m_world;
    bool m_handOverPending = false;
    bool m_handedOver = false;
};

} // namespace Client
