// The network side of the game: hosting, joining, the server list and the payloads between a
// host and its joined clients.
#include "app/Game.h"

#include "client/Client.h"
#include "client/MessageMatchmaking.h"
#include "core/Report.h"
#include "network/DataMessage.h"
#include "network/GuidMessage.h"
#include "network/NetMessage.h"
#include "server/Engine/ClientList.h"
#include "server/Engine/ServerData.h"
#include "server/Engine/SystemActions.h"
#include "server/Players/GameRequests.h"
#include "shared/DbAction/ActionMessage.h"
#include "shared/DbAction/ActionReader.h"
#include "shared/DbAction/ActionWriter.h"
#include "shared/DbAction/Net/DbActionNetClient.h"
#include "shared/DbAction/Net/DbActionNetKick.h"
#include "shared/DbAction/Net/DbActionNetServerInfo.h"
#include "shared/Net/MessageJoinAccept.h"
#include "shared/Net/MessageJoinRequest.h"
#include "shared/Sync/Translation.h"

#include <utility>

// Runs the network side of hosting and joining: it starts and stops the connections and turns
// received payloads into action batches or queue messages. The UI's calls do not change the
// network state themselves but post closures to the server-side queue. On a host, a join request
// passes from onPeerJoinRequest to the client and returns as an answer to onJoinAnswer, which adds
// the player and sends the world. On a joining client, receiveHostPayload moves joinState from
// request sent to joined and hands the host's batches to the client-side queue. Payloads are
// judged by the sender the transport names and by the current join state.
static_assert(NetAccess::kHostSplitLimit == Server::ReceiveActionQueue::kPeerStreamBytes + 1);

namespace {

using Network::NetMessage;
using Shared::ActionMessage;

// A change of the network side for the server thread.
class NetChangeMessage : public Core::Message {
public:
    static constexpr std::uint32_t kId = Game::kNetChangeId;

    explicit NetChangeMessage(std::function<void()> change) : Message(kId), m_change(std::move(change)) {}

    void run() const
    {
        if (m_change) {
            m_change();
        }
    }

private:
    std::function<void()> m_change;
};

// adopt takes over the first reference of the new message, so the local pointer releases it when
// the function returns.
template <class M, class... Args>
void postNew(Core::MessageQueue& queue, Args&&... args)
{
    const auto message = Core::RefPtr<M>::adopt(new M(std::forward<Args>(args)...));
    queue.post(*message);
}

// The type byte goes ahead of the action's body; receiveInfoPayload checks for it at byte 5 of a
// reply.
template <class Action>
void writeAction(Shared::Translation& translation, Shared::ActionWriter& out, const Action& action)
{
    out.u8(action.typeByte());
    action.write(translation, out);
}

// Reads little-endian: 02 01 00 00 gives 258. Too few bytes give 0, which looks like a real zero,
// so a caller that must tell them apart checks the size first.
std::uint32_t readU32(std::span<const std::uint8_t> bytes, std::size_t at)
{
    if (bytes.size() < at + 4) {
        return 0;
    }
    return static_cast<std::uint32_t>(bytes[at]) | static_cast<std::uint32_t>(bytes[at + 1]) << 8 |
           static_cast<std::uint32_t>(bytes[at + 2]) << 16 | static_cast<std::uint32_t>(bytes[at + 3]) << 24;
}

// Has no length check: the caller must make sure that at + 2 bytes exist.
std::uint16_t readU16(std::span<const std::uint8_t> bytes, std::size_t at)
{
    return static_cast<std::uint16_t>(bytes[at] | bytes[at + 1] << 8);
}

// The payload of a received event, or none.
const Network::Message* payloadOf(const Core::Message& message)
{
    const auto* data = dynamic_cast<const Network::DataMessage*>(&message);
    return data != nullptr ? data->payloadMessage() : nullptr;
}

// The span points into the payload and is valid only as long as the message. Code that keeps the
// bytes copies them.
std::span<const std::uint8_t> bytesOf(const Network::Message& payload)
{
    return {payload.data(), static_cast<std::size_t>(payload.size())};
}

// Takes the pointer by reference and clears it, so later checks for a connection see that it is
// gone. An empty pointer is skipped.
void shutDown(Core::RefPtr<Network::System>& connection)
{
    if (connection) {
        connection->shutdown(NetAccess::kShutdownWaitMs);
        connection = nullptr;
    }
}

} // namespace

