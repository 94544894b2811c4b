/*
 * Steps two state machines from update, one for searching and joining, one for asking listed
 * servers for their information, and keeps a host's record of its peers. On a host, a system
 * enters arrivals when it connects, pendingPeers while its request awaits an answer, and
 * joinedPeers once accepted, with its deadline measured against the clock that update stores in
 * now. LAN and lobby searches fill servers; information queries start one at a time over
 * infoConnection while joinState is idle, and their answers come back through
 * clientServerInfoReply. Results for the player are encoded as action batches and handed to
 * toClient. The lists, states and connections are shared between these methods without a lock, so
 * the calls must stay on one thread.
 */
#include "app/NetAccess.h"

#include "client/MessageMatchmaking.h"
#include "core/Report.h"
#include "network/AddressMessage.h"
#include "network/GuidMessage.h"
#include "network/Message.h"
#include "platform/net/PacketPriority.h"
#include "platform/net/RakPeerInterface.h"
#include "platform/net/SystemAddress.h"
#include "shared/DbAction/ActionWriter.h"
#include "shared/DbAction/Net/DbActionNetServer.h"
#include "shared/DbAction/Net/DbActionNetServerInfo.h"
#include "shared/Sync/Translation.h"

#include <algorithm>
#include <cstring>
#include <limits>

// Stops the build if the id of the matchmaking message ever changes.
static_assert(Client::MessageMatchmaking::kId == 16137);

namespace {

// The last entry fills the hole.
bool removeGuid(std::vector<std::uint64_t>& list, std::uint64_t guid)
{
    // Takes out one entry at most, which is enough as long as a GUID is listed once;
    // addPendingPeer and sendJoinStream both check before they add. The order of the list is not
    // kept: removing 5 from 5, 6, 7 leaves 7, 6.
    const auto found = std::find(list.begin(), list.end(), guid);
    if (found == list.end()) {
        return false;
    }
    *found = list.back();
    list.pop_back();
    return true;
}

template <class Action>
void writeAction(Shared::Translation& translation, Shared::ActionWriter& out, const Action& action)
{
    // The type byte has to come before the body, since it tells the reader which action follows.
    out.u8(action.typeByte());
    action.write(translation, out);
}

// Match data may be shorter than expected, so a byte past its end reads as 0: with 4 bytes of
// data, byte 8 gives 0.
std::uint8_t dataByte(const std::vector<std::uint8_t>& data, std::size_t at)
{
    return at < data.size() ? data[at] : 0;
}

} // namespace

NetAccess::NetAccess()
{
    // With host false and a single connection, these defaults describe a joining client rather
    // than a hosted game.
    settings.host = false;
    settings.port = nullptr;
    settings.maxConnections = 1;
    settings.timeoutMs = 10000;
    settings.deliverAsEvents = true;
    settings.connectIntervalMs = 500;
    settings.limitBandwidth = true;
    settings.bandwidthLimit = 0x200000;
}

// Touches just these fields: the peer lists, the server list, the settings and both connections
// keep what they hold.
void NetAccess::reset()
{
    host = false;
    joinState = kJoinIdle;
    infoState = kInfoIdle;
    queriedServerId = 0;
    requestedServerId = 0;
    now = 0.0f;
    infoDeadline = 0.0f;
}

// A message carries one target, so a stream for several peers needs one message per peer.
// Reliability and priority are set here for every payload built this way, which keeps those
// payloads in one ordered flow.
Core::RefPtr<Network::Message> NetAccess::makeMessage(std::uint8_t identifier, std::span<const std::uint8_t> bytes,
                                                      std::uint64_t target)
{
    auto message = Core::makeRef<Network::Message>(identifier, static_cast<std::int32_t>(bytes.size()));
    message->append(bytes.data(), static_cast<std::int32_t>(bytes.size()), false);
    message->setReliability(kReliability);
    message->setPriority(kPriority);
    message->target().guid = target;
    return message;
}

// A result of 0 used as a message target would address every connection. Both callers here
// therefore ask after the connection has reported that it is connected.
std::uint64_t NetAccess::hostGuidOf(const Network::System& connection)
{
    if (connection.hostAddress() == net::UNASSIGNED_SYSTEM_ADDRESS) {
        return 0;
    }
    return connection.getGuidFromAddress(connection.hostAddress());
}

