#pragma once
#include "network/Utility/NatFramework.h"
#include "platform/net/NatPunchthroughClient.h"
#include "platform/net/NatPunchthroughDebugInterface.h"
#include "platform/net/SystemAddress.h"

#include <cstdint>

namespace Network {

// Opens a route through the routers between this system and a target GUID with the help of the
// punch-through server; the client's texts go to standard output.
class NatPunchthroughClientMgr : public NatFramework, public net::NatPunchthroughDebugInterface_PacketLogger {
public:
    static constexpr int kState = 3;

    void attach(net::RakPeerInterface* peer) override;
    void detach(net::RakPeerInterface* peer) override;
    void update() override {}
    // Opens the route unless the accepting system is the target itself.
    void onServerConnected(net::RakPeerInterface* peer, const net::Packet& packet) override;
    void onResult(const net::Packet&) override {}
    void onFailure(const net::Packet& packet) override;
    void onSuccess(const net::Packet& packet) override;
    int state() const override { return kState; }

    void setServer(const char* host, std::uint16_t port);
    void setTarget(std::uint64_t guid) { m_target = guid; }
    void openNat();

    std::uint64_t target() const { return m_target; }
    const net::SystemAddress& server() const { return m_server; }
    net::NatPunchthroughClient& client() { return m_client; }

private:
    net::NatPunchthroughClient m_client;
    std::uint64_t m_target = 0;
    net::SystemAddress m_server;
};

} // namespace Network