// The change runs after the caller has returned, so it must capture its arguments by value and
// check again any state the caller relied on.
void Game::postNetChange(std::function<void()> change)
{
    postNew<NetChangeMessage>(*m_serverQueue, std::move(change));
}

// The cast relies on this handler being connected to kNetChangeId alone.
void Game::onNetChange(const Core::Message& message) { static_cast<const NetChangeMessage&>(message).run(); }

void Game::setHostedGame(const Core::WideString& name, bool joinAllowed)
{
    // The join flag exists twice, once for each thread: this one is used by registerLobbyGame on
    // the main thread, m_joinAllowed by the server thread when it answers peers.
    m_lobbyJoinAllowed = joinAllowed;
    postNetChange([this, name, joinAllowed] {
        m_hostedGameName = name;
        m_joinAllowed = joinAllowed;
    });
}

// Starts from a released network and marks it as hosting only after every step has succeeded. On
// failure the connection is gone and host stays false.
bool Game::createHostNetwork(bool lan)
{
    releaseNetwork();
    NetAccess& net = m_net;
    net.gameConnection = Core::makeRef<Network::System>();
    std::uint16_t port = lan ? net.config.lanHostPort : net.config.internetHostPort;
    Network::System::Settings settings = net.settings;
    settings.host = true;
    settings.port = &port;
    settings.maxConnections = NetAccess::kHostConnections;
    settings.connectionsPerAddress = NetAccess::kHostConnectionsPerAddress;
    // A peer sends the host nothing longer than a request stream.
    settings.splitLimit = NetAccess::kHostSplitLimit;
    settings.natPunchthrough = true;
    settings.lanSearchAddress = net.config.lanSearchAddress;
    bool ok = net.gameConnection->start(settings);
    if (ok) {
        net.gameConnection->setPunchthroughServer(net.config.lobbyHost.c_str(), net.config.lobbyPort);
        // A peer's departure has two listeners: NetAccess::onPeerGone for the network side, and
        // onPeerLeft, which takes the client off the server.
        Core::MessageQueue& events = net.gameConnection->queue();
        const std::uint16_t channel = net.gameConnection->channel();
        net.subscriptions.push_back(
            events.connect(NetMessage::key(NetMessage::kDisconnected, channel), &net, &NetAccess::onPeerGone));
        net.subscriptions.push_back(
            events.connect(NetMessage::key(NetMessage::kConnectionLost, channel), &net, &NetAccess::onPeerGone));
        net.subscriptions.push_back(
            events.connect(NetMessage::key(NetMessage::kDisconnected, channel), this, &Game::onPeerLeft));
        net.subscriptions.push_back(
            events.connect(NetMessage::key(NetMessage::kConnectionLost, channel), this, &Game::onPeerLeft));
        net.subscriptions.push_back(events.connect(NetMessage::key(NetMessage::kData, channel), this, &Game::onHostData));
        net.subscriptions.push_back(events.connect(NetMessage::key(NetMessage::kNewIncomingConnection, channel), &net,
                                                   &NetAccess::onPeerArrived));
        // Accepting starts after the handlers are connected, so no arrival or early payload is
        // missed.
        ok = net.gameConnection->acceptConnections();
    }
    if (!ok) {
        // The handlers belong to the connection's queue and are dropped before the connection.
        net.subscriptions.clear();
        shutDown(net.gameConnection);
        return false;
    }
    net.joinedPeers.reserve(3);
    net.host = true;
    net.joinState = NetAccess::kHostingGame;
    net.toClient = [this](std::vector<std::uint8_t> stream) { postToClient(std::move(stream)); };
    return true;
}

