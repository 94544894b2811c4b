#pragma once
// The clients of the game by slot, each with the trader it plays.
#include <cstdint>

namespace Database {
class Trader;
}

namespace Server {

class ServerData;

class ClientList {
public:
    explicit ClientList(ServerData& server) : m_server(server) {}
    ClientList(const ClientList&) = delete;
    ClientList& operator=(const ClientList&) = delete;

    // Links the slot's client to the trader when the slot holds a client without one; whether
    // it did.
    bool linkTrader(std::uint8_t slot, Database::Trader* trader);
    // Shows every client the host's avatar, the one of the trader the host plays.
    void shareHostAvatar(Database::Trader& trader);
    // Collects the changed records for the clients; whether it queued them.
    bool syncChanges();

private:
    ServerData& m_server;
};

} // namespace Server
