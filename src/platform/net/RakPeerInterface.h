#pragma once
#include "platform/net/AddressOrGUID.h"
#include "platform/net/Packet.h"
#include "platform/net/PacketPriority.h"
#include "platform/net/PluginInterface2.h"
#include "platform/net/RakNetGUID.h"
#include "platform/net/SystemAddress.h"

#include <cstdint>
#include <deque>
#include <vector>

namespace net {

// Where a peer listens: a local port (0: any free one) on the given local address (empty: all).
struct SocketDescriptor {
    std::uint16_t port = 0;
    char hostAddress[32] = {};

    SocketDescriptor() = default;
    SocketDescriptor(std::uint16_t localPort, const char* localHost);
};

enum StartupResult {
    RAKNET_STARTED,
    RAKNET_ALREADY_STARTED,
    INVALID_SOCKET_DESCRIPTORS,
    INVALID_MAX_CONNECTIONS,
    SOCKET_FAMILY_NOT_SUPPORTED,
    SOCKET_PORT_ALREADY_IN_USE,
    SOCKET_FAILED_TO_BIND,
    SOCKET_FAILED_TEST_SEND,
    PORT_CANNOT_BE_ZERO,
    FAILED_TO_CREATE_NETWORK_THREAD,
    COULD_NOT_GENERATE_GUID,
    STARTUP_OTHER_FAILURE,
};

enum ConnectionAttemptResult {
    CONNECTION_ATTEMPT_STARTED,
    INVALID_PARAMETER,
    CANNOT_RESOLVE_DOMAIN_NAME,
    ALREADY_CONNECTED_TO_ENDPOINT,
    CONNECTION_ATTEMPT_ALREADY_IN_PROGRESS,
    SECURITY_INITIALIZATION_FAILED,
};

enum ConnectionState {
    IS_PENDING,
    IS_CONNECTING,
    IS_CONNECTED,
    IS_DISCONNECTING,
    IS_SILENTLY_DISCONNECTING,
    IS_DISCONNECTED,
    IS_NOT_CONNECTED,
};

// The peer: connections to other systems identified by GUID, reliable and unreliable sends,
// the packets that arrived and the plug-ins that see them first. Used by one thread at a time;
// Receive does the network work of that thread, so a peer that is not asked for packets does not
// answer its connections either.
//
// This base keeps the plug-ins and the packets waiting to be handed out; the implementation
// fills them from the network.
class RakPeerInterface {
public:
    using Factory = RakPeerInterface* (*)();

    // A new peer (the network implementation unless a test installed another factory).
    static RakPeerInterface* GetInstance();
    static void DestroyInstance(RakPeerInterface* peer);
    // Test seam: installs another maker of peers (null: the network one) and returns the previous.
    static Factory replaceFactory(Factory factory);

    RakPeerInterface() = default;
    RakPeerInterface(const RakPeerInterface&) = delete;
    RakPeerInterface& operator=(const RakPeerInterface&) = delete;
    virtual ~RakPeerInterface();

    virtual StartupResult Startup(unsigned int maxConnections, const SocketDescriptor* socketDescriptors,
                                  unsigned int socketDescriptorCount, int threadPriority) = 0;
    // Sends every connected system the disconnection notice, tells the plug-ins and closes the socket.
    virtual void Shutdown(unsigned int blockDurationMs, unsigned char orderingChannel = 0,
                          PacketPriority disconnectionNotificationPriority = LOW_PRIORITY) = 0;
    virtual bool IsActive() const = 0;

    virtual void SetIncomingPassword(const char* passwordData, int passwordDataLength) = 0;
    virtual void SetMaximumIncomingConnections(unsigned short numberAllowed) = 0;
    virtual unsigned short GetMaximumIncomingConnections() const = 0;
    // Of the incoming connections, how many may come from one IP address (0: no limit); one more
    // is refused as though every place were taken.
    virtual void SetMaximumIncomingConnectionsPerAddress(unsigned short numberAllowed) = 0;
    virtual unsigned short NumberOfConnections() const = 0;