// Opens two connections: the game connection with room for the host alone, and the information
// connection that queries up to 32 servers. Both must start, or neither is kept.
bool Game::createClientNetwork()
{
    releaseNetwork();
    NetAccess& net = m_net;
    const NetAccess::Config& config = net.config;
    net.gameConnection = Core::makeRef<Network::System>();
    net.infoConnection = Core::makeRef<Network::System>();
    std::uint16_t gamePort = config.clientPort;
    Network::System::Settings settings = net.settings;
    settings.host = false;
    settings.port = &gamePort;
    settings.maxConnections = 1;
    settings.natPunchthrough = true;
    settings.natTypeDetection = true;
    settings.lanSearchAddress = config.lanSearchAddress;
    bool ok = net.gameConnection->start(settings);
    if (ok) {
        net.gameConnection->setPunchthroughServer(config.lobbyHost.c_str(), config.lobbyPort);
        std::uint16_t infoPort = config.infoPort;
        Network::System::Settings info;
        info.host = false;
        info.port = &infoPort;
        info.maxConnections = 32;
        info.deliverAsEvents = true;
        info.natPunchthrough = true;
        ok = net.infoConnection->start(info);
        if (ok) {
            net.infoConnection->setPunchthroughServer(config.lobbyHost.c_str(), config.lobbyPort);
            // Without a lobby service there is nothing to connect to: LAN games need none.
            ok = config.lobbyHost.empty() || net.infoConnection->connectToServer(config.lobbyHost.c_str(), config.lobbyPort);
        }
    }
    // Either connection may have failed, so both are shut down. No handlers are connected yet, so
    // there are none to clear.
    if (!ok) {
        shutDown(net.gameConnection);
        shutDown(net.infoConnection);
        return false;
    }
    // Both connections share onClientData, which tells them apart by the channel.
    for (Network::System* connection : {net.gameConnection.get(), net.infoConnection.get()}) {
        net.subscriptions.push_back(connection->queue().connect(
            NetMessage::key(NetMessage::kData, connection->channel()), this, &Game::onClientData));
    }
    // Only the game connection reports losses to onHostLost, so losing a queried server or the
    // lobby service does not end a joined game.
    const std::uint16_t channel = net.gameConnection->channel();
    Core::MessageQueue& events = net.gameConnection->queue();
    net.subscriptions.push_back(
        events.connect(NetMessage::key(NetMessage::kDisconnected, channel), this, &Game::onHostLost));
    net.subscriptions.push_back(
        events.connect(NetMessage::key(NetMessage::kConnectionLost, channel), this, &Game::onHostLost));
    net.joinState = NetAccess::kJoinIdle;
    net.infoState = NetAccess::kInfoIdle;
    net.lobbySearch = false;
    net.servers.clear();
    net.lanResultsTaken = 0;
    net.toClient = [this](std::vector<std::uint8_t> stream) { postToClient(std::move(stream)); };
    return true;
}

// Can be called with no network open, since missing connections are skipped. It leaves infoState,
// lobbySearch and the server list as they are; createClientNetwork resets those.
void Game::releaseNetwork()
{
    NetAccess& net = m_net;
    // The handlers go first, so that the disconnects below do not run onPeerLeft or onHostLost for
    // a shutdown the game makes itself.
    net.subscriptions.clear();
    for (Core::RefPtr<Network::System>* connection : {&net.gameConnection, &net.infoConnection}) {
        if (!*connection) {
            continue;
        }
        if ((*connection)->getConnectionState(false) == Network::System::kConnected) {
            (*connection)->disconnect(false);
        }
        shutDown(*connection);
    }
    net.joinedPeers.clear();
    net.pendingPeers.clear();
    net.arrivals.clear();
    net.joinState = NetAccess::kJoinIdle;
    net.host = false;
    net.hostRecord = Network::RemotePeer{};
    m_punchthroughUp = false;
    // Empties the main thread's view at once instead of waiting for the next refreshPeerView, so
    // voice chat stops admitting the old peers.
    std::lock_guard lock(m_peerViewMutex);
    m_peerView = PeerView{};
}

void Game::sendToHost(std::span<const std::uint8_t> stream)
{
    // An empty stream or a missing connection drops the call silently.
    if (stream.empty() || !m_net.gameConnection) {
        return;
    }
    // To the host alone: the lobby service the connection may also reach has no use for it.
    m_net.gameConnection->sendMessage(
        NetAccess::makeMessage(NetAccess::kClientRequests, stream, NetAccess::hostGuidOf(*m_net.gameConnection)).get(),
        false);
}

