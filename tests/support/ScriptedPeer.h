/*
 * Keeps the remote systems in a list and answers each request from that list, from the script
 * fields or by noting it down. A test may set a peer up in prepared; create hands it to the code
 * under test, and last leads the test to the same object. Incoming traffic goes from
 * acceptIncoming, deliver or lose into the base class's packet queue, while accepted sends end up
 * in sent. Plug-ins hear of startup, shutdown, connections and sends through the base class's
 * notify calls, made in the middle of these methods, so the state they can look up at that moment
 * matters.
 */
#pragma once
// A peer without a network for the network system's tests and fuzz target: it answers from a
// script (connected systems, ports in use, failing sends), records what it is asked to do and
// hands out the packets a test delivers, through its plug-ins like the real peer.
//
//     net::RakPeerInterface::replaceFactory(&TestSupport::ScriptedPeer::create);
//     system->start(settings);
//     TestSupport::ScriptedPeer& peer = *TestSupport::ScriptedPeer::last();
#include "platform/net/MessageIdentifiers.h"
#include "platform/net/RakPeerInterface.h"

#include <cstdint>
#include <set>
#include <string>
#include <vector>

namespace TestSupport {

class ScriptedPeer : public net::RakPeerInterface {
public:
    // One accepted send; a send that fails leaves no record. The target is the GUID of the remote
    // found, or for a broadcast the GUID the caller passed.
    struct Sent {
        std::vector<std::uint8_t> bytes;
        int priority = 0;
        int reliability = 0;
        net::RakNetGUID target;
        bool broadcast = false;
    };
    // A system the peer knows. Taking it out of the list ends the connection, while a state other
    // than connected keeps it known but makes direct sends to it fail.
    struct Remote {
        net::RakNetGUID guid;
        net::SystemAddress address;
        net::ConnectionState state = net::IS_CONNECTED;
    };

    static constexpr std::uint64_t kOwnGuid = 0x0A0B0C0D01020304ull;

    // The peer made last by create (null once it is gone).
    static ScriptedPeer*& last()
    {
        static ScriptedPeer* s_last = nullptr;
        return s_last;
    }
    // A peer scripted before the system makes it: create hands it out next.
    static ScriptedPeer*& prepared()
    {
        static ScriptedPeer* s_prepared = nullptr;
        return s_prepared;
    }
    static net::RakPeerInterface* create()
    {
        // A prepared peer is handed out once: the slot is cleared, so the next create makes a new
        // peer unless a test prepares another.
        ScriptedPeer* peer = prepared() != nullptr ? prepared() : new ScriptedPeer();
        prepared() = nullptr;
        last() = peer;
        return peer;
    }

    ScriptedPeer() = default;
    ~ScriptedPeer() override
    {
        // Only the newest peer clears the pointer, so an older one that ends later does not hide
        // its successor.
        if (last() == this) {
            last() = nullptr;
        }
        releaseAll();
    }

    // The script.
    std::set<std::uint16_t> portsInUse;
    std::vector<Remote> remotes;
    // Counted down by each failed attempt, whatever its target.
    int failingSends = 0;                 // the next so many sends fail
    std::set<std::uint64_t> failingTargets; // sends to these fail
    net::ConnectionAttemptResult connectResult = net::CONNECTION_ATTEMPT_STARTED;
    bool pingResult = true;
    net::RakNetGUID guid{kOwnGuid};

    // What it was asked.
    std::vector<Sent> sent;
    // Requests as text in the order made; sends go to sent instead, and the incoming limits and
    // the password to fields of their own.
    std::vector<std::string> calls;
    unsigned int startedFor = 0;
    std::uint16_t boundPort = 0;
    unsigned short maxIncoming = 0;
    unsigned short maxIncomingPerAddress = 0;
    std::string incomingPassword;

    // The reference points into the vector and holds only until remotes next grows or loses an
    // entry. Remotes added here share one IP address, so they need different ports to be told
    // apart by address.
    Remote& addRemote(std::uint64_t remoteGuid, std::uint16_t port, net::ConnectionState state = net::IS_CONNECTED)
    {
        remotes.push_back(Remote{net::RakNetGUID(remoteGuid), net::SystemAddress(0x7F000001u, port), state});
        return remotes.back();
    }