void NetAccess::sendToPeers(std::span<const std::uint8_t> stream)
{
    if (stream.empty() || !gameConnection) {
        return;
    }
    for (const std::uint64_t guid : joinedPeers) {
        gameConnection->sendMessage(makeMessage(kServerActions, stream, guid).get(), false);
    }
}

void NetAccess::sendToPeer(std::span<const std::uint8_t> stream, std::uint64_t guid)
{
    // The joined check keeps game actions from a peer that is still pending or has already left.
    if (stream.empty() || !gameConnection || !isJoinedPeer(guid)) {
        return;
    }
    gameConnection->sendMessage(makeMessage(kServerActions, stream, guid).get(), false);
}

bool NetAccess::addPendingPeer(std::uint64_t guid)
{
    if (isPendingPeer(guid)) {
        return false;
    }
    pendingPeers.push_back(guid);
    return true;
}

bool NetAccess::isPendingPeer(std::uint64_t guid) const
{
    return std::find(pendingPeers.begin(), pendingPeers.end(), guid) != pendingPeers.end();
}

bool NetAccess::isJoinedPeer(std::uint64_t guid) const
{
    return std::find(joinedPeers.begin(), joinedPeers.end(), guid) != joinedPeers.end();
}

// Clears all three lists, so that a system which connects again under the same GUID starts afresh.
// A GUID that is in none of them is no error.
void NetAccess::forgetPeer(std::uint64_t guid)
{
    removeGuid(joinedPeers, guid);
    removeGuid(pendingPeers, guid);
    std::erase_if(arrivals, [&](const Arrival& arrival) { return arrival.guid == guid; });
}

void NetAccess::onPeerArrived(const Core::Message& message)
{
    const auto* event = dynamic_cast<const Network::AddressMessage*>(&message);
    // Without a positive time limit no arrival is recorded, so dropLatePeers has nobody to drop.
    if (event == nullptr || !gameConnection || !host || config.joinRequestSeconds <= 0.0f) {
        return;
    }
    net::SystemAddress address;
    if (!address.FromStringExplicitPort(event->address(), event->port())) {
        return;
    }
    const std::uint64_t guid = gameConnection->getGuidFromAddress(address);
    // A system may be gone again by the time its event is handled; without a usable GUID there is
    // nothing to track or to close later.
    if (guid == 0 || guid == net::UNASSIGNED_RAKNET_GUID.g || isJoinedPeer(guid)) {
        return;
    }
    // Any older entry goes first, so a GUID has one arrival and a new connection gets the full
    // time. Arriving at 100 with the default 30 seconds sets the deadline to 130.
    std::erase_if(arrivals, [&](const Arrival& arrival) { return arrival.guid == guid; });
    arrivals.push_back(Arrival{guid, now + config.joinRequestSeconds, false});
}

std::vector<std::uint64_t> NetAccess::dropLatePeers()
{
    // The late GUIDs are collected first because closePeer erases from arrivals, which would
    // invalidate the loop over it.
    std::vector<std::uint64_t> late;
    for (const Arrival& arrival : arrivals) {
        // A pending peer stays in arrivals but is spared here, since it is the player who keeps it
        // waiting. The comparison is strict: a deadline of 130 is still kept at exactly 130.
        if (now > arrival.deadline && !isPendingPeer(arrival.guid) && !isJoinedPeer(arrival.guid)) {
            late.push_back(arrival.guid);
        }
    }
    for (const std::uint64_t guid : late) {
        CORE_REPORT(kReportChannel, "NetAccess::dropLatePeers",
                    "peer %llu did not ask to join within %.0f seconds: disconnected",
                    static_cast<unsigned long long>(guid), static_cast<double>(config.joinRequestSeconds));
        closePeer(guid);
    }
    return late;
}

void NetAccess::closePeer(std::uint64_t guid)
{
    if (gameConnection) {
        if (net::RakPeerInterface* peer = gameConnection->peer()) {
            peer->CloseConnection(net::RakNetGUID(guid), true, 0, net::LOW_PRIORITY);
        }
    }
    // Forgetting does not depend on the connection, so the lists are cleaned even when the game
    // connection is already gone.
    forgetPeer(guid);
}

void NetAccess::onPeerGone(const Core::Message& message)
{
    if (const auto* event = dynamic_cast<const Network::GuidMessage*>(&message)) {
        forgetPeer(event->guid());
    }
}