// ---- host ----

void Game::onHostData(const Core::Message& message)
{
    // The sender is the GUID the transport gives, not one read from the payload, so a peer cannot
    // speak under another's name.
    if (const Network::Message* payload = payloadOf(message)) {
        receivePeerPayload(payload->source().guid, bytesOf(*payload));
    }
}

// Byte 0 selects the kind of payload and unknown kinds are ignored. Join and information requests
// may come from peers that have not joined; client requests may not.
void Game::receivePeerPayload(std::uint64_t sender, std::span<const std::uint8_t> bytes)
{
    if (bytes.empty()) {
        return;
    }
    // The identifier takes one byte, which is why kHostSplitLimit is kPeerStreamBytes + 1: the
    // longest permitted stream still fits with it.
    const std::span<const std::uint8_t> body = bytes.subspan(1);
    switch (bytes[0]) {
    case NetAccess::kClientRequests: {
        // Only a peer that joined speaks for a client, and only for its own.
        if (!m_net.isJoinedPeer(sender)) {
            return;
        }
        const Shared::ActionStreamResult result =
            m_server->receiveQueue().receiveFromPeer(body, m_server->translation(), sender);
        // An unreadable batch is refused and reported, but the peer stays. Only a stream that is
        // too long or holds too many actions costs it the connection.
        if (!result.ok()) {
            // A peer far over its share of the server is no player any more.
            const bool flooding = result.error() == Shared::ActionStreamError::StreamTooLong ||
                                  result.error() == Shared::ActionStreamError::TooManyActions;
            CORE_REPORT(NetAccess::kReportChannel, "Game::onHostData",
                        "the requests of peer %llu cannot be read (%s, action %u at byte %llu): refused%s",
                        static_cast<unsigned long long>(sender), result.describe(), static_cast<unsigned>(result.type()),
                        static_cast<unsigned long long>(result.offset()), flooding ? ", the peer disconnected" : "");
            if (flooding) {
                dropPeer(sender);
            }
        }
        break;
    }
    case NetAccess::kJoinRequest: onPeerJoinRequest(sender, body); break;
    case NetAccess::kInfoRequest:
        // readU32 would turn a shorter body into ID 0, so the length is checked here.
        if (body.size() >= 4) {
            sendServerInfo(sender, readU32(body, 0));
        }
        break;
    default: break;
    }
}

// Reads the request, marks the sender as pending and either asks the player or posts a refusal.
// Both ways end in onJoinAnswer.
void Game::onPeerJoinRequest(std::uint64_t sender, std::span<const std::uint8_t> body)
{
    // A second request of a pending player waits for the first one's answer.
    if (m_net.isPendingPeer(sender) || m_net.isJoinedPeer(sender)) {
        return;
    }
    Shared::ClientInfo info;
    bool readable = false;
    std::uint32_t version = 0;
    {
        Shared::ActionReader in(body, Serialization::ReadMode::Checked);
        version = in.u32();
        const std::uint8_t zero = in.u8();
        Shared::loadNetClientInfo(in.archive(), info);
        // The reads above are checked once, here: a short body shows as failed, and bytes left
        // over or a separator other than 0 make the request unreadable too.
        readable = !in.failed() && in.remaining() == 0 && zero == 0;
    }
    // The player is who the transport says, whatever the entry claims, under a name no longer
    // than a player can type.
    info.peerId = sender;
    info.capName();
    // Done even for a request that is refused below, because onJoinAnswer ignores a GUID that is
    // not pending and would send no rejection.
    m_net.addPendingPeer(sender);
    if (readable && m_joinAllowed && m_server->clients().count() < NetAccess::kMaxClients &&
        version == NetAccess::kNetworkVersion) {
        postNew<Shared::MessageJoinRequest>(*m_clientQueue, info);
        return;
    }
    // An unreadable request, a closed or full game and a different version all take the path of a
    // player's refusal.
    postNew<Shared::MessageJoinAccept>(*m_serverQueue, info, false);
}

