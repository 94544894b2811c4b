#pragma once
#include "core/Messaging/MessageQueue.h"
#include "core/RefPtr.h"
#include "core/ReferencedObject.h"
#include "network/Encryption.h"
#include "network/Message.h"
#include "network/PackageQueue.h"
#include "network/Plugins/MessageSplitter.h"
#include "network/RemotePeer.h"
#include "network/Utility/NatPunchthroughClientMgr.h"
#include "platform/net/RakNetGUID.h"
#include "platform/net/SystemAddress.h"

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace net {
class ConnectionGraph2;
class FullyConnectedMesh2;
class PacketFileLogger;
class PluginInterface2;
class RakPeerInterface;
struct Packet;
} // namespace net

namespace Network {

class NatTypeDetectionClientMgr;
class NetMessage;

// The one way the game, the lobby and voice chat talk to the network: one peer, the payloads
// queued for sending and received, and the events of the wire posted on the system's own
// "Network" queue under its channel. Updated explicitly by its owner, one thread at a time.
class System : public Core::ReferencedObject {
public:
    // Connection states.
    static constexpr int kConnected = 0;
    static constexpr int kConnecting = 1;
    static constexpr int kDisconnecting = 2;
    static constexpr int kNotConnected = 3;

    static constexpr std::uint32_t kDefaultSplitLimit = 64u * 1024u * 1024u;
    static constexpr std::uint32_t kDefaultStrangerSplitLimit = 16u * 1024u;
    // Where searchLan asks: every system of the local network.
    static constexpr const char* kLanBroadcastAddress = "255.255.255.255";

    struct Settings {
        bool host = false;
        std::uint16_t* port = nullptr; // in: first local port to try (0: any); out: the port used
        std::uint16_t maxConnections = 1;
        // Of the incoming connections, how many may come from one IP address (0: no limit).
        std::uint16_t connectionsPerAddress = 0;
        std::uint32_t timeoutMs = 10000;
        bool deliverAsEvents = false;
        bool packetLog = false;
        bool useEncryption = false;
        bool encryptionOption = false;
        bool natPunchthrough = false;
        bool natTypeDetection = false;
        bool meshPlugins = false;
        std::uint32_t connectIntervalMs = 500;
        bool limitBandwidth = true;
        std::uint32_t bandwidthLimit = 0x200000; // bits per second and connection
        // The most bytes a peer may announce for one split message.
        std::uint32_t splitLimit = kDefaultSplitLimit;
        // The most a peer that connected to this system may announce until admitPeer.
        std::uint32_t strangerSplitLimit = kDefaultStrangerSplitLimit;
        // The address the LAN search asks (tests point it at the loopback address).
        std::string lanSearchAddress = kLanBroadcastAddress;
    };

    System();
    ~System() override;

    bool start(const Settings& settings);
    void shutdown(std::uint32_t waitMs);
    // The password (when given) becomes the one incoming connections must bring.
    bool acceptConnections(const char* password = nullptr);
    // One pass: receive, send, the NAT managers, the LAN search's end, then the events.
    void update();

    // Queues the payload (the system adds its own reference). With holdBack, a split message
    // makes later messages to its target wait until the transfer has finished.
    void sendMessage(Message* message, bool holdBack);
    // Stamps the event with this system's channel and posts it on the queue.
    void postMessage(NetMessage& message);
    // A received payload: posted as event 34, or queued for popReceivedMessage.
    void receiveMessage(Message* message);
    Core::RefPtr<Message> popReceivedMessage();

    int getAveragePing(std::uint64_t guid) const;
    int getLastPing(std::uint64_t guid) const;
    // kConnected .. kNotConnected of the punch-through server (true) or of the host (false).
    int getConnectionState(bool punchthroughServer) const;

    bool searchLan(std::uint16_t port);
    bool connectToServer(const char* host, std::uint16_t port, const char* password = nullptr);
    bool ensureConnected();
    bool connectToPunchthroughServer(std::uint64_t target);
    void setPunchthroughServer(const char* host, std::uint16_t port);
    // Whether the system answers and asks for NAT punch-through from now on.
    void setNatPunchthrough(bool on) { m_settings.natPunchthrough = on; }
    bool disconnect(bool includePunchthroughServer);
    void attachPlugin(net::PluginInterface2* plugin);
    // The peer that connected to this system is trusted: its split messages may reach the split
    // limit rather than the stranger limit.
    void admitPeer(std::uint64_t guid) { m_splitter.admit(guid); }

