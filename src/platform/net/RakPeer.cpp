/*
 * Runs a peer on top of one ENet host, which carries connections as well as connectionless
 * datagrams over the same socket. pollNetwork drives the receiving side: it turns ENet events into
 * phase changes of the entries in m_remotes and into packets queued for the owner, and tells the
 * plug-ins along the way. A connection counts only once ENet has connected and a hello request and
 * its answer have passed on the control channel; a deadline limits that wait. An ENet peer leads
 * back to its entry through its data field, which must be cleared before the entry is freed.
 */
#include "platform/net/RakPeer.h"

#include "platform/net/GetTime.h"
#include "platform/net/Hello.h"
#include "platform/net/MessageIdentifiers.h"
#include "platform/net/RawDatagram.h"

#include <enet/enet.h>

#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <mutex>
#include <random>

namespace net {

namespace {

// One channel for control traffic (hellos, then voice) and one for payloads.
constexpr std::size_t kChannelCount = 2;

// The reason value of a disconnection that is the sender's own choice.
constexpr std::uint32_t kDisconnectNotice = ID_DISCONNECTION_NOTIFICATION;

// The peer whose host is being serviced on this thread (ENet's datagram hook has no user data).
thread_local RakPeer* t_servicing = nullptr;

// ENet keeps the host in network byte order but the port in host order, while SystemAddress keeps
// both in host order, so only the host is swapped.
ENetAddress toEnet(const SystemAddress& address)
{
    ENetAddress out{};
    out.host = htonl(address.ipv4);
    out.port = address.port;
    return out;
}

SystemAddress fromEnet(const ENetAddress& address) { return SystemAddress(ntohl(address.host), address.port); }

// Parses into a local first, so out keeps its old value when the text cannot be resolved.
bool resolve(const char* host, unsigned short port, SystemAddress& out)
{
    SystemAddress resolved;
    if (!resolved.FromStringExplicitPort(host, port)) {
        return false;
    }
    out = resolved;
    return true;
}

// Joins two 32-bit draws into one identity and draws again on 0 or on all ones, since all ones is
// the unassigned GUID.
RakNetGUID drawGuid()
{
    std::random_device device;
    for (;;) {
        const std::uint64_t value = (static_cast<std::uint64_t>(device()) << 32) | device();
        if (value != 0 && RakNetGUID(value) != UNASSIGNED_RAKNET_GUID) {
            return RakNetGUID(value);
        }
    }
}

// Tells which disconnect reasons may be handed to the owner as a packet identifier. The reason is
// a 32-bit number from the other side, so onDisconnect turns one that is not listed here into a
// plain failed attempt.
bool isRefusalReason(std::uint32_t reason)
{
    switch (reason) {
    case ID_ALREADY_CONNECTED:
    case ID_NO_FREE_INCOMING_CONNECTIONS:
    case ID_CONNECTION_BANNED:
    case ID_INVALID_PASSWORD:
    case ID_INCOMPATIBLE_PROTOCOL_VERSION:
    case ID_IP_RECENTLY_CONNECTED:
        return true;
    default:
        return false;
    }
}

} // namespace

// What is known about one ENet peer in use. Entries are held by pointer, so the address stored in
// peer->data stays good while m_remotes grows. The GUID stays unassigned until the hello has
// passed.
struct RakPeer::Remote {
    enum class Phase {
        Connecting,    // ours: ENet connects, then we wait for the hello answer
        AwaitingHello, // theirs: ENet connected, their hello request has not come
        Connected,
        Closing,       // closed by us or refused; goes once ENet has finished
    };