void Game::sendServerInfo(std::uint64_t sender, std::uint32_t queriedId)
{
    if (!m_server || !m_client) {
        return;
    }
    const Server::ClientList& clients = m_server->clients();
    // The avatar shown is that of the first occupied slot: with slot 0 empty and slot 1 taken, it
    // is slot 1's. With no clients it stays kNoAvatar.
    std::uint8_t hostAvatar = Shared::ClientInfo::kNoAvatar;
    for (std::uint8_t slot = 0; slot < clients.slotCount(); ++slot) {
        if (const Server::ClientRecord* client = clients.at(slot)) {
            hostAvatar = client->info.avatar;
            break;
        }
    }
    // The queried ID goes back in the reply, so the asker can match it to its query.
    const Shared::DbActionNetServerInfo info(queriedId, m_server->simulation().world(), m_hostedGameName,
                                             static_cast<std::uint8_t>(clients.count()), hostAvatar, m_joinAllowed, 0);
    Shared::Translation unused;
    std::vector<std::uint8_t> stream;
    {
        Shared::ActionWriter out(stream);
        writeAction(unused, out, info);
    }
    m_net.sendInfoReply(stream, sender);
}

void Game::onJoinAnswer(const Core::Message& message)
{
    // The answer may come long after the request: hosting may have ended, or the peer may no
    // longer be pending. In both cases it is dropped.
    if (!m_net.host) {
        return;
    }
    const auto& answer = static_cast<const Shared::MessageJoinAccept&>(message);
    const std::uint64_t guid = answer.info().peerId;
    if (!m_net.isPendingPeer(guid)) {
        return;
    }
    // The game may have filled while the player was deciding.
    if (!answer.accepted() || m_server->clients().count() >= NetAccess::kMaxClients) {
        m_net.rejectJoin(guid);
        return;
    }
    registerClientWithServer(answer.info());
    const std::uint8_t slot = m_server->clients().add(answer.info());
    // A client list without a free slot ends in a rejection as well, so the peer is not left
    // waiting.
    if (slot == Server::ClientList::kNoSlot) {
        m_net.rejectJoin(guid);
        return;
    }
    // Written after add, because the stream names the slot and the table it describes must already
    // hold the new client.
    m_net.sendJoinStream(guid, writeJoinStream(slot, answer.info()));
}

// Builds the registration as a request stream and feeds it in as the host's own, so a peer's
// client passes through the same reading code. The stream is written with a fresh translation and
// read with the server's.
void Game::registerClientWithServer(const Shared::ClientInfo& info)
{
    Shared::Cl2SvActionQueue requests;
    requests.append(new Server::ServerActionGameGuid({.info = info}));
    Shared::Translation fresh;
    std::vector<std::uint8_t> stream;
    requests.serialize(fresh, stream);
    m_server->receiveQueue().receiveFromHost(stream, m_server->translation());
}

// Takes the same route as registerClientWithServer, with the client named by its GUID.
void Game::leaveServer(std::uint64_t guid)
{
    Shared::Cl2SvActionQueue requests;
    requests.append(new Server::ServerActionGameLeave({.guid = guid}));
    Shared::Translation fresh;
    std::vector<std::uint8_t> stream;
    requests.serialize(fresh, stream);
    m_server->receiveQueue().receiveFromHost(stream, m_server->translation());
}