void NetAccess::sendJoinStream(std::uint64_t guid, std::span<const std::uint8_t> stream)
{
    // Returning before any list changes leaves the peer pending when there is no running
    // connection to send on.
    if (!gameConnection || !gameConnection->isStarted()) {
        return;
    }
    // From here on the peer counts as joined, so sendToPeers includes it; its arrival is dropped,
    // which ends its deadline.
    removeGuid(pendingPeers, guid);
    if (!isJoinedPeer(guid)) {
        joinedPeers.push_back(guid);
    }
    std::erase_if(arrivals, [&](const Arrival& arrival) { return arrival.guid == guid; });
    gameConnection->admitPeer(guid);
    // Straight onto the wire: the split transfer's first fragment leaves in the next update,
    // ahead of anything still waiting in the connection's send queue, and the client must hear
    // that it joined before the stream arrives.
    if (net::RakPeerInterface* peer = gameConnection->peer()) {
        const char accepted = static_cast<char>(kJoinAccepted);
        peer->Send(&accepted, 1, static_cast<net::PacketPriority>(kPriority),
                   static_cast<net::PacketReliability>(kReliability), 0, net::RakNetGUID(guid), false);
    }
    // Two 16-bit values 1 and 1 ahead of the stream.
    std::vector<std::uint8_t> payload = {1, 0, 1, 0};
    // The stream follows the four leading bytes directly, so a reader has to skip them before the
    // first stream byte.
    payload.insert(payload.end(), stream.begin(), stream.end());
    const Core::RefPtr<Network::Message> message = makeMessage(kJoinStream, payload, guid);
    message->setChunkSize(kJoinChunkSize);
    gameConnection->sendMessage(message.get(), true);
}

void NetAccess::rejectJoin(std::uint64_t guid)
{
    if (gameConnection && gameConnection->isStarted()) {
        std::uint8_t bytes[8];
        for (int i = 0; i < 8; ++i) {
            // The GUID is sent lowest byte first: 0x0102 becomes 2, 1 and six zeros, whatever the
            // byte order of the machine.
            bytes[i] = static_cast<std::uint8_t>(guid >> (8 * i));
        }
        gameConnection->sendMessage(makeMessage(kJoinRejected, bytes, guid).get(), false);
    }
    // No longer pending, the peer loses its protection in dropLatePeers, and its deadline may have
    // passed long ago while the player decided. That is why the deadline is looked at next.
    removeGuid(pendingPeers, guid);
    for (Arrival& arrival : arrivals) {
        if (arrival.guid == guid && !arrival.refused) {
            // The deadline can move later but never earlier: at time 100, a deadline of 90 becomes
            // 102 and one of 120 stays. The refused flag allows this once, so repeated requests
            // and refusals cannot keep the connection open.
            arrival.deadline = std::max(arrival.deadline, now + kRefusedLeaveSeconds);
            arrival.refused = true;
        }
    }
}

