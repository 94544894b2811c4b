#pragma once
#include "client/Action/Receive/ClientSide.h"
#include "shared/Sync/SyncAction.h"

namespace Client {

class ClientData;

// The change synchronisation as this client reads it: the whole stream is checked first
// (Shared::SyncAction), then its values go straight into the client's records, each record
// kind's reaction following its record (SyncReaction.h). Executing it applies, with their
// reactions, the values held for records that the same batch created. A refused stream applies
// nothing.
class ActionSync final : public Shared::SyncAction {
public:
    static constexpr ReceiveContext kContext = ReceiveContext::Client;

    explicit ActionSync(ClientData* client) : m_client(client) {}

    void read(Shared::Translation& translation, Shared::ActionReader& in) override;
    void write(Shared::Translation&, Shared::ActionWriter&) const override {}

    ClientData* client() const { return m_client; }

protected:
    // The client's world, against which the world parts are checked.
    Database::World* readingWorld() const override;
    void applyEntry(std::size_t section, Database::Data& record, std::uint32_t received,
                    std::span<const std::uint8_t> body, const std::function<void()>& store) override;

private:
    ClientData* m_client;
};

} // namespace Client
