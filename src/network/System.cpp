/*
 * Runs one RakNet peer: it queues outgoing messages and turns incoming packets into events or
 * received messages. start creates and configures the peer, after which update has to be called
 * regularly to receive, send and dispatch. sendMessage gives split messages to the splitter and
 * can hold back later messages to the same peer until the finished event reaches
 * releaseHeldMessages. A null m_peer marks a system without a peer, the state before start and
 * after shutdown. The stored host and punch-through addresses decide which server a connection
 * state or GUID answer belongs to.
 */
#include "network/System.h"

#include "core/Report.h"
#include "network/AddressMessage.h"
#include "network/DataMessage.h"
#include "network/GuidMessage.h"
#include "network/NetMessage.h"
#include "network/ReportChannel.h"
#include "network/Utility/NatTypeDetectionClientMgr.h"
#include "platform/net/ConnectionGraph2.h"
#include "platform/net/FullyConnectedMesh2.h"
#include "platform/net/GetTime.h"
#include "platform/net/MessageIdentifiers.h"
#include "platform/net/PacketFileLogger.h"
#include "platform/net/RakPeerInterface.h"
#include "platform/net/WireBytes.h"

#include <atomic>
#include <cstring>
#include <set>

namespace Network {

namespace {

constexpr const char* kSourceFile = ".\\System.cpp";
constexpr const char* kReceivePackages = "Network::System::receivePackages";

// Every system's constructor takes the next channel.
std::atomic<std::uint16_t> g_nextChannel{0};

// What the event carries beside its code: nothing, the sender's GUID, or the sender's address and
// port. With none the rule itself yields no event.
enum class EventKind { none, plain, guid, address };

// How receivePackages answers an identifier that needs nothing but its event: the report (after
// the own address) and the event.
struct PacketRule {
    std::uint8_t identifier;
    const char* report;
    std::uint8_t code;
    EventKind kind;
};

// Each report must take exactly one string, the own address, because handlePacket passes nothing
// else. The two rules of kind none have an unused code of 0: the time stamp, whose inner
// identifier receivePackages has already taken out, and the GUID answer, whose event handlePacket
// builds after checking the length.
constexpr PacketRule kRules[] = {
    {net::ID_CONNECTION_REQUEST_ACCEPTED, "%s: Connection request accepted.", NetMessage::kConnectionAccepted,
     EventKind::guid},
    {net::ID_CONNECTION_ATTEMPT_FAILED, "%s: Connection attempt failed.", NetMessage::kConnectionAttemptFailed,
     EventKind::plain},
    {net::ID_ALREADY_CONNECTED, "%s: Client already connected.", NetMessage::kAlreadyConnected, EventKind::plain},
    {net::ID_NEW_INCOMING_CONNECTION, "%s: New incoming connection.", NetMessage::kNewIncomingConnection,
     EventKind::address},
    {net::ID_NO_FREE_INCOMING_CONNECTIONS, "%s: No free incoming connections.",
     NetMessage::kNoFreeIncomingConnections, EventKind::plain},
    {net::ID_DISCONNECTION_NOTIFICATION, "%s: Disconnected from server.", NetMessage::kDisconnected, EventKind::guid},
    {net::ID_CONNECTION_LOST, "%s: Connection lost.", NetMessage::kConnectionLost, EventKind::guid},
    {net::ID_CONNECTION_BANNED, "%s: Connection banned.", NetMessage::kConnectionBanned, EventKind::plain},
    {net::ID_INVALID_PASSWORD, "%s: Invalid password!", NetMessage::kInvalidPassword, EventKind::plain},
    {net::ID_INCOMPATIBLE_PROTOCOL_VERSION, "%s: Incompatible protocol version.", NetMessage::kIncompatibleProtocol,
     EventKind::plain},
    {net::ID_IP_RECENTLY_CONNECTED, "%s: Ip recently connected", NetMessage::kIpRecentlyConnected, EventKind::plain},
    {net::ID_TIMESTAMP, "%s: timestamp received", 0, EventKind::none},
    {net::ID_ADVERTISE_SYSTEM, "%s: Advertise system.", NetMessage::kAdvertiseSystem, EventKind::plain},
    {net::ID_DOWNLOAD_PROGRESS, "%s: Download progress.", NetMessage::kDownloadProgress, EventKind::plain},
    {net::ID_REMOTE_DISCONNECTION_NOTIFICATION, "%s: Client disconnected.", NetMessage::kRemoteDisconnected,
     EventKind::plain},
    {net::ID_REMOTE_CONNECTION_LOST, "%s: lient connection lost.", NetMessage::kRemoteConnectionLost,
     EventKind::plain},
    {net::ID_REMOTE_NEW_INCOMING_CONNECTION, "%s: New incoming client connection.",
     NetMessage::kRemoteNewIncomingConnection, EventKind::plain},
    {net::ID_RAKVOICE_OPEN_CHANNEL_REQUEST, "%s: RakVoice open channel request.", NetMessage::kVoiceOpenRequest,
     EventKind::plain},
    {net::ID_RAKVOICE_OPEN_CHANNEL_REPLY, "%s: RakVoice open channel reply.", NetMessage::kVoiceOpenReply,
     EventKind::plain},
    {net::ID_RAKVOICE_CLOSE_CHANNEL, "%s: RakVoice close channel.", NetMessage::kVoiceClosed, EventKind::plain},
    {net::ID_NAT_PUNCHTHROUGH_REQUEST, "%s: Nat punchthrough request.", NetMessage::kNatPunchthroughRequest,
     EventKind::plain},
    {net::ID_NAT_CONNECT_AT_TIME, "%s: nat connect at time.", NetMessage::kNatConnectAtTime, EventKind::plain},
    {net::ID_NAT_GET_MOST_RECENT_PORT, "%s: nat get most recent port.", NetMessage::kNatMostRecentPort,
     EventKind::plain},
    {net::ID_NAT_CLIENT_READY, "%s: nat client ready.", NetMessage::kNatClientReady, EventKind::plain},
    {net::ID_NAT_TARGET_NOT_CONNECTED, "%s: nat target not connected.", NetMessage::kNatTargetNotConnected,
     EventKind::plain},
    {net::ID_NAT_TARGET_UNRESPONSIVE, "%s: nat target unresponsive.", NetMessage::kNatTargetUnresponsive,
     EventKind::plain},
    {net::ID_NAT_CONNECTION_TO_TARGET_LOST, "%s: nat connection to target lost.",
     NetMessage::kNatConnectionToTargetLost, EventKind::plain},
    {net::ID_NAT_ALREADY_IN_PROGRESS, "%s: nat already in progress.", NetMessage::kNatAlreadyInProgress,
     EventKind::plain},
    {net::ID_NAT_PUNCHTHROUGH_FAILED, "%s: nat punchthrough failed.", NetMessage::kNatPunchthroughFailed,
     EventKind::guid},
    {net::ID_NAT_PUNCHTHROUGH_SUCCEEDED, "%s: nat punchthrough succeeded.", NetMessage::kNatPunchthroughSucceeded,
     EventKind::address},
    {net::ID_NAT_TYPE_DETECTION_RESULT, "%s: nat type detection result.", NetMessage::kNatTypeDetectionResult,
     EventKind::plain},
    {Message::kGuidAnswer, "%s: received guid of connected peer.", 0, EventKind::none},
};

// Returns null for an identifier without a rule; handlePacket then reports it as unknown and posts
// nothing.
const PacketRule* findRule(std::uint8_t identifier)
{
    for (const PacketRule& rule : kRules) {
        if (rule.identifier == identifier) {
            return &rule;
        }
    }
    return nullptr;
}

// Asked first in handlePacket, so these identifiers cause neither a report nor an event.
bool isIgnored(std::uint8_t identifier) { return identifier <= 15 || identifier == net::ID_RAKVOICE_DATA; }

// An existing connection or an attempt already under way also counts as success, since the
// caller's aim is met without a new attempt.
bool isAccepted(int result)
{
    return result == net::CONNECTION_ATTEMPT_STARTED || result == net::ALREADY_CONNECTED_TO_ENDPOINT ||
           result == net::CONNECTION_ATTEMPT_ALREADY_IN_PROGRESS;
}

// Reduces RakNet's states to the four of System. Whatever is not listed counts as kNotConnected,
// the state from which connectToServer and ensureConnected may start an attempt.
int mapConnectionState(net::ConnectionState state)
{
    switch (state) {
    case net::IS_PENDING:
    case net::IS_CONNECTING:
        return System::kConnecting;
    case net::IS_CONNECTED:
        return System::kConnected;
    case net::IS_DISCONNECTING:
    case net::IS_SILENTLY_DISCONNECTING:
        return System::kDisconnecting;
    default:
        return System::kNotConnected;
    }
}

} // namespace

// The channel sets this system's events apart from those of other systems. Relaxed order is
// enough, since nothing but the number itself is shared; the 16-bit counter returns to 0 after
// 65536 systems.
System::System()
    : m_encryption(Core::makeRef<Encryption>()),
      m_queue(Core::makeRef<Core::MessageQueue>("Network")),
      m_channel(g_nextChannel.fetch_add(1, std::memory_order_relaxed))
{
}

System::~System()
{
    if (m_peer != nullptr) {
        shutdown(0);
    }
    // The subscription calls releaseHeldMessages on this object, so it is dropped before the
    // members are destroyed.
    m_connections.clear();
}

// While started, a further call returns true and ignores its settings; after a failed attempt it
// reuses the existing peer and applies the new ones. Plugins, limits and encryption are set up
// before Startup, so they are in place when the first packet arrives.
bool System::start(const Settings& settings)
{
    if (m_peer == nullptr) {
        m_peer = net::RakPeerInterface::GetInstance();
        if (m_peer == nullptr) {
            return false;
        }
    }
    if (m_started) {
        return true;
    }
    m_settings = settings;
    // The unassigned address applies the timeout to all connections. The same setting also limits
    // how long an incoming split may idle and how long a LAN search runs.
    m_peer->SetTimeoutTime(m_settings.timeoutMs, net::UNASSIGNED_SYSTEM_ADDRESS);

    // The splitter reads its limits from the system and hands rebuilt messages to it, so it must
    // know the system before traffic begins.
    m_splitter.setSystem(this);
    m_peer->AttachPlugin(&m_splitter);
    if (!m_natTypeDetection) {
        m_natTypeDetection = std::make_unique<NatTypeDetectionClientMgr>();
    }
    m_natPunchthrough.attach(m_peer);
    m_natTypeDetection->attach(m_peer);
    // shutdown leaves the subscription in place, so a restart must not add a second one, which
    // would run the handler twice for each event. The key includes the channel, so finished splits
    // of a system on another channel do not come here.
    if (m_connections.empty()) {
        m_connections.push_back(m_queue->connect(NetMessage::key(NetMessage::kSplitFinished, m_channel), this,
                                                 &System::releaseHeldMessages));
    }

    if (m_settings.limitBandwidth) {
        m_peer->SetPerConnectionOutgoingBandwidthLimit(m_settings.bandwidthLimit);
    }
    if (m_settings.packetLog) {
        if (!m_packetLogger) {
            m_packetLogger = std::make_unique<net::PacketFileLogger>();
        }
        m_peer->AttachPlugin(m_packetLogger.get());
        m_packetLogger->StartLog("network.log");
    }
    if (m_settings.useEncryption) {
        m_encryption->setup(m_peer, m_settings.host, m_settings.encryptionOption);
    }
    if (m_settings.meshPlugins) {
        // The plugin objects outlive a shutdown; the next start attaches the same ones to the new
        // peer.
        if (!m_mesh) {
            m_mesh = std::make_unique<net::FullyConnectedMesh2>();
            m_connectionGraph = std::make_unique<net::ConnectionGraph2>();
        }
        m_peer->AttachPlugin(m_mesh.get());
        m_peer->AttachPlugin(m_connectionGraph.get());
    }

    // Raised in the stored settings, so that acceptConnections later uses the same figure as
    // Startup.
    if (m_settings.maxConnections < 2) {
        m_settings.maxConnections = 2;
    }
    // The pointer works both ways: it gives the first port to try and receives the port in use, so
    // a start without it fails.
    if (m_settings.port == nullptr) {
        return false;
    }
    // Up to ten further ports while the one tried is taken (port 0 lets the system choose).
    const unsigned int first = *m_settings.port;
    // Port 5000 tries 5000 to 5010, while 65530 stops at 65535. The counter is wider than 16 bits,
    // so it can pass 65535 and end the loop instead of wrapping to 0.
    const unsigned int last = first == 0 ? 0 : std::min(first + 10, 65535u);
    // Begins as "in use" so that the loop is entered; a different result, good or bad, ends it.
    net::StartupResult result = net::SOCKET_PORT_ALREADY_IN_USE;
    for (unsigned int port = first; port <= last && result == net::SOCKET_PORT_ALREADY_IN_USE; ++port) {
        const net::SocketDescriptor socket(static_cast<std::uint16_t>(port), nullptr);
        result = m_peer->Startup(m_settings.maxConnections, &socket, 1, -99999);
    }
    // When each port tried was taken, the result is still "in use" and start fails. m_started
    // stays false, so start can be tried again.
    if (result != net::RAKNET_STARTED && result != net::RAKNET_ALREADY_STARTED) {
        return false;
    }
    *m_settings.port = getOwnAddress().port;
    m_started = true;
    return true;
}

// Detaches the NAT helpers while the peer still exists, then stops and destroys it. The guards in
// the other methods look at m_peer, so it has to become null here. Messages waiting in the send
// and held queues are left there.
void System::shutdown(std::uint32_t waitMs)
{
    if (m_peer == nullptr) {
        return;
    }
    m_natPunchthrough.detach(m_peer);
    if (m_natTypeDetection) {
        m_natTypeDetection->detach(m_peer);
        m_natTypeDetection.reset();
    }
    m_peer->Shutdown(waitMs, 0, net::LOW_PRIORITY);
    m_peer->DisableSecurity();
    net::RakPeerInterface::DestroyInstance(m_peer);
    m_peer = nullptr;
    m_started = false;
}

// RakNet admits no incoming connections until a maximum is set, so a system that merely connects
// outward can do without this call. A null password leaves an earlier one in force.
bool System::acceptConnections(const char* password)
{
    if (m_peer == nullptr) {
        return false;
    }
    if (password != nullptr) {
        m_peer->SetIncomingPassword(password, static_cast<int>(std::strlen(password)));
    }
    m_peer->SetMaximumIncomingConnections(m_settings.maxConnections);
    m_peer->SetMaximumIncomingConnectionsPerAddress(m_settings.connectionsPerAddress);
    return true;
}

// Receive also drives the attached plugins, the splitter among them, so split transfers move
// forward in the first step. Events are dispatched last: those raised by this pass's packets reach
// their listeners in the same update, while a message that a listener queues leaves with the next
// one.
void System::update()
{
    if (m_peer == nullptr) {
        return;
    }
    receivePackages();
    sendPackages();
    if (m_settings.natPunchthrough) {
        m_natPunchthrough.update();
    }
    if (m_settings.natTypeDetection && m_natTypeDetection) {
        m_natTypeDetection->update();
    }
    // The signed difference stays right when the 32-bit millisecond clock wraps: with a deadline
    // of 16 and the clock at 0xFFFFFFF0 it is -32, so the search goes on, where a plain comparison
    // would end it.
    if (m_lanSearchActive && static_cast<std::int32_t>(net::GetTimeMS() - m_lanSearchDeadline) > 0) {
        m_lanSearchActive = false;
    }
    m_queue->dispatchAll();
}

// Takes one of three routes: a message with a chunk size goes to the splitter, one with a target
// to the send queue or behind a held split, and one without a target is copied for each
// connection. Without holdBack a split goes straight to the splitter, even if messages to its peer
// are being held.
void System::sendMessage(Message* message, bool holdBack)
{
    if (m_peer == nullptr || message == nullptr) {
        return;
    }
    Core::RefPtr<Message> held(message);
    const std::uint64_t target = message->target().guid;
    if (message->chunkSize() != 0) {
        if (holdBack) {
            // A second held split to the same peer waits behind the first.
            const auto open = m_heldMessages.find(target);
            if (open != m_heldMessages.end()) {
                open->second.pushBack(std::move(held));
                return;
            }
            // The empty entry is what marks the peer as held, and queueOrHold puts later messages
            // into it. It is added before queueSend, which may post the finished event at once for
            // a message with too many chunks.
            m_heldMessages.emplace(target, PackageQueue());
        }
        m_splitter.queueSend(message);
        return;
    }
    if (target != 0) {
        queueOrHold(std::move(held));
        return;
    }
    const unsigned short connections = m_peer->NumberOfConnections();
    if (connections == 0) {
        // Stays queued with target 0, so sendPackages sends it as a broadcast.
        m_sendQueue.pushBack(std::move(held));
        return;
    }
    for (unsigned short i = 0; i < connections; ++i) {
        // The target is stored in the message, so each peer needs a copy of its own; this also
        // lets one copy be held back while the others go out.
        auto copy = Core::makeRef<Message>(*message);
        copy->target().guid = m_peer->GetGUIDFromIndex(i).g;
        queueOrHold(std::move(copy));
    }
}

// Keeps the order for each peer: while a held split is open, what follows it waits in its entry
// instead of overtaking it.
void System::queueOrHold(Core::RefPtr<Message> message)
{
    const auto open = m_heldMessages.find(message->target().guid);
    if (open != m_heldMessages.end()) {
        open->second.pushBack(std::move(message));
    } else {
        m_sendQueue.pushBack(std::move(message));
    }
}

void System::releaseHeldMessages(const Core::Message& message)
{
    const auto* finished = dynamic_cast<const GuidMessage*>(&message);
    if (finished == nullptr) {
        return;
    }
    // A split sent without holding anything back has no entry, and its event ends here.
    const auto open = m_heldMessages.find(finished->guid());
    if (open == m_heldMessages.end()) {
        return;
    }
    // The entry must be gone before the messages are sent again, or sendMessage would put them
    // straight back into it. With A, a split S and B held, A goes to the send queue, S opens a new
    // entry and goes to the splitter, and B lands in that entry behind S.
    PackageQueue held = std::move(open->second);
    m_heldMessages.erase(open);
    // Only held splits are split messages here: they hold back what follows them again.
    while (Core::RefPtr<Message> next = held.popFront()) {
        sendMessage(next.get(), next->chunkSize() != 0);
    }
}

// The channel is set before the post because listeners subscribe to a code and channel together,
// as start does.
void System::postMessage(NetMessage& message)
{
    message.setChannel(m_channel);
    m_queue->post(message);
}

// Whole payloads from onPayload and the splitter's rebuilt and progress messages meet here. With
// deliverAsEvents they bypass the received queue, so popReceivedMessage does not return them.
void System::receiveMessage(Message* message)
{
    if (message == nullptr) {
        return;
    }
    if (m_settings.deliverAsEvents) {
        auto event = Core::makeRef<DataMessage>(message);
        postMessage(*event);
    } else {
        m_receivedQueue.pushBack(Core::RefPtr<Message>(message));
    }
}

Core::RefPtr<Message> System::popReceivedMessage() { return m_receivedQueue.popFront(); }

void System::sendPackages()
{
    // Each queued message is tried once a pass. A message to a peer that is gone is dropped;
    // any other failure waits for the next pass together with every later message to its peer.
    const std::int32_t count = m_sendQueue.count();
    PackageQueue retry;
    // Targets with a failure in this pass. If the first of two messages to A fails, the second is
    // put aside untried, while one to B still goes. Target 0 blocks just the later broadcasts.
    std::set<std::uint64_t> blocked;
    for (std::int32_t i = 0; i < count; ++i) {
        Core::RefPtr<Message> message = m_sendQueue.popFront();
        const std::uint64_t target = message->target().guid;
        if (blocked.count(target) != 0) {
            retry.pushBack(std::move(message));
            continue;
        }
        const auto priority = static_cast<net::PacketPriority>(message->priority());
        const auto reliability = static_cast<net::PacketReliability>(message->reliability());
        const char* data = reinterpret_cast<const char*>(message->data());
        // The unassigned address with the last argument true is RakNet's broadcast with nobody
        // left out.
        const std::uint32_t receipt =
            target != 0 ? m_peer->Send(data, message->size(), priority, reliability, 0, net::RakNetGUID(target), false)
                        : m_peer->Send(data, message->size(), priority, reliability, 0, net::UNASSIGNED_SYSTEM_ADDRESS,
                                       true);
        if (receipt != 0) {
            continue;
        }
        Core::raiseReport(kReportChannel, kSourceFile, __LINE__, "Network::System::sendPackages",
                          "failed to send message.");
        // A broadcast has no single connection to look up, so a failed one is kept for the next
        // pass.
        if (target != 0 && m_peer->GetConnectionState(net::RakNetGUID(target)) != net::IS_CONNECTED) {
            continue;
        }
        blocked.insert(target);
        retry.pushBack(std::move(message));
    }
    // The loop has taken out what was queued when the pass began, so appending puts the kept
    // messages back in their old order.
    while (Core::RefPtr<Message> message = retry.popFront()) {
        m_sendQueue.pushBack(std::move(message));
    }
}

// Needs a peer, which update has checked. A packet is given back to RakNet exactly once on each
// path, and not before handlePacket is done reading its data.
void System::receivePackages()
{
    while (net::Packet* packet = m_peer->Receive()) {
        if (packet->length == 0) {
            Core::raiseReport(kReportChannel, kSourceFile, __LINE__, kReceivePackages, "%s: empty packet dropped.",
                              ownAddressText().c_str());
            m_peer->DeallocatePacket(packet);
            continue;
        }
        std::uint8_t identifier = packet->data[0];
        // A time-stamped packet: identifier, 32-bit time, then its own identifier.
        if (identifier == net::ID_TIMESTAMP) {
            // The inner identifier is at index 5, so a packet needs at least 6 bytes.
            if (packet->length <= 5) {
                Core::raiseReport(kReportChannel, kSourceFile, __LINE__, kReceivePackages,
                                  "%s: timestamp packet of %u bytes dropped.", ownAddressText().c_str(),
                                  packet->length);
                m_peer->DeallocatePacket(packet);
                continue;
            }
            identifier = packet->data[5];
        }
        Core::RefPtr<NetMessage> event = handlePacket(*packet, identifier);
        if (event) {
            postMessage(*event);
        }
        m_peer->DeallocatePacket(packet);
    }
}

// Sorts out ignored identifiers, payloads, LAN answers and GUID requests first, then answers the
// rest from the rule table. The identifier comes as an argument because for a time-stamped packet
// it is not data[0]. A null result means that there is nothing for receivePackages to post.
Core::RefPtr<NetMessage> System::handlePacket(net::Packet& packet, std::uint8_t identifier)
{
    if (isIgnored(identifier)) {
        return {};
    }
    if (identifier >= Message::kFirstApplication) {
        onPayload(packet, identifier);
        return {};
    }
    if (identifier == net::ID_UNCONNECTED_PONG) {
        onLanAnswer(packet);
        return {};
    }
    if (identifier == Message::kGuidRequest) {
        // Answers with the GUID under which the asking peer is known here.
        sendGuid(Message::kGuidAnswer, packet, true);
        return {};
    }
    const std::string own = ownAddressText();
    const PacketRule* rule = findRule(identifier);
    if (rule == nullptr) {
        Core::raiseReport(kReportChannel, kSourceFile, __LINE__, kReceivePackages,
                          "%s: Unknown raknet packet identifier. %d", own.c_str(), identifier);
        return {};
    }
    Core::raiseReport(kReportChannel, kSourceFile, __LINE__, kReceivePackages, rule->report, own.c_str());

    Core::RefPtr<NetMessage> event;
    switch (rule->kind) {
    case EventKind::none:
        break;
    case EventKind::plain:
        event = Core::RefPtr<NetMessage>::adopt(new NetMessage(rule->code));
        break;
    case EventKind::guid:
        event = Core::RefPtr<NetMessage>::adopt(new GuidMessage(rule->code, packet.guid.g));
        break;
    case EventKind::address:
        event = Core::RefPtr<NetMessage>::adopt(new AddressMessage(
            rule->code, packet.systemAddress.ToString(false).c_str(), packet.systemAddress.port));
        break;
    }

    // These steps run before receivePackages posts the event, so a listener finds flags, addresses
    // and GUIDs already up to date.
    switch (identifier) {
    case net::ID_CONNECTION_REQUEST_ACCEPTED:
        // Cleared until the newly connected peer has answered the request sent next; onGuidAnswer
        // sets it again.
        m_guidReceived = false;
        sendGuid(Message::kGuidRequest, packet, false);
        if (m_settings.natTypeDetection && m_natTypeDetection) {
            m_natTypeDetection->onServerConnected(m_peer, packet);
        }
        // connectToPunchthroughServer sets the flag. Clearing it here makes one request serve one
        // acceptance, so that a later one, such as the game server's, does not start the
        // punch-through again.
        if (m_settings.natPunchthrough && m_punchthroughRequested) {
            m_natPunchthrough.onServerConnected(m_peer, packet);
            m_punchthroughRequested = false;
        }
        break;
    case net::ID_DISCONNECTION_NOTIFICATION:
    case net::ID_CONNECTION_LOST:
        m_guidReceived = false;
        break;
    case net::ID_NAT_TARGET_NOT_CONNECTED:
    case net::ID_NAT_TARGET_UNRESPONSIVE:
    case net::ID_NAT_CONNECTION_TO_TARGET_LOST:
    case net::ID_NAT_PUNCHTHROUGH_FAILED:
        if (m_settings.natPunchthrough) {
            m_natPunchthrough.onFailure(packet);
        }
        break;
    case net::ID_NAT_PUNCHTHROUGH_SUCCEEDED:
        if (m_settings.natPunchthrough) {
            m_natPunchthrough.onSuccess(packet);
        }
        // The side that is not the host connects to the address just opened, without a password;
        // the host does nothing more here.
        if (!m_settings.host &&
            !connectToServer(packet.systemAddress.ToString(false).c_str(), packet.systemAddress.port, nullptr)) {
            Core::raiseReport(kReportChannel, kSourceFile, __LINE__, kReceivePackages,
                              "failed to connect to game server.\n");
        }
        break;
    case net::ID_NAT_TYPE_DETECTION_RESULT:
        if (m_settings.natTypeDetection && m_natTypeDetection) {
            m_natTypeDetection->onResult(packet);
        }
        break;
    case Message::kGuidAnswer:
        onGuidAnswer(packet);
        // 9 bytes are the identifier and an eight-byte GUID. The rule for this identifier builds
        // no event, so a shorter answer posts nothing.
        if (packet.length >= 9) {
            event = Core::RefPtr<NetMessage>::adopt(
                new GuidMessage(NetMessage::kOwnGuidReceived, net::readU64Le(&packet.data[1])));
        }
        break;
    default:
        break;
    }
    return event;
}

// Sorts the answer by the address it came from. An address that matches neither known server
// counts as the punch-through server while no host address is set, and as the host otherwise. A
// short answer leaves m_guidReceived as it was.
void System::onGuidAnswer(const net::Packet& packet)
{
    if (packet.length < 9) {
        return;
    }
    // The answer names our own GUID; what we keep is the GUID of the peer that answered.
    if (packet.systemAddress == m_hostAddress) {
        m_hostGuid = packet.guid.g;
    } else if (packet.systemAddress == m_punchthroughAddress) {
        m_punchthroughGuid = packet.guid.g;
    } else if (m_hostAddress == net::UNASSIGNED_SYSTEM_ADDRESS) {
        m_punchthroughGuid = packet.guid.g;
    } else {
        m_hostGuid = packet.guid.g;
    }
    m_guidReceived = true;
}

// A request is the identifier alone, 1 byte; an answer is 9 bytes, with the recipient's own GUID
// little-endian from byte 1, where handlePacket reads it.
void System::sendGuid(std::uint8_t identifier, const net::Packet& to, bool withGuid)
{
    std::uint8_t bytes[9] = {identifier};
    int length = 1;
    if (withGuid) {
        net::writeU64Le(&bytes[1], to.guid.g);
        length = 9;
    }
    m_peer->Send(reinterpret_cast<const char*>(bytes), length, net::IMMEDIATE_PRIORITY, net::RELIABLE_ORDERED, 0,
                 to.guid, false);
}

void System::onLanAnswer(const net::Packet& packet)
{
    // update ends the search at its deadline, and answers that come later are ignored.
    if (!m_lanSearchActive) {
        return;
    }
    if (packet.length < 9) {
        Core::raiseReport(kReportChannel, kSourceFile, __LINE__, kReceivePackages,
                          "%s: LAN search answer of %u bytes dropped.", ownAddressText().c_str(), packet.length);
        return;
    }
    RemotePeer found;
    found.guid = packet.guid.g;
    // found starts out zeroed and at most 15 characters are copied, so the text stays terminated.
    std::strncpy(found.address, packet.systemAddress.ToString(false).c_str(), sizeof found.address - 1);
    found.port = packet.systemAddress.port;
    // The answer brings back the time at which the ping was sent: sent at 1000 and answered at
    // 1035, it gives 35 ms.
    found.ping = static_cast<std::int64_t>(net::GetTime() - net::readU64Le(&packet.data[1]));
    // A host may answer more than once; its first answer is kept, with the ping measured then.
    for (const RemotePeer& known : m_lanResults) {
        if (known.isSameHost(found)) {
            return;
        }
    }
    m_lanResults.push_back(found);
}

// The constructor is given the identifier, so the copy starts behind it at data + 1.
// receivePackages has dropped empty packets, so length - 1 cannot wrap below zero.
void System::onPayload(const net::Packet& packet, std::uint8_t identifier)
{
    auto message = Core::makeRef<Message>(identifier, static_cast<std::int32_t>(packet.length));
    message->append(packet.data + 1, static_cast<std::int32_t>(packet.length - 1), false);
    PeerAddress& source = message->source();
    source.guid = packet.guid.g;
    source.setAddress(packet.systemAddress.ToString(false).c_str());
    source.port = packet.systemAddress.port;
    receiveMessage(message.get());
}

// Returns -1 without a peer, which a caller can tell from a ping of 0.
int System::getAveragePing(std::uint64_t guid) const
{
    return m_peer != nullptr ? m_peer->GetAveragePing(net::RakNetGUID(guid)) : -1;
}

int System::getLastPing(std::uint64_t guid) const
{
    return m_peer != nullptr ? m_peer->GetLastPing(net::RakNetGUID(guid)) : -1;
}

// Uses m_peer unchecked; the methods that call it test it first.
int System::connectionState(const net::SystemAddress& address) const
{
    return mapConnectionState(m_peer->GetConnectionState(address));
}

int System::getConnectionState(bool punchthroughServer) const
{
    if (m_peer == nullptr) {
        return kNotConnected;
    }
    return connectionState(punchthroughServer ? m_punchthroughAddress : m_hostAddress);
}

// Sends the ping and returns at once. Hosts are gathered by onLanAnswer while update runs, until
// the deadline passes. Earlier results are dropped even if the ping then fails.
bool System::searchLan(std::uint16_t port)
{
    if (m_peer == nullptr) {
        return false;
    }
    m_lanResults.clear();
    // With true as the third argument, hosts answer only if they accept connections.
    if (!m_peer->Ping(m_settings.lanSearchAddress.c_str(), port, true, 0)) {
        return false;
    }
    m_lanSearchDeadline = net::GetTimeMS() + m_settings.timeoutMs;
    m_lanSearchActive = true;
    return true;
}

// Starts an attempt only when the host is unconnected now and was so at the previous call. After a
// lost connection the first call may therefore just record the new state and return true, and the
// next one connects. True does not mean that a connection exists or that an attempt was made.
bool System::connectToServer(const char* host, std::uint16_t port, const char* password)
{
    if (m_peer == nullptr) {
        return false;
    }
    const int state = connectionState(m_hostAddress);
    if (state == kNotConnected && m_lastHostState == kNotConnected) {
        Core::raiseReport(kReportChannel, kSourceFile, __LINE__, "Network::System::connectToServer",
                          "%s: Trying to connect to %s:%u", ownAddressText().c_str(), host != nullptr ? host : "",
                          static_cast<unsigned>(port));
        // Makes up to 12 attempts, connectIntervalMs apart, without waiting for them. The outcome
        // comes later as a packet, which handlePacket turns into an event.
        const int result = m_peer->Connect(host, port, password,
                                           password != nullptr ? static_cast<int>(std::strlen(password)) : 0, nullptr,
                                           0, 12, m_settings.connectIntervalMs, 0);
        printConnectionAttemptResult(result);
        if (!isAccepted(result)) {
            return false;
        }
        net::SystemAddress address;
        // connectToPunchthroughServer also comes through here, and its server must not replace the
        // game host's address.
        if (address.FromStringExplicitPort(host, port) && address != m_punchthroughAddress) {
            m_hostAddress = address;
        }
    }
    // This is the state from before the attempt, so the next call judges by what this one found,
    // not by what it started.
    m_lastHostState = state;
    return true;
}

// Takes no password and uses a fixed 500 ms between its 12 attempts. Needs a peer, which
// ensureConnected has checked.
int System::connectTo(const net::SystemAddress& address) const
{
    return m_peer->Connect(address.ToString(false).c_str(), address.port, nullptr, 0, nullptr, 0, 12, 500, 0);
}

// Reconnects to the host address remembered by connectToServer, under the same rule of two
// unconnected findings in a row. Fails until such an address is known.
bool System::ensureConnected()
{
    if (m_peer == nullptr || m_hostAddress == net::UNASSIGNED_SYSTEM_ADDRESS) {
        return false;
    }
    const int state = connectionState(m_hostAddress);
    if (state == kNotConnected && m_lastHostState == kNotConnected) {
        if (!isAccepted(connectTo(m_hostAddress))) {
            return false;
        }
        // Without a punch-through server there is nothing more to reach.
        if (m_punchthroughAddress != net::UNASSIGNED_SYSTEM_ADDRESS &&
            connectionState(m_punchthroughAddress) == kNotConnected && !isAccepted(connectTo(m_punchthroughAddress))) {
            return false;
        }
    }
    m_lastHostState = state;
    return true;
}

// Expects the server's address from setPunchthroughServer. If the server is not connected yet, the
// target and the flag wait until handlePacket sees the acceptance and goes on from there.
bool System::connectToPunchthroughServer(std::uint64_t target)
{
    if (m_peer == nullptr) {
        return false;
    }
    m_natPunchthrough.setTarget(target);
    m_punchthroughRequested = true;
    if (connectionState(m_punchthroughAddress) != kConnected) {
        return connectToServer(m_punchthroughAddress.ToString(false).c_str(), m_punchthroughAddress.port, nullptr);
    }
    Core::raiseReport(kReportChannel, kSourceFile, __LINE__, "Network::System::connectToPunchthroughServer",
                      "system already connected to punch through server: opening nat.");
    m_natPunchthrough.openNat();
    return true;
}

// Has no effect without a peer, so it belongs after start.
void System::setPunchthroughServer(const char* host, std::uint16_t port)
{
    if (m_peer == nullptr) {
        return;
    }
    m_natPunchthrough.setServer(host, port);
    if (m_natTypeDetection) {
        m_natTypeDetection->setServer(host, port);
    }
    net::SystemAddress address;
    // An address that cannot be read becomes the unassigned one, which ensureConnected and
    // disconnect take to mean that there is no such server.
    m_punchthroughAddress = address.FromStringExplicitPort(host, port) ? address : net::UNASSIGNED_SYSTEM_ADDRESS;
}

// Closes with a notice to the other side. The stored addresses remain, so ensureConnected can
// connect again later.
bool System::disconnect(bool includePunchthroughServer)
{
    if (m_peer == nullptr) {
        return false;
    }
    m_guidReceived = false;
    if (m_hostAddress != net::UNASSIGNED_SYSTEM_ADDRESS) {
        m_peer->CloseConnection(m_hostAddress, true, 0, net::LOW_PRIORITY);
    }
    if (includePunchthroughServer && m_punchthroughAddress != net::UNASSIGNED_SYSTEM_ADDRESS) {
        m_peer->CloseConnection(m_punchthroughAddress, true, 0, net::LOW_PRIORITY);
    }
    return true;
}

// The plugin is tied to the current peer; after a shutdown and a new start it has to be attached
// again.
void System::attachPlugin(net::PluginInterface2* plugin)
{
    if (m_peer != nullptr) {
        m_peer->AttachPlugin(plugin);
    }
}

// RakNet gives the own GUID for the unassigned address. 0 means that there is no peer.
std::uint64_t System::getOwnGuid() const
{
    return m_peer != nullptr ? m_peer->GetGuidFromSystemAddress(net::UNASSIGNED_SYSTEM_ADDRESS).g : 0;
}

net::SystemAddress System::getAddressFromGuid(std::uint64_t guid) const
{
    return m_peer != nullptr ? m_peer->GetSystemAddressFromGuid(net::RakNetGUID(guid)) : net::UNASSIGNED_SYSTEM_ADDRESS;
}

std::uint64_t System::getGuidFromAddress(const net::SystemAddress& address) const
{
    return m_peer != nullptr ? m_peer->GetGuidFromSystemAddress(address).g : 0;
}

// Looks up the own GUID first and then the address that belongs to it. start takes the port in use
// from here once Startup has succeeded.
net::SystemAddress System::getOwnAddress() const
{
    if (m_peer == nullptr) {
        return net::UNASSIGNED_SYSTEM_ADDRESS;
    }
    return m_peer->GetSystemAddressFromGuid(m_peer->GetGuidFromSystemAddress(net::UNASSIGNED_SYSTEM_ADDRESS));
}

std::string System::ownAddressText() const { return getOwnAddress().ToString(true); }

void System::printConnectionAttemptResult(int result) const
{
    // Indexed by the result of Connect, so the order must follow RakNet's enumeration: 0 is a
    // started attempt and 3 an existing connection.
    static constexpr const char* kTexts[] = {
        "%s: connection attempt result: connection attempt started.",
        "%s: connection attempt result: invalid parameter.",
        "%s: connection attempt result: can not resolve domain name.",
        "%s: connection attempt result: already connected to endpoint.",
        "%s: connection attempt result: connection attempt already in progress.",
        "%s: connection attempt result: security initialization failed.",
    };
    // A result outside the table, negative ones included, gets the general text instead of reading
    // past the array.
    const char* text = result >= 0 && result < static_cast<int>(std::size(kTexts))
                           ? kTexts[result]
                           : "%s: connection attempt result: invalid result";
    Core::raiseReport(kReportChannel, kSourceFile, __LINE__, "Network::System::printConnectionAttemptResult", text,
                      ownAddressText().c_str());
}

} // namespace Network