std::vector<std::uint8_t> Game::writeJoinStream(std::uint8_t slot, const Shared::ClientInfo& info)
{
    Server::ServerData& server = *m_server;
    // All parts of the join stream are written with the server's own translation, one after
    // another into one buffer, so their order here is the order the joiner reads them in.
    Shared::Translation& translation = server.translation();
    std::vector<std::uint8_t> stream;
    Shared::ActionWriter out(stream);
    // The joiner's own entry comes first and carries slot + 1 as its last value, so 3 for slot 2.
    // The entries of the other slots carry the full slot count instead.
    writeAction(translation, out, Shared::DbActionNetClient(info, slot, static_cast<std::uint8_t>(slot + 1)));
    // The other slots of the table, as every client learns them after a join, go ahead of the
    // world: the joiner tells a seat another slot plays from a free one by them.
    const Server::ClientList& clients = server.clients();
    const auto slots = static_cast<std::uint8_t>(clients.slotCount());
    for (std::uint8_t other = 0; other < slots; ++other) {
        if (other != slot) {
            // An empty slot is sent too, with a default ClientInfo, which lets the joiner see that
            // the seat is free.
            const Server::ClientRecord* client = clients.at(other);
            writeAction(translation, out,
                        Shared::DbActionNetClient(client != nullptr ? client->info : Shared::ClientInfo{}, other, slots));
        }
    }
    const auto world = Core::makeRef<Server::ServerActionSyncWorld>(server.simulation().world());
    // The world action is executed before it is written, unlike the speed and pause actions, which
    // are written as constructed.
    world->execute(server.context());
    writeAction(translation, out, *world);
    // Takes the timer's present speed, so the joiner does not start at a different one from the
    // host.
    const auto speed = Core::makeRef<Server::ServerActionSystemSpeed>(server, server.simulation().timer().speedIndex());
    writeAction(translation, out, *speed);
    const auto pause = Core::makeRef<Server::ServerActionSystemPause>(server, 0u, 0u);
    writeAction(translation, out, *pause);
    return stream;
}

void Game::dropPeer(std::uint64_t guid)
{
    // The connection is closed before the queue is emptied, so no further requests follow the
    // discarded ones. The limit 0 keeps none of them.
    m_net.closePeer(guid);
    m_server->receiveQueue().discardFrom(guid, 0);
    // A peer without an entry in the client list has nothing to leave.
    if (m_server->clients().find(guid) != nullptr) {
        leaveServer(guid);
    }
}

void Game::onPeerLeft(const Core::Message& message)
{
    const auto* event = dynamic_cast<const Network::GuidMessage*>(&message);
    // A peer that never became a client, such as one still waiting for its answer, is ignored.
    if (event == nullptr || m_server->clients().find(event->guid()) == nullptr) {
        return;
    }
    // What the peer sent before it left runs as far as one frame takes it, then it leaves.
    m_server->receiveQueue().discardFrom(event->guid(), Server::ReceiveActionQueue::kPeerRequestsPerFrame);
    // Queued after the requests that were kept, so those come ahead of the leave.
    leaveServer(event->guid());
}

// Carries the player's decision to the server thread. Only the hosting state is checked here;
// onJoinAnswer checks the peer and the free places when it runs.
void Game::acceptJoin(bool accept, Shared::ClientInfo& info)
{
    const std::int32_t state = m_state.load();
    if (state != kStateHosting) {
        return;
    }
    postNew<Shared::MessageJoinAccept>(*m_serverQueue, info, accept);
}

// Passes the request on to the client's own message queue as a new message with the same client
// entry.
void Game::onJoinRequest(const Core::Message& message)
{
    const auto& request = static_cast<const Shared::MessageJoinRequest&>(message);
    postNew<Shared::MessageJoinRequest>(*m_client->getMessageQueue(), request.info());
}

// ---- joining client ----

void Game::onClientData(const Core::Message& message)
{
    const Network::Message* payload = payloadOf(message);
    NetAccess& net = m_net;
    // The connection may have been released while this event was still on its way.
    if (payload == nullptr || !net.gameConnection) {
        return;
    }
    const auto channel = static_cast<const NetMessage&>(message).channel();
    const std::uint64_t sender = payload->source().guid;
    // Information replies come from servers the client has not joined, so this channel takes any
    // sender and receiveInfoPayload checks the content.
    if (net.infoConnection && channel == net.infoConnection->channel()) {
        receiveInfoPayload(sender, bytesOf(*payload));
        return;
    }
    // The game connection: only its host speaks.
    if (channel == net.gameConnection->channel() && sender != 0 && sender == NetAccess::hostGuidOf(*net.gameConnection)) {
        receiveHostPayload(bytesOf(*payload));
    }
}