    virtual ConnectionAttemptResult Connect(const char* host, unsigned short remotePort, const char* passwordData,
                                            int passwordDataLength, const void* publicKey = nullptr,
                                            unsigned int connectionSocketIndex = 0,
                                            unsigned int sendConnectionAttemptCount = 12,
                                            unsigned int timeBetweenSendConnectionAttemptsMS = 500,
                                            std::uint32_t timeoutTime = 0) = 0;
    virtual void CloseConnection(const AddressOrGUID& target, bool sendDisconnectionNotification,
                                 unsigned char orderingChannel = 0,
                                 PacketPriority disconnectionNotificationPriority = LOW_PRIORITY) = 0;
    virtual ConnectionState GetConnectionState(const AddressOrGUID& systemIdentifier) = 0;

    // 0 when nothing could be sent; otherwise a receipt number. A broadcast goes to every
    // connected system except the one named and succeeds also when there is none.
    virtual std::uint32_t Send(const char* data, int length, PacketPriority priority, PacketReliability reliability,
                               char orderingChannel, const AddressOrGUID& systemIdentifier, bool broadcast) = 0;
    // A datagram outside every connection to the host and port; the receiving peer hands it out as
    // ID_OUT_OF_BAND_INTERNAL followed by the bytes.
    virtual bool SendOutOfBand(const char* host, unsigned short remotePort, const char* data,
                               std::uint32_t dataLength, unsigned int connectionSocketIndex = 0) = 0;
    // Asks the systems at the host and port for ID_UNCONNECTED_PONG (the host may be a broadcast address).
    virtual bool Ping(const char* host, unsigned short remotePort, bool onlyReplyOnAcceptingConnections,
                      unsigned int connectionSocketIndex = 0) = 0;

    virtual int GetAveragePing(const AddressOrGUID& systemIdentifier) = 0;
    virtual int GetLastPing(const AddressOrGUID& systemIdentifier) const = 0;
    virtual RakNetGUID GetGUIDFromIndex(unsigned int index) = 0;
    virtual const RakNetGUID& GetMyGUID() const = 0;
    // The unassigned address answers the own GUID.
    virtual RakNetGUID GetGuidFromSystemAddress(const SystemAddress& systemAddress) const = 0;
    // The own GUID answers the address the peer listens on.
    virtual SystemAddress GetSystemAddressFromGuid(const RakNetGUID& guid) const = 0;

    // For one remote system, or for every one (now and later) with the unassigned address.
    virtual void SetTimeoutTime(std::uint32_t timeMS, const SystemAddress& target) = 0;
    virtual void SetPerConnectionOutgoingBandwidthLimit(unsigned int maxBitsPerSecond) = 0;
    virtual void DisableSecurity() = 0;

    void AttachPlugin(PluginInterface2* plugin);
    void DetachPlugin(PluginInterface2* plugin);

    // The next packet that no plug-in kept, or null. Runs the plug-ins' Update first and takes
    // from the network when nothing is waiting.
    Packet* Receive();
    void DeallocatePacket(Packet* packet);
    // A packet with room for the bytes, made locally.
    Packet* AllocatePacket(unsigned int dataSize);
    // Puts a packet (of AllocatePacket) among those Receive hands out; the plug-ins see it too.
    void PushBackPacket(Packet* packet, bool pushAtHead);

protected:
    // Moves what arrived from the network into the waiting packets (PushBackPacket) and tells the
    // plug-ins about connections.
    virtual void pollNetwork() = 0;

    const std::vector<PluginInterface2*>& plugins() const { return m_plugins; }
    void notifyStartup();
    void notifyShutdown();
    void notifyNewConnection(const SystemAddress& address, RakNetGUID guid, bool isIncoming);
    void notifyClosedConnection(const SystemAddress& address, RakNetGUID guid, PI2_LostConnectionReason reason);
    void notifyFailedConnectionAttempt(Packet* packet);
    void notifySend(const unsigned char* data, unsigned int length, RakNetGUID target);
    // Gives back every waiting packet and detaches every plug-in (the peer is going).
    void releaseAll();
    void clearWaitingPackets();

private:
    std::vector<PluginInterface2*> m_plugins;
    std::deque<Packet*> m_waiting;
};

} // namespace net