    // A system connects to this one: the plug-ins hear of it and 19 comes out.
    void acceptIncoming(std::uint64_t remoteGuid, std::uint16_t port)
    {
        // A copy, because a plug-in that reacts to the new connection may change remotes and leave
        // a reference dangling.
        const Remote remote = addRemote(remoteGuid, port);
        notifyNewConnection(remote.address, remote.guid, true);
        deliver({net::ID_NEW_INCOMING_CONNECTION}, remote.guid, remote.address);
    }

    // A packet from the remote system (or, with the unassigned GUID, from the address alone).
    void deliver(const std::vector<std::uint8_t>& bytes, net::RakNetGUID from,
                 net::SystemAddress address = net::SystemAddress(0x7F000001u, 1))
    {
        // For a known GUID the remote's own address replaces the argument; an unknown GUID keeps
        // the address passed in.
        if (const Remote* remote = find(from)) {
            address = remote->address;
        }
        net::Packet* packet = AllocatePacket(static_cast<unsigned int>(bytes.size()));
        for (std::size_t i = 0; i < bytes.size(); ++i) {
            packet->data[i] = bytes[i];
        }
        packet->guid = from;
        packet->systemAddress = address;
        packet->wasGeneratedLocally = false;
        // The false queues the packet at the back, so packets come out in the order they were
        // delivered.
        PushBackPacket(packet, false);
    }

    // The connection to the remote system is lost: the plug-ins hear of it and 22 comes out.
    void lose(std::uint64_t remoteGuid)
    {
        for (auto it = remotes.begin(); it != remotes.end(); ++it) {
            if (it->guid.g == remoteGuid) {
                // Copied before the erase, which invalidates the iterator. Plug-ins then no longer
                // find the remote when they are told, and neither does deliver, which is why the
                // address is passed along. An unknown GUID does nothing at all.
                const Remote lost = *it;
                remotes.erase(it);
                notifyClosedConnection(lost.address, lost.guid, net::LCR_CONNECTION_LOST);
                deliver({net::ID_CONNECTION_LOST}, lost.guid, lost.address);
                return;
            }
        }
    }

    // Calls whose text starts with the prefix.
    std::vector<std::string> callsStartingWith(const std::string& prefix) const
    {
        std::vector<std::string> out;
        for (const std::string& call : calls) {
            // Searching backwards from position 0 can match only at the start of the text; an
            // empty prefix matches every call.
            if (call.rfind(prefix, 0) == 0) {
                out.push_back(call);
            }
        }
        return out;
    }