void NetAccess::sendInfoReply(std::span<const std::uint8_t> stream, std::uint64_t guid)
{
    if (!gameConnection) {
        return;
    }
    std::vector<std::uint8_t> payload(4);
    for (int i = 0; i < 4; ++i) {
        // The version goes out lowest byte first, so version 8 is sent as 8, 0, 0, 0.
        payload[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(kNetworkVersion >> (8 * i));
    }
    payload.insert(payload.end(), stream.begin(), stream.end());
    gameConnection->sendMessage(makeMessage(kInfoReply, payload, guid).get(), false);
}

void NetAccess::resetJoin()
{
    joinState = kJoinIdle;
    hostRecord = Network::RemotePeer{};
}

bool NetAccess::ensurePunchthroughConnection()
{
    if (!gameConnection || config.lobbyHost.empty()) {
        return false;
    }
    // The result is the state read before connecting starts, so the call that starts the
    // connection answers false and the caller has to ask again on a later step.
    const int state = gameConnection->getConnectionState(true);
    if (state == Network::System::kNotConnected) {
        gameConnection->connectToServer(config.lobbyHost.c_str(), config.lobbyPort);
    }
    return state == Network::System::kConnected;
}

// The pointer refers into servers and is valid until that list is next changed, so it must not be
// kept from one step to the next.
NetAccess::ServerEntry* NetAccess::findServer(std::uint32_t id)
{
    const auto found = std::find_if(servers.begin(), servers.end(), [&](const ServerEntry& e) { return e.id == id; });
    return found != servers.end() ? &*found : nullptr;
}

void NetAccess::post(std::vector<std::uint8_t> stream)
{
    // An empty batch is dropped here, so callers need not check whether they wrote anything.
    if (toClient && !stream.empty()) {
        toClient(std::move(stream));
    }
}

void NetAccess::update(float seconds)
{
    // The clock is set and the connections are updated first, so both steps judge deadlines and
    // connection states by this update's values.
    now = seconds;
    if (gameConnection) {
        gameConnection->update();
    }
    if (infoConnection) {
        infoConnection->update();
    }
    stepJoin();
    stepInfo();
}

void NetAccess::takeLanResults()
{
    // Needs a game connection; stepJoin checks for one before the call.
    const std::vector<Network::RemotePeer>& found = gameConnection->lanSearchResults();
    // The counter marks how far the result list has been copied. With 3 taken and 5 found, entries
    // 3 and 4 are added; a list shorter than the counter has been started anew and is read from
    // its beginning.
    if (found.size() < lanResultsTaken) {
        lanResultsTaken = 0;
    }
    for (; lanResultsTaken < found.size(); ++lanResultsTaken) {
        ServerEntry entry;
        // Ids count up from 1, which leaves 0 free to mean no server in queriedServerId and
        // requestedServerId. The new entry keeps its reply time of -1, which is what makes
        // stepInfo query it.
        entry.id = nextServerId++;
        entry.peer = found[lanResultsTaken];
        servers.push_back(entry);
    }
}

void NetAccess::stepJoin()
{
    switch (joinState.load()) {
    case kJoinIdle:
        if (!lobbySearch && gameConnection) {
            takeLanResults();
        }
        break;
    case kLanSearchRequested:
        // Without a game connection, or while hosting, the state is left as it is, so the request
        // waits for a later step.
        if (gameConnection && !host) {
            servers.clear();
            lanResultsTaken = 0;
            gameConnection->searchLan(config.lanHostPort);
            // Back to idle at once, because it is the idle state that collects the results as they
            // come in.
            joinState = kJoinIdle;
        }
        break;
    case kJoinRequested: {
        // In this state joinedPeers holds the id of the chosen server, not a GUID. Anything but
        // exactly one entry, or an id no longer listed, ends the attempt.
        const ServerEntry* entry =
            joinedPeers.size() == 1 ? findServer(static_cast<std::uint32_t>(joinedPeers.front())) : nullptr;
        bool connecting = false;
        if (entry != nullptr && gameConnection) {
            connecting = isDirect(entry->peer) ? gameConnection->connectToServer(entry->peer.address, entry->peer.port)
                                               : gameConnection->connectToPunchthroughServer(entry->peer.guid);
        }
        if (connecting) {
            // The record is copied because the server list may change while the connection is
            // being made.
            hostRecord = entry->peer;
            joinState = kJoinConnecting;
        } else {
            joinState = kJoinIdle;
        }
        // Cleared whether or not connecting began, so the server id is never mistaken for the GUID
        // of a joined peer.
        joinedPeers.clear();
        break;
    }
    case kJoinConnecting:
        // A missing connection is treated like one that is closing, which ends the attempt; states
        // without a case of their own wait for the next step.
        switch (gameConnection ? gameConnection->getConnectionState(false) : Network::System::kDisconnecting) {
        case Network::System::kConnected: {
            std::vector<std::uint8_t> payload;
            {
                Shared::ActionWriter out(payload);
                // The version comes first, so the host can read it before anything else in the
                // request.
                out.u32(kNetworkVersion);
                out.u8(0);
                Shared::saveNetClientInfo(out.archive(), ownInfo);
            }
            gameConnection->sendMessage(makeMessage(kJoinRequest, payload, hostGuidOf(*gameConnection)).get(), false);
            // Nothing in this switch leads on from this state; the host's answer has to change it.
            joinState = kJoinRequestSent;
            break;
        }
        case Network::System::kDisconnecting: joinState = kJoinIdle; break;
        default: break;
        }
        break;
    case kLobbySearchRequested:
        servers.clear();
        joinState = kLobbySearchWaiting;
        break;
    default: break;
    }
}

void NetAccess::forgetQuery()
{
    // A request for the same server made while its query was running ends with that query; a
    // request for another id stays for the next idle step.
    if (requestedServerId == queriedServerId) {
        requestedServerId = 0;
    }
    queriedServerId = 0;
}

void NetAccess::stepInfo()
{
    if (!infoConnection) {
        return;
    }
    Network::System& info = *infoConnection;
    switch (infoState) {
    case kInfoIdle: {
        // No new query starts during a join or a search, but one already under way runs on through
        // the other states.
        if (joinState.load() != kJoinIdle) {
            break;
        }
        const auto next = std::find_if(servers.begin(), servers.end(), [&](const ServerEntry& e) {
            return (requestedServerId != 0 && e.id == requestedServerId) || e.replyTime < 0.0f;
        });
        if (next == servers.end()) {
            break;
        }
        // Zero takes the entry out of the never queried ones. A server that fails to answer stays
        // at 0, so it is not asked again unless its id is requested, and describeServers leaves it
        // out.
        next->replyTime = 0.0f;
        // One connection serves all queries in turn, so the link to the previous server is closed
        // before the next begins.
        info.disconnect(false);
        queriedServerId = next->id;
        requestedServerId = 0;
        infoDeadline = now + kInfoTimeoutSeconds;
        infoState = kInfoConnect;
        CORE_REPORT(kReportChannel, "NetAccess::clientInfoRequestIdle",
                    "Client - starting info request for server %u with guid %llu", queriedServerId,
                    static_cast<unsigned long long>(next->peer.guid));
        break;
    }
    case kInfoConnect: {
        // Looked up again by id, because the list may have been replaced since the idle step chose
        // the server.
        const ServerEntry* entry = findServer(queriedServerId);
        bool connecting = false;
        if (entry != nullptr) {
            if (isDirect(entry->peer)) {
                connecting = info.connectToServer(entry->peer.address, entry->peer.port);
            } else {
                CORE_REPORT(kReportChannel, "NetAccess::clientInfoRequestConnect",
                            "Client - connecting to PTS with guid %llu",
                            static_cast<unsigned long long>(entry->peer.guid));
                connecting = info.connectToPunchthroughServer(entry->peer.guid);
            }
        }
        if (connecting) {
            infoState = kInfoSend;
        } else {
            forgetQuery();
            infoState = kInfoIdle;
        }
        break;
    }
    case kInfoSend:
        switch (info.getConnectionState(false)) {
        case Network::System::kConnected: {
            std::vector<std::uint8_t> payload;
            {
                Shared::ActionWriter out(payload);
                // The id travels with the question so that the answer can be matched to this query
                // in clientServerInfoReply.
                out.u32(queriedServerId);
            }
            info.sendMessage(makeMessage(kInfoRequest, payload, hostGuidOf(info)).get(), false);
            // The answer gets its own full wait: a query begun at 50 may connect until 60, and if
            // it connects at 58 the answer may come until 68.
            infoDeadline = now + kInfoTimeoutSeconds;
            infoState = kInfoWait;
            break;
        }
        case Network::System::kConnecting:
        case Network::System::kNotConnected:
            // Not connected does not yet mean failure here, as the attempt may still be getting
            // started; the deadline decides.
            if (now > infoDeadline) {
                forgetQuery();
                infoState = kInfoIdle;
            }
            break;
        default:
            forgetQuery();
            infoState = kInfoIdle;
            break;
        }
        break;
    case kInfoWait:
        if (info.getConnectionState(false) == Network::System::kNotConnected || now > infoDeadline) {
            forgetQuery();
            infoState = kInfoIdle;
            info.disconnect(false);
        }
        break;
    default: break;
    }
}

void NetAccess::clientServerInfoReply(std::uint64_t sender, std::uint32_t id, bool valid)
{
    // Late or repeated answers end here: once a query is over, the state is no longer waiting or
    // the id no longer matches.
    if (infoState != kInfoWait || id != queriedServerId || !infoConnection) {
        return;
    }
    std::int64_t ping = 0;
    if (infoConnection->getConnectionState(false) == Network::System::kConnected) {
        // The ping is read before disconnecting, while the connection to the sender still exists.
        // If the connection is already down, the ping stays 0.
        ping = infoConnection->getLastPing(sender);
        infoConnection->disconnect(false);
    }
    // The query ends even for an invalid answer, so the next update can turn to another server.
    infoState = kInfoIdle;
    forgetQuery();
    if (!valid) {
        return;
    }
    CORE_REPORT(kReportChannel, "NetAccess::clientServerInfoReply",
                "Client - receiving info from server %u with sender guid %llu", id,
                static_cast<unsigned long long>(sender));
    // Time 0 marks an entry being queried: a reply in the clock's first instant still counts as
    // one, with the least time above it.
    const float replied = now > 0.0f ? now : std::numeric_limits<float>::min();
    for (ServerEntry& entry : servers) {
        if (entry.id == id) {
            entry.peer.ping = ping;
            entry.replyTime = replied;
        }
    }
    describeServers();
}

void NetAccess::describeServers()
{
    // Gathered first because every record carries the total count. With reply times of -1, 0 and
    // 12.5, one record goes out, with index 0 and count 1. The whole list is sent each time, not
    // just the newest answer.
    std::vector<const ServerEntry*> answered;
    for (const ServerEntry& entry : servers) {
        if (entry.replyTime > 0.0f) {
            answered.push_back(&entry);
        }
    }
    if (answered.empty()) {
        return;
    }
    Shared::Translation unused;
    std::vector<std::uint8_t> stream;
    {
        Shared::ActionWriter out(stream);
        const auto count = static_cast<std::uint32_t>(answered.size());
        for (std::uint32_t i = 0; i < count; ++i) {
            const ServerEntry& entry = *answered[i];
            writeAction(unused, out,
                        Shared::DbActionNetServer(i, count, static_cast<std::int32_t>(entry.id),
                                                  static_cast<std::uint64_t>(entry.peer.ping), entry.peer.address,
                                                  isDirect(entry.peer)));
        }
    }
    post(std::move(stream));
}

void NetAccess::onMatchmakingResults(const Client::MessageMatchmaking& message)
{
    // Results are taken just while a search waits for them, so late ones cannot replace a list
    // that has since come from elsewhere.
    if (joinState.load() != kLobbySearchWaiting) {
        return;
    }
    servers.clear();
    Shared::Translation unused;
    std::vector<std::uint8_t> stream;
    {
        Shared::ActionWriter out(stream);
        const auto count = static_cast<std::uint32_t>(message.matches().size());
        std::uint32_t index = 0;
        for (const Integration::FoundMatch& found : message.matches()) {
            ServerEntry entry;
            entry.id = nextServerId++;
            entry.peer = found.host;
            // The address is read as a C string further on, so its last byte is forced to end it.
            entry.peer.address[sizeof entry.peer.address - 1] = '\0';
            // A positive time marks the entry as answered, so stepInfo does not query it on its
            // own; what the lobby knows is sent right below.
            entry.replyTime = 1.0f;
            servers.push_back(entry);
            writeAction(unused, out,
                        Shared::DbActionNetServer(index, count, static_cast<std::int32_t>(entry.id),
                                                  static_cast<std::uint64_t>(entry.peer.ping), entry.peer.address,
                                                  isDirect(entry.peer)));
            // The match data: the host's colour index (byte 0), a game value (bytes 4-7) and the join
            // flag (byte 8).
            // The host's player registered the match under his name, its first participant.
            Core::WideString gameName;
            if (!found.participants.empty()) {
                gameName.assignUtf8(found.participants.front().c_str());
            }
            // Each server yields two actions in a row, its listing and then its information, both
            // carrying the entry's id. Without match data the avatar is kNoAvatar and the join
            // flag is false.
            writeAction(unused, out,
                        Shared::DbActionNetServerInfo(entry.id, static_cast<const Shared::ServerWorldFigures*>(nullptr),
                                                      gameName,
                                                      static_cast<std::uint8_t>(found.participants.size()),
                                                      found.data.empty() ? Shared::ServerInfo::kNoAvatar
                                                                         : dataByte(found.data, 0),
                                                      dataByte(found.data, 8) != 0, 0));
            ++index;
        }
    }
    // With no matches the stream is empty and nothing is posted, yet the search still ends and the
    // list is left empty.
    post(std::move(stream));
    joinState = kJoinIdle;
}
