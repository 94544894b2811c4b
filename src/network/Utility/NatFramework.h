#pragma once

namespace net {
class RakPeerInterface;
struct Packet;
} // namespace net

namespace Network {

// What the network system asks of a NAT traversal manager: attach its client plug-in to the
// peer, update it each pass and take the packets about its work.
class NatFramework {
public:
    NatFramework() = default;
    NatFramework(const NatFramework&) = delete;
    NatFramework& operator=(const NatFramework&) = delete;
    virtual ~NatFramework();

    virtual void attach(net::RakPeerInterface* peer) = 0;
    virtual void detach(net::RakPeerInterface* peer) = 0;
    virtual void update() = 0;
    // A connection the system asked for was accepted (the packet is the acceptance).
    virtual void onServerConnected(net::RakPeerInterface* peer, const net::Packet& packet) = 0;
    virtual void onResult(const net::Packet& packet) = 0;
    virtual void onFailure(const net::Packet& packet) = 0;
    virtual void onSuccess(const net::Packet& packet) = 0;
    virtual int state() const = 0;
};

} // namespace Network
