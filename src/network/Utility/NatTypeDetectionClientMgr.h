#pragma once
#include "network/Utility/NatFramework.h"
#include "platform/net/NatTypeDetectionClient.h"
#include "platform/net/NatTypeDetectionCommon.h"
#include "platform/net/SystemAddress.h"

#include <cstdint>

namespace Network {

// Finds out what kind of router is in front of this system, asking the punch-through server,
// and reports it with the kinds it can reach.
class NatTypeDetectionClientMgr : public NatFramework {
public:
    static constexpr int kState = 3;

    void attach(net::RakPeerInterface* peer) override;
    void detach(net::RakPeerInterface* peer) override;
    void update() override {}
    // Asks the server for the type.
    void onServerConnected(net::RakPeerInterface* peer, const net::Packet& packet) override;
    // Takes the type from the answer (93) and reports it.
    void onResult(const net::Packet& packet) override;
    void onFailure(const net::Packet&) override {}
    void onSuccess(const net::Packet&) override {}
    int state() const override { return kState; }

    void setServer(const char* host, std::uint16_t port);

    int natType() const { return m_natType; }
    const net::SystemAddress& server() const { return m_server; }

private:
    net::NatTypeDetectionClient m_client;
    net::SystemAddress m_server;
    int m_natType = net::NAT_TYPE_UNKNOWN;
};

} // namespace Network