    net::StartupResult Startup(unsigned int maxConnections, const net::SocketDescriptor* socketDescriptors,
                               unsigned int, int) override
    {
        // Only the first descriptor is read, so the caller must pass at least one. The attempt is
        // noted before the checks, so refused startups show up in calls too.
        const std::uint16_t port = socketDescriptors[0].port;
        calls.push_back("Startup " + std::to_string(port) + " " + std::to_string(maxConnections));
        if (active) {
            return net::RAKNET_ALREADY_STARTED;
        }
        if (portsInUse.count(port) != 0) {
            return net::SOCKET_PORT_ALREADY_IN_USE;
        }
        active = true;
        startedFor = maxConnections;
        // Port 0 leaves the choice to the peer, which reports 50000; a start on port 6000 keeps
        // 6000.
        boundPort = port != 0 ? port : 50000;
        // Told last, so a plug-in that asks already sees an active peer and its bound port.
        notifyStartup();
        return net::RAKNET_STARTED;
    }
    void Shutdown(unsigned int blockDurationMs, unsigned char, net::PacketPriority) override
    {
        calls.push_back("Shutdown " + std::to_string(blockDurationMs));
        // Plug-ins are told only when the peer was running, and while it still counts as active. A
        // second shutdown is just noted. The remotes stay in the list.
        if (active) {
            notifyShutdown();
        }
        active = false;
    }
    bool IsActive() const override { return active; }
    void SetIncomingPassword(const char* passwordData, int passwordDataLength) override
    {
        // The length is taken as given, so a password may hold zero bytes.
        incomingPassword.assign(passwordData, static_cast<std::size_t>(passwordDataLength));
    }
    void SetMaximumIncomingConnections(unsigned short numberAllowed) override { maxIncoming = numberAllowed; }
    unsigned short GetMaximumIncomingConnections() const override { return maxIncoming; }
    void SetMaximumIncomingConnectionsPerAddress(unsigned short numberAllowed) override
    {
        maxIncomingPerAddress = numberAllowed;
    }
    unsigned short NumberOfConnections() const override
    {
        unsigned short count = 0;
        for (const Remote& remote : remotes) {
            count += remote.state == net::IS_CONNECTED ? 1 : 0;
        }
        return count;
    }
    net::ConnectionAttemptResult Connect(const char* host, unsigned short remotePort, const char* passwordData,
                                         int passwordDataLength, const void*, unsigned int, unsigned int attempts,
                                         unsigned int intervalMs, std::uint32_t) override
    {
        // Reads, for example, "Connect localhost:6000 password=none 12x500" for 12 attempts at 500
        // ms without a password. No remote is added: a test that wants the connection to succeed
        // adds it and delivers the packet itself.
        calls.push_back("Connect " + std::string(host) + ":" + std::to_string(remotePort) + " password=" +
                        (passwordData != nullptr ? std::string(passwordData, static_cast<std::size_t>(passwordDataLength))
                                                 : std::string("none")) +
                        " " + std::to_string(attempts) + "x" + std::to_string(intervalMs));
        return connectResult;
    }
    void CloseConnection(const net::AddressOrGUID& target, bool notify, unsigned char, net::PacketPriority) override
    {
        for (auto it = remotes.begin(); it != remotes.end(); ++it) {
            if (matches(*it, target)) {
                // The text is made while the iterator is still valid. Unlike lose, closing tells
                // the plug-ins but delivers no packet.
                calls.push_back("CloseConnection " + std::to_string(it->guid.g) + (notify ? " notify" : ""));
                const Remote closed = *it;
                remotes.erase(it);
                notifyClosedConnection(closed.address, closed.guid, net::LCR_CLOSED_BY_USER);
                return;
            }
        }
        // No remote matched, so the text carries the address instead of a GUID and no plug-in is
        // told.
        calls.push_back("CloseConnection " + target.systemAddress.ToString(true) + (notify ? " notify" : ""));
    }
    net::ConnectionState GetConnectionState(const net::AddressOrGUID& target) override
    {
        for (const Remote& remote : remotes) {
            if (matches(remote, target)) {
                return remote.state;
            }
        }
        return net::IS_NOT_CONNECTED;
    }
    std::uint32_t Send(const char* data, int length, net::PacketPriority priority, net::PacketReliability reliability,
                       char, const net::AddressOrGUID& target, bool broadcast) override
    {
        // Checked before anything else: with failingSends at 2, two sends return 0 and the third
        // goes on to the checks below.
        if (failingSends > 0) {
            --failingSends;
            return 0;
        }
        // Compares the GUID as passed, so a target named by address alone is not caught by its
        // remote's GUID.
        if (failingTargets.count(target.rakNetGuid.g) != 0) {
            return 0;
        }
        net::RakNetGUID to = target.rakNetGuid;
        // A broadcast needs no remote and is recorded once, however many systems are connected.
        // Any other send needs a matching remote in the connected state.
        if (!broadcast) {
            const Remote* remote = nullptr;
            for (const Remote& candidate : remotes) {
                if (matches(candidate, target)) {
                    remote = &candidate;
                }
            }
            if (remote == nullptr || remote->state != net::IS_CONNECTED) {
                return 0;
            }
            // A target given by address is recorded under its remote's GUID, so tests can check by
            // GUID either way.
            to = remote->guid;
        }
        Sent record;
        record.bytes.assign(reinterpret_cast<const std::uint8_t*>(data),
                            reinterpret_cast<const std::uint8_t*>(data) + length);
        record.priority = priority;
        record.reliability = reliability;
        record.target = to;
        record.broadcast = broadcast;
        sent.push_back(std::move(record));
        notifySend(reinterpret_cast<const unsigned char*>(data), static_cast<unsigned int>(length), to);
        // The count of recorded sends serves as the receipt number, which keeps it apart from the
        // 0 of a failed send.
        return static_cast<std::uint32_t>(sent.size());
    }
    bool SendOutOfBand(const char* host, unsigned short remotePort, const char*, std::uint32_t, unsigned int) override
    {
        calls.push_back("SendOutOfBand " + std::string(host) + ":" + std::to_string(remotePort));
        return true;
    }
    bool Ping(const char* host, unsigned short remotePort, bool onlyReplyOnAcceptingConnections, unsigned int) override
    {
        calls.push_back("Ping " + std::string(host) + ":" + std::to_string(remotePort) +
                        (onlyReplyOnAcceptingConnections ? " accepting" : ""));
        return pingResult;
    }
    // The average and the last ping differ (42 and 41), so a test can tell which one was asked
    // for. The lookup goes by GUID, not by address.
    int GetAveragePing(const net::AddressOrGUID& target) override { return find(target.rakNetGuid) ? 42 : -1; }
    int GetLastPing(const net::AddressOrGUID& target) const override { return find(target.rakNetGuid) ? 41 : -1; }
    net::RakNetGUID GetGUIDFromIndex(unsigned int index) override
    {
        for (const Remote& remote : remotes) {
            // The index counts down only at connected remotes, since the state is tested first.
            // With a connected, a disconnected and a connected remote, index 1 skips the second
            // and gives the third.
            if (remote.state == net::IS_CONNECTED && index-- == 0) {
                return remote.guid;
            }
        }
        return net::UNASSIGNED_RAKNET_GUID;
    }
    const net::RakNetGUID& GetMyGUID() const override { return guid; }
    net::RakNetGUID GetGuidFromSystemAddress(const net::SystemAddress& address) const override
    {
        // The unassigned address stands for this peer itself.
        if (address == net::UNASSIGNED_SYSTEM_ADDRESS) {
            return guid;
        }
        for (const Remote& remote : remotes) {
            if (remote.address == address) {
                return remote.guid;
            }
        }
        return net::UNASSIGNED_RAKNET_GUID;
    }
    net::SystemAddress GetSystemAddressFromGuid(const net::RakNetGUID& target) const override
    {
        if (target == guid) {
            return net::SystemAddress(0x7F000001u, boundPort);
        }
        const Remote* remote = find(target);
        return remote != nullptr ? remote->address : net::UNASSIGNED_SYSTEM_ADDRESS;
    }
    void SetTimeoutTime(std::uint32_t timeMS, const net::SystemAddress& target) override
    {
        calls.push_back("SetTimeoutTime " + std::to_string(timeMS) + " " + target.ToString(true));
    }
    void SetPerConnectionOutgoingBandwidthLimit(unsigned int maxBitsPerSecond) override
    {
        calls.push_back("SetPerConnectionOutgoingBandwidthLimit " + std::to_string(maxBitsPerSecond));
    }
    void DisableSecurity() override { calls.push_back("DisableSecurity"); }

    const std::vector<net::PluginInterface2*>& attachedPlugins() const { return plugins(); }

private:
    // Nothing arrives by itself; packets enter through deliver.
    void pollNetwork() override {}

    static bool matches(const Remote& remote, const net::AddressOrGUID& target)
    {
        // A target with a GUID is matched by it alone and its address is ignored; the address
        // decides only when the GUID is unassigned.
        return target.rakNetGuid != net::UNASSIGNED_RAKNET_GUID ? remote.guid == target.rakNetGuid
                                                                : remote.address == target.systemAddress;
    }
    // The pointer leads into remotes and must not be kept across a change to that vector.
    const Remote* find(net::RakNetGUID remoteGuid) const
    {
        for (const Remote& remote : remotes) {
            if (remote.guid == remoteGuid) {
                return &remote;
            }
        }
        return nullptr;
    }

    bool active = false;
};

} // namespace TestSupport
