#pragma once
#include "platform/net/RakPeerInterface.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

struct _ENetHost;
struct _ENetPeer;
struct _ENetEvent;

namespace net {

// The peer over one ENet host. Every connection begins with the hello exchange on the control
// channel (Hello.h), which gives both sides the other's GUID; only then do the connection
// notifications (16 at the connecting side, 19 at the accepting one) come out. Payloads travel
// on channel 0: reliable kinds as reliable ENet packets, unreliable ones unsequenced; voice data
// (identifier 50, sent unreliable on ordering channel 1) travels unsequenced on channel 1 once the
// connection stands. A refusal
// (no free slot, wrong password, other protocol version, same GUID) is the reason value of the
// ENet disconnection, so the connecting side hands out that identifier. The host has one slot
// more than the maximum of connections, so that a system beyond the maximum is refused rather
// than left unanswered. Datagrams of RawDatagram.h are taken off the socket before ENet sees
// them. No thread of its own: Receive services the host.
class RakPeer final : public RakPeerInterface {
public:
    static constexpr unsigned char kPayloadChannel = 0;
    static constexpr unsigned char kControlChannel = 1;

    RakPeer();
    ~RakPeer() override;

    StartupResult Startup(unsigned int maxConnections, const SocketDescriptor* socketDescriptors,
                          unsigned int socketDescriptorCount, int threadPriority) override;
    void Shutdown(unsigned int blockDurationMs, unsigned char orderingChannel,
                  PacketPriority disconnectionNotificationPriority) override;
    bool IsActive() const override { return m_host != nullptr; }

    void SetIncomingPassword(const char* passwordData, int passwordDataLength) override;
    void SetMaximumIncomingConnections(unsigned short numberAllowed) override { m_maxIncoming = numberAllowed; }
    unsigned short GetMaximumIncomingConnections() const override { return m_maxIncoming; }
    void SetMaximumIncomingConnectionsPerAddress(unsigned short numberAllowed) override
    {
        m_maxIncomingPerAddress = numberAllowed;
    }
    unsigned short NumberOfConnections() const override;

    ConnectionAttemptResult Connect(const char* host, unsigned short remotePort, const char* passwordData,
                                    int passwordDataLength, const void* publicKey,
                                    unsigned int connectionSocketIndex, unsigned int sendConnectionAttemptCount,
                                    unsigned int timeBetweenSendConnectionAttemptsMS,
                                    std::uint32_t timeoutTime) override;
    void CloseConnection(const AddressOrGUID& target, bool sendDisconnectionNotification,
                         unsigned char orderingChannel, PacketPriority disconnectionNotificationPriority) override;
    ConnectionState GetConnectionState(const AddressOrGUID& systemIdentifier) override;

    std::uint32_t Send(const char* data, int length, PacketPriority priority, PacketReliability reliability,
                       char orderingChannel, const AddressOrGUID& systemIdentifier, bool broadcast) override;
    bool SendOutOfBand(const char* host, unsigned short remotePort, const char* data, std::uint32_t dataLength,
                       unsigned int connectionSocketIndex) override;
    bool Ping(const char* host, unsigned short remotePort, bool onlyReplyOnAcceptingConnections,
              unsigned int connectionSocketIndex) override;

    int GetAveragePing(const AddressOrGUID& systemIdentifier) override;
    int GetLastPing(const AddressOrGUID& systemIdentifier) const override;
    RakNetGUID GetGUIDFromIndex(unsigned int index) override;
    const RakNetGUID& GetMyGUID() const override { return m_guid; }
    RakNetGUID GetGuidFromSystemAddress(const SystemAddress& systemAddress) const override;
    SystemAddress GetSystemAddressFromGuid(const RakNetGUID& guid) const override;

    void SetTimeoutTime(std::uint32_t timeMS, const SystemAddress& target) override;
    void SetPerConnectionOutgoingBandwidthLimit(unsigned int maxBitsPerSecond) override;
    void DisableSecurity() override {}

private:
    struct Remote;

    void pollNetwork() override;
    void onConnect(_ENetPeer* peer);
    void onReceive(_ENetPeer* peer, unsigned char channel, const unsigned char* data, std::size_t length);
    void onDisconnect(_ENetPeer* peer, std::uint32_t reason);
    void onHello(Remote& remote, const unsigned char* data, std::size_t length);
    void refuse(Remote& remote, unsigned char reason);
    void checkDeadlines();
    // Takes a datagram of RawDatagram.h off the socket (true), or leaves it to ENet (false).
    bool takeRawDatagram(std::uint32_t fromIpv4, std::uint16_t fromPort, const unsigned char* data,
                         std::size_t length);
    static int interceptDatagram(_ENetHost* host, _ENetEvent* event);

    bool sendRaw(const SystemAddress& to, const std::vector<unsigned char>& bytes);
    void pushNotice(unsigned char identifier, const Remote& remote);
    Packet* makePacket(const unsigned char* data, std::size_t length, const SystemAddress& from, RakNetGUID guid);
    Remote* find(const AddressOrGUID& target, bool includeClosing) const;
    void erase(Remote* remote);
    // Incoming connections through their hello or waiting for it; with an address, only those
    // from its IP address.
    unsigned int incomingCount(const SystemAddress* from = nullptr) const;
    bool acceptsConnections() const { return incomingCount() < m_maxIncoming; }
    bool acceptsConnectionFrom(const SystemAddress& from) const
    {
        return acceptsConnections() && (m_maxIncomingPerAddress == 0 || incomingCount(&from) < m_maxIncomingPerAddress);
    }

    _ENetHost* m_host = nullptr;
    RakNetGUID m_guid;
    SystemAddress m_boundAddress;
    unsigned short m_maxIncoming = 0;
    unsigned short m_maxIncomingPerAddress = 0;
    std::string m_incomingPassword;
    std::uint32_t m_timeoutMs = 10000;
    unsigned int m_bandwidthBits = 0;
    std::uint32_t m_lastReceipt = 0;
    std::vector<std::unique_ptr<Remote>> m_remotes; // in the order the connections began
};

} // namespace net