// Reads a reply laid out as identifier at byte 0, version at 1, action type at 5, marker at 6 and
// server ID at 10. Anything but kInfoReply is ignored.
void Game::receiveInfoPayload(std::uint64_t sender, std::span<const std::uint8_t> bytes)
{
    if (bytes.empty() || bytes[0] != NetAccess::kInfoReply) {
        return;
    }
    const bool valid = bytes.size() >= 16 &&
                       bytes[5] == static_cast<std::uint8_t>(Shared::Sv2ClActionType::NetServerInfo) &&
                       readU32(bytes, 1) == NetAccess::kNetworkVersion &&
                       readU32(bytes, 6) == Shared::DbActionNetServerInfo::kMarker;
    // An invalid reply is reported too, with valid false. If it has fewer than 14 bytes, the ID
    // reads as 0.
    m_net.clientServerInfoReply(sender, readU32(bytes, 10), valid);
    if (valid) {
        // Drops the identifier and the version, so the batch starts with the type byte like any
        // other action stream.
        postToClient(std::vector<std::uint8_t>(bytes.begin() + 5, bytes.end()));
    }
}

// Handles the host's payloads by join state: an acceptance or rejection counts only after a
// request was sent, action batches only once joined, and the world only while it is awaited.
void Game::receiveHostPayload(std::span<const std::uint8_t> bytes)
{
    if (bytes.empty()) {
        return;
    }
    NetAccess& net = m_net;
    switch (bytes[0]) {
    case NetAccess::kSplitProgress: {
        if (bytes.size() < 5) {
            return;
        }
        std::lock_guard lock(m_joinMutex);
        // Progress counts only between the acceptance and the arrival of the world; a late notice
        // would otherwise set the cleared counters again.
        if (m_join.receiving) {
            m_join.chunk = readU16(bytes, 1);
            m_join.lastChunk = readU16(bytes, 3);
        }
        break;
    }
    case NetAccess::kServerActions:
        // Batches that arrive before the acceptance are dropped.
        if (net.joinState.load() == NetAccess::kJoinedGame) {
            postToClient(std::vector<std::uint8_t>(bytes.begin() + 1, bytes.end()));
        }
        break;
    case NetAccess::kJoinAccepted:
        // A repeated or late acceptance changes nothing, since the first one has already moved the
        // state on.
        if (net.joinState.load() != NetAccess::kJoinRequestSent) {
            return;
        }
        net.joinState = NetAccess::kJoinedGame;
        {
            std::lock_guard lock(m_joinMutex);
            m_join.clear();
            // Set at the acceptance and not at the first chunk, so getLoadProgress reports 0
            // percent from here on.
            m_join.receiving = true;
        }
        postNew<Shared::MessageJoinAccept>(*m_clientQueue, Shared::ClientInfo{}, true);
        break;
    case NetAccess::kJoinRejected:
        if (net.joinState.load() != NetAccess::kJoinRequestSent) {
            return;
        }
        postNew<Shared::MessageJoinAccept>(*m_clientQueue, Shared::ClientInfo{}, false);
        // Takes the network side out of the request.
        net.resetJoin();
        break;
    case NetAccess::kJoinStream: {
        std::vector<std::uint8_t> world;
        {
            std::lock_guard lock(m_joinMutex);
            // The world is taken once: clear below switches receiving off, so a second stream is
            // ignored. The first 5 bytes are not part of the action stream.
            if (!m_join.receiving || bytes.size() < 5) {
                return;
            }
            m_join.buffer.assign(bytes.begin() + 5, bytes.end());
            // Moved out under the lock and posted after it, so the main thread's progress query
            // does not wait for the post.
            world = std::move(m_join.buffer);
            m_join.clear();
        }
        postToClient(std::move(world));
        break;
    }
    default: break;
    }
}

void Game::onHostLost(const Core::Message& message)
{
    const std::int32_t joinState = m_net.joinState.load();
    // Only a join between connecting and joined can lose its host; in other states there is no
    // game to end.
    if (joinState < NetAccess::kJoinConnecting || joinState > NetAccess::kJoinedGame) {
        return;
    }
    const auto& event = static_cast<const NetMessage&>(message);
    // An orderly disconnect gives reason 2, a lost connection reason 1. Either becomes a kick
    // action for the own GUID, so the client leaves the game the way it does when it is kicked.
    const std::uint8_t reason = event.code() == NetMessage::kDisconnected ? 2 : 1;
    Shared::Translation unused;
    std::vector<std::uint8_t> stream;
    {
        Shared::ActionWriter out(stream);
        writeAction(unused, out, Shared::DbActionNetKick(getOwnGuid(), reason));
    }
    postToClient(std::move(stream));
}