    ENetPeer* peer = nullptr;
    SystemAddress address;
    RakNetGUID guid;
    Phase phase = Phase::Connecting;
    bool incoming = false;
    std::string password;      // ours: sent in the hello request
    std::uint64_t deadline = 0; // the hello must be through by then
};

RakPeer::RakPeer()
    : m_guid(drawGuid())
{
    static std::once_flag s_initialized;
    // ENet is initialized once for the process, however many peers are made.
    std::call_once(s_initialized, [] { enet_initialize(); });
}

RakPeer::~RakPeer()
{
    Shutdown(0, 0, LOW_PRIORITY);
    releaseAll();
}

// Opens the host on the first descriptor only. A failure leaves m_host null, so Startup can be
// called again.
StartupResult RakPeer::Startup(unsigned int maxConnections, const SocketDescriptor* socketDescriptors,
                               unsigned int socketDescriptorCount, int)
{
    if (m_host != nullptr) {
        return RAKNET_ALREADY_STARTED;
    }
    // One slot more than maxConnections is requested below, and ENet refuses more than
    // ENET_PROTOCOL_MAXIMUM_PEER_ID slots, hence >= and not >.
    if (maxConnections == 0 || maxConnections >= ENET_PROTOCOL_MAXIMUM_PEER_ID) {
        return INVALID_MAX_CONNECTIONS;
    }
    if (socketDescriptors == nullptr || socketDescriptorCount == 0) {
        return INVALID_SOCKET_DESCRIPTORS;
    }
    ENetAddress address{};
    address.host = ENET_HOST_ANY;
    address.port = socketDescriptors[0].port;
    if (socketDescriptors[0].hostAddress[0] != '\0') {
        SystemAddress local;
        if (!resolve(socketDescriptors[0].hostAddress, address.port, local)) {
            return SOCKET_FAILED_TO_BIND;
        }
        address.host = htonl(local.ipv4);
    }
    // Cleared so that an EADDRINUSE left by an earlier call is not taken for the cause of this
    // failure; ENet itself reports only null.
    errno = 0;
    // The extra slot lets ENet complete a connection even when maxConnections are in use, so
    // onConnect can refuse it with a reason. ENet counts bandwidth in bytes per second, hence the
    // division by 8.
    m_host = enet_host_create(&address, maxConnections + 1, kChannelCount, 0, m_bandwidthBits / 8);
    if (m_host == nullptr) {
        return errno == EADDRINUSE ? SOCKET_PORT_ALREADY_IN_USE : SOCKET_FAILED_TO_BIND;
    }
    // The hook sees a datagram before ENet parses it, which is how pings, pongs and out-of-band
    // data share the socket.
    m_host->intercept = &RakPeer::interceptDatagram;
    // With port 0 the system picks the port, so the real one has to be asked of the socket; the
    // requested address serves only if that fails.
    ENetAddress bound{};
    if (enet_socket_get_address(m_host->socket, &bound) == 0) {
        m_boundAddress = fromEnet(bound);
    } else {
        m_boundAddress = fromEnet(address);
    }
    notifyStartup();
    return RAKNET_STARTED;
}

// Plug-ins are told first, while the host and the connections still exist. Calling it again, or
// before Startup, does nothing.
void RakPeer::Shutdown(unsigned int, unsigned char, PacketPriority)
{
    if (m_host == nullptr) {
        return;
    }
    notifyShutdown();
    // The notices leave with the flush; nothing waits for their acknowledgement.
    for (const auto& remote : m_remotes) {
        if (remote->phase == Remote::Phase::Connected) {
            // This only queues the notice; without the flush below, destroying the host would
            // discard it.
            enet_peer_disconnect(remote->peer, kDisconnectNotice);
        }
    }
    enet_host_flush(m_host);
    for (const auto& remote : m_remotes) {
        // The entries are freed next, so the ENet peers must not keep pointers to them.
        remote->peer->data = nullptr;
    }
    m_remotes.clear();
    enet_host_destroy(m_host);
    m_host = nullptr;
    clearWaitingPackets();
}

// Null or a length of zero or less clears the password, after which only a hello with an empty
// password matches. The value is compared when a hello arrives, so connections already made are
// not affected.
void RakPeer::SetIncomingPassword(const char* passwordData, int passwordDataLength)
{
    if (passwordData == nullptr || passwordDataLength <= 0) {
        m_incomingPassword.clear();
    } else {
        m_incomingPassword.assign(passwordData, static_cast<std::size_t>(passwordDataLength));
    }
}

unsigned short RakPeer::NumberOfConnections() const
{
    unsigned short count = 0;
    for (const auto& remote : m_remotes) {
        if (remote->phase == Remote::Phase::Connected) {
            ++count;
        }
    }
    return count;
}

// Counts connections that others opened, from one IPv4 address whatever the port, or from anywhere
// when from is null. Those still owing their hello count too, so half-open connections also take
// up room.
unsigned int RakPeer::incomingCount(const SystemAddress* from) const
{
    unsigned int count = 0;
    for (const auto& remote : m_remotes) {
        if (remote->incoming && (from == nullptr || remote->address.ipv4 == from->ipv4) &&
            (remote->phase == Remote::Phase::AwaitingHello || remote->phase == Remote::Phase::Connected)) {
            ++count;
        }
    }
    return count;
}

// Starts an attempt and returns; CONNECTION_ATTEMPT_STARTED says nothing about success. The
// outcome comes later as a packet: accepted, refused with a reason, or failed.
ConnectionAttemptResult RakPeer::Connect(const char* host, unsigned short remotePort, const char* passwordData,
                                         int passwordDataLength, const void*, unsigned int,
                                         unsigned int sendConnectionAttemptCount,
                                         unsigned int timeBetweenSendConnectionAttemptsMS, std::uint32_t timeoutTime)
{
    if (m_host == nullptr || host == nullptr || host[0] == '\0' || remotePort == 0 ||
        passwordDataLength > static_cast<int>(Hello::kMaxPassword)) {
        return INVALID_PARAMETER;
    }
    SystemAddress address;
    if (!resolve(host, remotePort, address)) {
        return CANNOT_RESOLVE_DOMAIN_NAME;
    }
    // Connections are made to one system, never to a broadcast or the "any" address.
    if (address.ipv4 == 0xFFFFFFFFu || address.ipv4 == 0) {
        return INVALID_PARAMETER;
    }
    // Closing entries are left out of the search, so a new attempt may start while the old
    // connection to that address is still winding down.
    if (const Remote* existing = find(address, false)) {
        return existing->phase == Remote::Phase::Connected ? ALREADY_CONNECTED_TO_ENDPOINT
                                                           : CONNECTION_ATTEMPT_ALREADY_IN_PROGRESS;
    }
    auto remote = std::make_unique<Remote>();
    remote->address = address;
    remote->phase = Remote::Phase::Connecting;
    if (passwordData != nullptr && passwordDataLength > 0) {
        remote->password.assign(passwordData, static_cast<std::size_t>(passwordDataLength));
    }
    // The time for the whole attempt, hello included: 12 tries 500 ms apart with a timeout of
    // 10000 give 12 * 500 + 10000 = 16000 ms. Zero tries or a zero interval count as 1, and the
    // product is made in 64 bits so it cannot wrap.
    const std::uint64_t attemptMs =
        static_cast<std::uint64_t>(sendConnectionAttemptCount > 0 ? sendConnectionAttemptCount : 1) *
            (timeBetweenSendConnectionAttemptsMS > 0 ? timeBetweenSendConnectionAttemptsMS : 1) +
        timeoutTime;
    remote->deadline = GetTime() + attemptMs;

    const ENetAddress to = toEnet(address);
    ENetPeer* peer = enet_host_connect(m_host, &to, kChannelCount, 0);
    if (peer == nullptr) {
        // Every slot of the host is taken: the attempt fails at once.
        Packet* packet = makePacket(nullptr, 0, address, UNASSIGNED_RAKNET_GUID);
        packet->data[0] = ID_CONNECTION_ATTEMPT_FAILED;
        notifyFailedConnectionAttempt(packet);
        PushBackPacket(packet, false);
        return CONNECTION_ATTEMPT_STARTED;
    }
    // ENet takes 32-bit times, so a longer attempt is capped. Using the same value as minimum and
    // maximum replaces ENet's own default timeouts, which could end the attempt sooner or later
    // than asked.
    const auto limit = static_cast<enet_uint32>(attemptMs < 0xFFFFFFFFu ? attemptMs : 0xFFFFFFFFu);
    enet_peer_timeout(peer, 0, limit, limit);
    remote->peer = peer;
    // onConnect tells our attempts from incoming connections by this pointer, so it must be set
    // before the host is serviced again.
    peer->data = remote.get();
    m_remotes.push_back(std::move(remote));
    return CONNECTION_ATTEMPT_STARTED;
}

// With a notice, a live connection stays listed as Closing until ENet reports the end; otherwise
// it is reset and removed at once, and the other side is told nothing. The owner gets no packet in
// either case, and plug-ins are told only if the connection had been through its hello.
void RakPeer::CloseConnection(const AddressOrGUID& target, bool sendDisconnectionNotification, unsigned char,
                              PacketPriority)
{
    Remote* remote = find(target, false);
    if (remote == nullptr) {
        return;
    }
    const bool wasConnected = remote->phase == Remote::Phase::Connected;
    // Copied because erase frees the entry before the hook is called.
    const SystemAddress address = remote->address;
    const RakNetGUID guid = remote->guid;
    if (sendDisconnectionNotification && wasConnected) {
        enet_peer_disconnect(remote->peer, kDisconnectNotice);
        remote->phase = Remote::Phase::Closing;
    } else {
        enet_peer_reset(remote->peer);
        erase(remote);
    }
    if (wasConnected) {
        notifyClosedConnection(address, guid, LCR_CLOSED_BY_USER);
    }
}

ConnectionState RakPeer::GetConnectionState(const AddressOrGUID& systemIdentifier)
{
    if (m_host == nullptr || systemIdentifier.IsUndefined()) {
        return IS_NOT_CONNECTED;
    }
    // Closing entries are included here, as they are what IS_DISCONNECTING reports. An attempt
    // still in progress is found by address only, not by GUID.
    const Remote* remote = find(systemIdentifier, true);
    if (remote == nullptr) {
        return IS_NOT_CONNECTED;
    }
    switch (remote->phase) {
    case Remote::Phase::Connecting:
    case Remote::Phase::AwaitingHello:
        return IS_CONNECTING;
    case Remote::Phase::Connected:
        return IS_CONNECTED;
    case Remote::Phase::Closing:
        return IS_DISCONNECTING;
    }
    return IS_NOT_CONNECTED;
}

// Queues a message for one connection, or for all connected ones when broadcast is set;
// systemIdentifier then names the one to leave out. Returns a receipt number, or 0 when nothing
// could be sent.
std::uint32_t RakPeer::Send(const char* data, int length, PacketPriority priority, PacketReliability reliability,
                            char orderingChannel, const AddressOrGUID& systemIdentifier, bool broadcast)
{
    if (m_host == nullptr || data == nullptr || length <= 0) {
        return 0;
    }
    // The three reliable kinds share ENet's reliable flag, which also keeps order. Flag 0 is
    // unreliable but sequenced: ENet drops a packet that arrives after a newer one.
    enet_uint32 flags = ENET_PACKET_FLAG_RELIABLE;
    if (reliability == UNRELIABLE) {
        flags = ENET_PACKET_FLAG_UNSEQUENCED;
    } else if (reliability == UNRELIABLE_SEQUENCED) {
        flags = 0;
    }
    // Only unreliable voice data may use the control channel. The receiving end drops anything
    // else there once connected, so other messages go to the payload channel whatever
    // orderingChannel says.
    const bool voice = reliability == UNRELIABLE && orderingChannel == static_cast<char>(kControlChannel) &&
                       static_cast<unsigned char>(data[0]) == ID_RAKVOICE_DATA;
    const unsigned char channel = voice ? kControlChannel : kPayloadChannel;
    std::vector<ENetPeer*> receivers;
    RakNetGUID target = UNASSIGNED_RAKNET_GUID;
    if (broadcast) {
        const Remote* excluded = systemIdentifier.IsUndefined() ? nullptr : find(systemIdentifier, false);
        for (const auto& remote : m_remotes) {
            if (remote->phase == Remote::Phase::Connected && remote.get() != excluded) {
                receivers.push_back(remote->peer);
            }
        }
    } else {
        const Remote* remote = find(systemIdentifier, false);
        if (remote == nullptr || remote->phase != Remote::Phase::Connected) {
            return 0;
        }
        receivers.push_back(remote->peer);
        target = remote->guid;
    }
    for (ENetPeer* peer : receivers) {
        ENetPacket* packet = enet_packet_create(data, static_cast<std::size_t>(length), flags);
        if (packet == nullptr) {
            return 0;
        }
        // ENet owns the packet once it is queued; when queuing fails it is still ours and has to
        // be destroyed here.
        if (enet_peer_send(peer, channel, packet) < 0) {
            enet_packet_destroy(packet);
            return 0;
        }
    }
    // Other priorities leave when pollNetwork next services the host.
    if (priority == IMMEDIATE_PRIORITY) {
        enet_host_flush(m_host);
    }
    notifySend(reinterpret_cast<const unsigned char*>(data), static_cast<unsigned int>(length), target);
    // Zero means failure, so the counter skips it when it wraps: after 0xFFFFFFFF comes 1.
    if (++m_lastReceipt == 0) {
        m_lastReceipt = 1;
    }
    return m_lastReceipt;
}

// Sends past ENet's protocol but through its socket, so the receiver sees the same source port as
// for connections. Delivery is not confirmed; true means only that the socket reported no error.
bool RakPeer::sendRaw(const SystemAddress& to, const std::vector<unsigned char>& bytes)
{
    if (m_host == nullptr) {
        return false;
    }
    const ENetAddress address = toEnet(to);
    ENetBuffer buffer;
    buffer.data = const_cast<unsigned char*>(bytes.data());
    buffer.dataLength = bytes.size();
    return enet_socket_send(m_host->socket, &address, &buffer, 1) >= 0;
}

bool RakPeer::SendOutOfBand(const char* host, unsigned short remotePort, const char* data, std::uint32_t dataLength,
                            unsigned int)
{
    SystemAddress to;
    if (data == nullptr || dataLength == 0 || dataLength > RawDatagram::kMaxPayload || !resolve(host, remotePort, to)) {
        return false;
    }
    return sendRaw(to, RawDatagram::outOfBand(reinterpret_cast<const unsigned char*>(data), dataLength));
}

bool RakPeer::Ping(const char* host, unsigned short remotePort, bool onlyReplyOnAcceptingConnections, unsigned int)
{
    SystemAddress to;
    if (remotePort == 0 || !resolve(host, remotePort, to)) {
        return false;
    }
    // The ping carries our clock and the pong brings it back, so the owner can work out the round
    // trip from it.
    return sendRaw(to, RawDatagram::ping(GetTime(), onlyReplyOnAcceptingConnections));
}

// ENet's smoothed round trip in milliseconds, or -1 without a finished connection; GetLastPing
// gives the latest measurement instead.
int RakPeer::GetAveragePing(const AddressOrGUID& systemIdentifier)
{
    const Remote* remote = find(systemIdentifier, false);
    if (remote == nullptr || remote->phase != Remote::Phase::Connected) {
        return -1;
    }
    return static_cast<int>(remote->peer->roundTripTime);
}

int RakPeer::GetLastPing(const AddressOrGUID& systemIdentifier) const
{
    const Remote* remote = find(systemIdentifier, false);
    if (remote == nullptr || remote->phase != Remote::Phase::Connected) {
        return -1;
    }
    return static_cast<int>(remote->peer->lastRoundTripTime);
}

RakNetGUID RakPeer::GetGUIDFromIndex(unsigned int index)
{
    for (const auto& remote : m_remotes) {
        // The index drops only on connected entries, since && skips the decrement for others. With
        // entries connecting, A, closing, B, index 1 passes A and returns B. An index is good only
        // until the list changes.
        if (remote->phase == Remote::Phase::Connected && index-- == 0) {
            return remote->guid;
        }
    }
    return UNASSIGNED_RAKNET_GUID;
}

RakNetGUID RakPeer::GetGuidFromSystemAddress(const SystemAddress& systemAddress) const
{
    // The unassigned address stands for this system itself.
    if (systemAddress == UNASSIGNED_SYSTEM_ADDRESS) {
        return m_guid;
    }
    const Remote* remote = find(systemAddress, false);
    return remote != nullptr && remote->phase == Remote::Phase::Connected ? remote->guid : UNASSIGNED_RAKNET_GUID;
}

SystemAddress RakPeer::GetSystemAddressFromGuid(const RakNetGUID& guid) const
{
    if (guid == m_guid) {
        return m_host != nullptr ? m_boundAddress : UNASSIGNED_SYSTEM_ADDRESS;
    }
    const Remote* remote = find(guid, false);
    return remote != nullptr ? remote->address : UNASSIGNED_SYSTEM_ADDRESS;
}

// With the unassigned address the time becomes the default, which also applies to later
// connections and to the wait for an incoming hello. Attempts in progress keep the limit given to
// Connect.
void RakPeer::SetTimeoutTime(std::uint32_t timeMS, const SystemAddress& target)
{
    if (target == UNASSIGNED_SYSTEM_ADDRESS) {
        m_timeoutMs = timeMS;
        for (const auto& remote : m_remotes) {
            if (remote->phase == Remote::Phase::Connected) {
                enet_peer_timeout(remote->peer, 0, timeMS, timeMS);
            }
        }
        return;
    }
    if (Remote* remote = find(target, false); remote != nullptr && remote->phase == Remote::Phase::Connected) {
        enet_peer_timeout(remote->peer, 0, timeMS, timeMS);
    }
}

// Before Startup the value is only stored and is applied when the host is created. 80000 bits per
// second reach ENet as 10000 bytes.
void RakPeer::SetPerConnectionOutgoingBandwidthLimit(unsigned int maxBitsPerSecond)
{
    m_bandwidthBits = maxBitsPerSecond;
    if (m_host != nullptr) {
        enet_host_bandwidth_limit(m_host, 0, maxBitsPerSecond / 8);
    }
}

// Handles whatever has arrived without waiting, then ends handshakes that took too long.
void RakPeer::pollNetwork()
{
    if (m_host == nullptr) {
        return;
    }
    // The earlier value is put back afterwards, so servicing one peer from within another's hooks
    // leaves the outer one able to take its datagrams.
    RakPeer* const previous = t_servicing;
    t_servicing = this;
    ENetEvent event;
    // m_host is tested in each round because a plug-in called from an event handler may have shut
    // this peer down.
    while (m_host != nullptr && enet_host_service(m_host, &event, 0) > 0) {
        switch (event.type) {
        case ENET_EVENT_TYPE_CONNECT:
            onConnect(event.peer);
            break;
        case ENET_EVENT_TYPE_RECEIVE:
            onReceive(event.peer, event.channelID, event.packet->data, event.packet->dataLength);
            // onReceive copies what it keeps, so ENet's packet can go right after it.
            enet_packet_destroy(event.packet);
            break;
        case ENET_EVENT_TYPE_DISCONNECT:
            onDisconnect(event.peer, event.data);
            break;
        case ENET_EVENT_TYPE_NONE:
            break;
        }
    }
    t_servicing = previous;
    checkDeadlines();
}

// Called by ENet for a received datagram. Returning 1 means it has been dealt with and ENet must
// not parse it; 0 lets ENet treat it as its own protocol.
int RakPeer::interceptDatagram(_ENetHost* host, _ENetEvent*)
{
    RakPeer* self = t_servicing;
    if (self == nullptr || self->m_host != host) {
        return 0;
    }
    const SystemAddress from = fromEnet(host->receivedAddress);
    return self->takeRawDatagram(from.ipv4, from.port, host->receivedData, host->receivedDataLength) ? 1 : 0;
}

// Handles datagrams that bear our mark. A marked one of no known kind is swallowed too, so it
// never reaches ENet's parser.
bool RakPeer::takeRawDatagram(std::uint32_t fromIpv4, std::uint16_t fromPort, const unsigned char* data,
                              std::size_t length)
{
    if (!RawDatagram::isMarked(data, length)) {
        return false;
    }
    const SystemAddress from(fromIpv4, fromPort);
    const RawDatagram datagram = RawDatagram::read(data, length);
    switch (datagram.kind) {
    case RawDatagram::kPing:
        if (!datagram.onlyWhenAccepting || acceptsConnections()) {
            sendRaw(from, RawDatagram::pong(datagram.time, m_guid));
        }
        break;
    case RawDatagram::kPong: {
        unsigned char pong[9];
        pong[0] = ID_UNCONNECTED_PONG;
        // The 8 time bytes are copied as they came, without decoding, from one byte past the mark;
        // with the identifier they make the 9 bytes.
        std::memcpy(&pong[1], data + RawDatagram::kMarkSize + 1, 8);
        Packet* packet = makePacket(pong, sizeof pong, from, datagram.guid);
        // The flag tells plug-ins that the content came from a remote system;
        // NatTypeDetectionServer, for one, ignores packets marked as local.
        packet->wasGeneratedLocally = false;
        PushBackPacket(packet, false);
        break;
    }
    case RawDatagram::kOutOfBand: {
        // One byte longer than the payload, to make room for the identifier in front.
        Packet* packet = makePacket(nullptr, datagram.payloadLength + 1, from, UNASSIGNED_RAKNET_GUID);
        packet->data[0] = ID_OUT_OF_BAND_INTERNAL;
        std::memcpy(&packet->data[1], datagram.payload, datagram.payloadLength);
        packet->wasGeneratedLocally = false;
        PushBackPacket(packet, false);
        break;
    }
    case RawDatagram::kNone:
        break;
    }
    return true;
}

// ENet has connected, which is only half the way. For our own attempt the hello request goes out
// and the phase stays Connecting until the answer; a peer without an entry is an incoming one,
// which is either refused or left waiting for its hello.
void RakPeer::onConnect(ENetPeer* peer)
{
    if (auto* remote = static_cast<Remote*>(peer->data)) {
        if (remote->phase == Remote::Phase::Connecting) {
            Hello hello;
            hello.kind = Hello::kRequest;
            hello.guid = m_guid;
            hello.password = remote->password;
            const std::vector<unsigned char> bytes = hello.write();
            enet_peer_send(peer, kControlChannel,
                           enet_packet_create(bytes.data(), bytes.size(), ENET_PACKET_FLAG_RELIABLE));
            enet_host_flush(m_host);
        }
        return;
    }
    auto remote = std::make_unique<Remote>();
    remote->peer = peer;
    remote->address = fromEnet(peer->address);
    remote->incoming = true;
    // The new entry is not in m_remotes yet, so it is not counted against itself.
    if (!acceptsConnectionFrom(remote->address)) {
        remote->phase = Remote::Phase::Closing;
        // The reason travels with the disconnection; at the other end onDisconnect passes it to
        // that owner as the identifier.
        enet_peer_disconnect(peer, ID_NO_FREE_INCOMING_CONNECTIONS);
    } else {
        remote->phase = Remote::Phase::AwaitingHello;
        remote->deadline = GetTime() + m_timeoutMs;
        enet_peer_timeout(peer, 0, m_timeoutMs, m_timeoutMs);
    }
    peer->data = remote.get();
    m_remotes.push_back(std::move(remote));
}

// Sorts a message by channel and phase: before the connection is complete only the control channel
// is heard, and only for the hello. What does not fit is dropped without a reply.
void RakPeer::onReceive(ENetPeer* peer, unsigned char channel, const unsigned char* data, std::size_t length)
{
    auto* remote = static_cast<Remote*>(peer->data);
    if (remote == nullptr) {
        return;
    }
    if (channel == kControlChannel) {
        if (remote->phase == Remote::Phase::Connecting || remote->phase == Remote::Phase::AwaitingHello) {
            onHello(*remote, data, length);
            return;
        }
        // Once connected, the control channel carries voice data and nothing else.
        if (remote->phase != Remote::Phase::Connected || length == 0 || data[0] != ID_RAKVOICE_DATA) {
            return;
        }
        Packet* packet = makePacket(data, length, remote->address, remote->guid);
        packet->wasGeneratedLocally = false;
        PushBackPacket(packet, false);
        return;
    }
    // Payloads count only on a connection through its hello; an empty one carries no identifier.
    if (channel != kPayloadChannel || remote->phase != Remote::Phase::Connected || length == 0) {
        return;
    }
    Packet* packet = makePacket(data, length, remote->address, remote->guid);
    packet->wasGeneratedLocally = false;
    PushBackPacket(packet, false);
}

// Completes or refuses the handshake. The side that was called expects a request and sends an
// answer, while the caller expects an answer; anything else is refused as an incompatible
// protocol.
void RakPeer::onHello(Remote& remote, const unsigned char* data, std::size_t length)
{
    Hello hello;
    const Hello::Check check = Hello::read(data, length, hello);
    const Hello::Kind expected = remote.incoming ? Hello::kRequest : Hello::kAnswer;
    if (check != Hello::Check::ok || hello.kind != expected) {
        refuse(remote, ID_INCOMPATIBLE_PROTOCOL_VERSION);
        return;
    }
    // True when the peer has reached itself or a system it is already connected to, perhaps under
    // another address. This entry cannot match itself, because its GUID is set only further down.
    const bool sameGuid = hello.guid == m_guid || find(hello.guid, false) != nullptr;
    if (remote.incoming) {
        // The password is checked before the GUID, so a caller with the wrong one hears only about
        // the password.
        if (hello.password != m_incomingPassword) {
            refuse(remote, ID_INVALID_PASSWORD);
            return;
        }
        if (sameGuid) {
            refuse(remote, ID_ALREADY_CONNECTED);
            return;
        }
        Hello answer;
        answer.kind = Hello::kAnswer;
        answer.guid = m_guid;
        const std::vector<unsigned char> bytes = answer.write();
        enet_peer_send(remote.peer, kControlChannel,
                       enet_packet_create(bytes.data(), bytes.size(), ENET_PACKET_FLAG_RELIABLE));
        enet_host_flush(m_host);
    } else if (sameGuid) {
        refuse(remote, ID_ALREADY_CONNECTED);
        return;
    }
    remote.guid = hello.guid;
    remote.phase = Remote::Phase::Connected;
    remote.password.clear();
    // From here the normal connection timeout replaces the limit of the attempt.
    enet_peer_timeout(remote.peer, 0, m_timeoutMs, m_timeoutMs);
    pushNotice(remote.incoming ? ID_NEW_INCOMING_CONNECTION : ID_CONNECTION_REQUEST_ACCEPTED, remote);
    notifyNewConnection(remote.address, remote.guid, remote.incoming);
}

// Ends a handshake. Only our own attempt is reported to our owner; a refused caller learns the
// reason from the disconnection. The Closing phase keeps onDisconnect from reporting the same
// failure again.
void RakPeer::refuse(Remote& remote, unsigned char reason)
{
    if (!remote.incoming) {
        // Our attempt ends here: the owner hears why.
        Packet* packet = makePacket(nullptr, 1, remote.address, UNASSIGNED_RAKNET_GUID);
        packet->data[0] = reason;
        notifyFailedConnectionAttempt(packet);
        PushBackPacket(packet, false);
    }
    remote.phase = Remote::Phase::Closing;
    enet_peer_disconnect(remote.peer, reason);
}

// Meaning depends on the phase: a failed or refused attempt, the end of a live connection, or the
// expected last step of a closing one, which is dropped in silence.
void RakPeer::onDisconnect(ENetPeer* peer, std::uint32_t reason)
{
    auto* remote = static_cast<Remote*>(peer->data);
    if (remote == nullptr) {
        return;
    }
    switch (remote->phase) {
    case Remote::Phase::Connecting: {
        Packet* packet = makePacket(nullptr, 1, remote->address, UNASSIGNED_RAKNET_GUID);
        packet->data[0] = isRefusalReason(reason) ? static_cast<unsigned char>(reason)
                                                  : static_cast<unsigned char>(ID_CONNECTION_ATTEMPT_FAILED);
        notifyFailedConnectionAttempt(packet);
        PushBackPacket(packet, false);
        break;
    }
    case Remote::Phase::Connected: {
        // Only the other side's own notice counts as a deliberate end; another reason, such as the
        // 0 of an ENet timeout, becomes a lost connection.
        const bool notice = reason == kDisconnectNotice;
        const SystemAddress address = remote->address;
        const RakNetGUID guid = remote->guid;
        pushNotice(notice ? ID_DISCONNECTION_NOTIFICATION : ID_CONNECTION_LOST, *remote);
        // Removed before the hook runs, so a plug-in that asks about the connection no longer
        // finds it; address and GUID were copied for that.
        erase(remote);
        notifyClosedConnection(address, guid, notice ? LCR_DISCONNECTION_NOTIFICATION : LCR_CONNECTION_LOST);
        return;
    }
    case Remote::Phase::AwaitingHello:
    case Remote::Phase::Closing:
        break;
    }
    erase(remote);
}

// Catches the case ENet cannot see: its own connection is up and alive, but the hello never comes.
void RakPeer::checkDeadlines()
{
    const std::uint64_t now = GetTime();
    // i advances only past entries that stay. After an erase the next entry has moved into
    // position i and is looked at in the next round.
    for (std::size_t i = 0; i < m_remotes.size();) {
        Remote* remote = m_remotes[i].get();
        const bool waiting = remote->phase == Remote::Phase::Connecting || remote->phase == Remote::Phase::AwaitingHello;
        if (!waiting || now < remote->deadline) {
            ++i;
            continue;
        }
        if (!remote->incoming) {
            Packet* packet = makePacket(nullptr, 1, remote->address, UNASSIGNED_RAKNET_GUID);
            packet->data[0] = ID_CONNECTION_ATTEMPT_FAILED;
            notifyFailedConnectionAttempt(packet);
            PushBackPacket(packet, false);
        }
        // A reset raises no disconnect event, so the failure had to be reported above and the
        // entry must be removed here.
        enet_peer_reset(remote->peer);
        erase(remote);
    }
}

void RakPeer::pushNotice(unsigned char identifier, const Remote& remote)
{
    Packet* packet = makePacket(nullptr, 1, remote.address, remote.guid);
    packet->data[0] = identifier;
    PushBackPacket(packet, false);
}

// Makes a packet with its own copy of the data. It has at least one byte even for length 0, so
// callers that pass null can write the identifier into data[0].
Packet* RakPeer::makePacket(const unsigned char* data, std::size_t length, const SystemAddress& from,
                            RakNetGUID guid)
{
    Packet* packet = AllocatePacket(static_cast<unsigned int>(length > 0 ? length : 1));
    if (data != nullptr && length > 0) {
        std::memcpy(packet->data, data, length);
    }
    packet->systemAddress = from;
    packet->guid = guid;
    return packet;
}

// Looks up an entry by GUID if one is given, otherwise by address. By GUID, handshakes in progress
// are skipped, as their GUID is not known yet. The pointer is good until the entry is erased.
RakPeer::Remote* RakPeer::find(const AddressOrGUID& target, bool includeClosing) const
{
    const bool byGuid = target.rakNetGuid != UNASSIGNED_RAKNET_GUID;
    const auto matches = [&](const Remote& remote) {
        if (byGuid) {
            return remote.guid == target.rakNetGuid && remote.phase != Remote::Phase::Connecting &&
                   remote.phase != Remote::Phase::AwaitingHello;
        }
        return remote.address == target.systemAddress;
    };
    // A connection being closed counts only when no other one matches (a new attempt to the same
    // address may follow it).
    Remote* closing = nullptr;
    for (const auto& remote : m_remotes) {
        if (!matches(*remote)) {
            continue;
        }
        if (remote->phase != Remote::Phase::Closing) {
            return remote.get();
        }
        if (closing == nullptr) {
            closing = remote.get();
        }
    }
    return includeClosing ? closing : nullptr;
}

// Frees the entry, so the caller must not use the pointer afterwards.
void RakPeer::erase(Remote* remote)
{
    // ENet reuses its peer slots; a pointer left here would make onConnect take a later incoming
    // connection for one of our attempts.
    if (remote->peer != nullptr && remote->peer->data == remote) {
        remote->peer->data = nullptr;
    }
    for (auto it = m_remotes.begin(); it != m_remotes.end(); ++it) {
        if (it->get() == remote) {
            m_remotes.erase(it);
            return;
        }
    }
}

} // namespace net