    std::uint64_t getOwnGuid() const;
    net::SystemAddress getAddressFromGuid(std::uint64_t guid) const;
    std::uint64_t getGuidFromAddress(const net::SystemAddress& address) const;
    net::SystemAddress getOwnAddress() const;

    // Handler of event 131: sends what waited for the transfer to that peer.
    void releaseHeldMessages(const Core::Message& message);
    void printConnectionAttemptResult(int result) const;

    Core::MessageQueue& queue() const { return *m_queue; }
    std::uint16_t channel() const { return m_channel; }
    const Settings& settings() const { return m_settings; }
    bool isStarted() const { return m_started; }
    net::RakPeerInterface* peer() const { return m_peer; }

    const std::vector<RemotePeer>& lanSearchResults() const { return m_lanResults; }
    bool isLanSearchActive() const { return m_lanSearchActive; }
    const net::SystemAddress& hostAddress() const { return m_hostAddress; }
    std::uint64_t hostGuid() const { return m_hostGuid; }
    const net::SystemAddress& punchthroughServerAddress() const { return m_punchthroughAddress; }
    std::uint64_t punchthroughServerGuid() const { return m_punchthroughGuid; }
    bool isGuidReceived() const { return m_guidReceived; }
    NatPunchthroughClientMgr& punchthroughManager() { return m_natPunchthrough; }
    const MessageSplitter& splitter() const { return m_splitter; }
    NatTypeDetectionClientMgr* typeDetectionManager() const { return m_natTypeDetection.get(); }
    // Messages waiting for sendPackages.
    std::int32_t queuedForSending() const { return m_sendQueue.count(); }

private:
    void receivePackages();
    void sendPackages();
    // The event the packet gives, or null; nullptr also for packets that only report.
    Core::RefPtr<NetMessage> handlePacket(net::Packet& packet, std::uint8_t identifier);
    void onLanAnswer(const net::Packet& packet);
    void onGuidAnswer(const net::Packet& packet);
    void onPayload(const net::Packet& packet, std::uint8_t identifier);
    void sendGuid(std::uint8_t identifier, const net::Packet& to, bool withGuid);
    void queueOrHold(Core::RefPtr<Message> message);
    int connectionState(const net::SystemAddress& address) const;
    int connectTo(const net::SystemAddress& address) const;
    std::string ownAddressText() const;

    net::RakPeerInterface* m_peer = nullptr;
    bool m_started = false;
    PackageQueue m_sendQueue;
    PackageQueue m_receivedQueue;
    Settings m_settings;
    std::map<std::uint64_t, PackageQueue> m_heldMessages;
    net::SystemAddress m_hostAddress;
    std::uint64_t m_hostGuid = 0;
    net::SystemAddress m_punchthroughAddress;
    std::uint64_t m_punchthroughGuid = 0;
    bool m_guidReceived = false;
    int m_lastHostState = kNotConnected;
    MessageSplitter m_splitter;
    std::unique_ptr<net::ConnectionGraph2> m_connectionGraph;
    std::unique_ptr<net::FullyConnectedMesh2> m_mesh;
    std::unique_ptr<net::PacketFileLogger> m_packetLogger;
    NatPunchthroughClientMgr m_natPunchthrough;
    std::unique_ptr<NatTypeDetectionClientMgr> m_natTypeDetection;
    Core::RefPtr<Encryption> m_encryption;
    bool m_punchthroughRequested = false;
    std::vector<RemotePeer> m_lanResults;
    bool m_lanSearchActive = false;
    std::uint32_t m_lanSearchDeadline = 0;
    Core::RefPtr<Core::MessageQueue> m_queue;
    std::uint16_t m_channel;
    std::vector<Core::MessageQueue::ConnectionRef> m_connections;
};

} // namespace Network