// Passes the host's answer on to the client's own queue, rejections included.
void Game::onJoinAccepted(const Core::Message& message)
{
    const auto& answer = static_cast<const Shared::MessageJoinAccept&>(message);
    postNew<Shared::MessageJoinAccept>(*m_client->getMessageQueue(), answer.info(), answer.accepted());
}

void Game::onMatchmakingResults(const Core::Message& message)
{
    if (m_state.load() != kStateJoined) {
        return;
    }
    const auto& results = static_cast<const Client::MessageMatchmaking&>(message);
    // Captures copies of the code and the matches, because the closure runs on the server thread
    // after this handler has returned.
    postNetChange([this, code = results.code(), entries = results.matches()] {
        // Checked again, since the game may have stopped between the post and this pass.
        if (m_state.load() == kStateJoined) {
            const auto copy = Core::RefPtr<Client::MessageMatchmaking>::adopt(new Client::MessageMatchmaking(code, entries));
            m_net.onMatchmakingResults(*copy);
        }
    });
}

// ---- the UI's calls (main thread): the changes are made on the server thread ----

bool Game::canSearch()
{
    // Does not see a search or join that is posted but not yet run, so the posted closures repeat
    // these checks on the server thread.
    return m_state.load() == kStateJoined && m_net.joinState.load() == NetAccess::kJoinIdle && !m_net.host;
}

void Game::startLanSearch()
{
    // A pending lobby request also blocks this search, as its results could otherwise arrive in
    // the middle of it.
    if (!canSearch() || m_lobbyRequestPending) {
        return;
    }
    postSearchStart(false);
}

void Game::postSearchStart(bool lobby)
{
    postNetChange([this, lobby] {
        NetAccess& net = m_net;
        // Of two searches posted in a row, the second finds joinState no longer idle and is
        // dropped without notice.
        if (m_state.load() != kStateJoined || !net.gameConnection || net.host ||
            net.joinState.load() != NetAccess::kJoinIdle || !net.joinedPeers.empty()) {
            return;
        }
        net.lobbySearch = lobby;
        net.joinState = lobby ? NetAccess::kLobbySearchRequested : NetAccess::kLanSearchRequested;
    });
}

void Game::requestJoin(std::uint32_t serverId, Shared::ClientInfo& info)
{
    if (!canSearch()) {
        return;
    }
    postNetChange([this, serverId, info] {
        NetAccess& net = m_net;
        if (m_state.load() != kStateJoined || !net.gameConnection || net.host ||
            net.joinState.load() != NetAccess::kJoinIdle || !net.joinedPeers.empty()) {
            return;
        }
        // Holds the ID of the chosen server here, whereas a host keeps its peers' GUIDs in the
        // same list.
        net.joinedPeers.push_back(serverId);
        net.ownInfo = info;
        // Replaces whatever ID the caller supplied with the connection's own GUID, the one the
        // host also records from the transport.
        net.ownInfo.peerId = net.gameConnection->getOwnGuid();
        // Set last, so the server ID and the own entry are complete when the state shows a
        // request.
        net.joinState = NetAccess::kJoinRequested;
    });
}

void Game::requestServerInfo(std::uint32_t serverId)
{
    if (m_state.load() != kStateJoined) {
        return;
    }
    // Holds one ID, so a newer request replaces the one before it.
    postNetChange([this, serverId] { m_net.requestedServerId = serverId; });
}

std::uint32_t Game::getNetworkVersion() { return NetAccess::kNetworkVersion; }

bool Game::getLoadProgress(std::uint8_t& percent)
{
    std::lock_guard lock(m_joinMutex);
    if (!m_join.receiving) {
        return false;
    }
    // Chunk 30 of 120 gives 25 percent. Before the first progress notice lastChunk is 0, and the
    // check avoids dividing by it.
    percent = m_join.lastChunk == 0 ? 0 : static_cast<std::uint8_t>(m_join.chunk * 100 / m_join.lastChunk);
    return true;
}
