#pragma once
#include "core/RefPtr.h"
#include "network/Message.h"
#include "platform/net/PluginInterface2.h"

#include <cstddef>
#include <cstdint>
#include <set>
#include <vector>

namespace Network {

class System;

// Carries payloads too large for one send as fragments, stop and wait: the sender sends one
// fragment, the receiver acknowledges it, the sender sends the next. The receiver rebuilds the
// message and hands it to its system; both ends then post event 131.
//
// Fragment (129) and acknowledgement (130) start with a 12-byte header (integers little-endian):
// identifier, 3 bytes of padding (zero), serial (signed 32-bit), chunk index and last chunk index
// (unsigned 16-bit each); a fragment carries the bytes [chunk index x chunk size, + chunk size) of
// the message, its identifier included.
//
// A message being rebuilt takes memory as its fragments arrive, never the size its first fragment
// announces. A peer may have kMaxTransfersPerPeer messages on the way at once, and a peer that
// connected to this system may announce no more than the stranger limit until the system's owner
// admits it; a peer past either is disconnected.
class MessageSplitter : public net::PluginInterface2 {
public:
    static constexpr std::size_t kHeaderSize = 12;
    static constexpr std::int32_t kFragmentCapacity = 1024;
    // Unfinished messages a peer may send at once; a sender starts no more than these to one peer
    // and the rest wait their turn.
    static constexpr std::size_t kMaxTransfersPerPeer = 2;

    enum State : std::int32_t { kNew = 0, kSending = 1, kReceiving = 2, kSent = 3, kReceived = 4 };

    struct Transfer {
        std::int32_t state = kNew;
        std::int32_t serial = 0;
        // Sender: the fragment in flight; receiver: fragments taken, from the first one's index.
        std::uint16_t chunkIndex = 0;
        std::uint16_t lastIndex = 0;
        // Sender: the message's chunk size; receiver: the first fragment's payload length.
        std::uint32_t chunkSize = 0;
        Core::RefPtr<Message> pendingFragment; // a send that failed, to be repeated
        Core::RefPtr<Message> message;         // sent, or being rebuilt
        std::uint64_t lastActivityMs = 0;      // receiver: when a fragment last came
    };

    MessageSplitter();
    ~MessageSplitter() override;

    void setSystem(System* system) { m_system = system; }
    // Starts a transfer of the message (chunk size not 0); nothing leaves before the next Update.
    void queueSend(Message* message);
    // The peer that connected to this system is trusted from now on: it may announce split
    // messages up to the split limit.
    void admit(std::uint64_t guid) { m_strangers.erase(guid); }
    // Whether the peer connected to this system and has not been admitted.
    bool isStranger(std::uint64_t guid) const { return m_strangers.count(guid) != 0; }

    // Takes the first serial from the peer's GUID: other senders start elsewhere.
    void OnAttach() override;
    void OnDetach() override {}
    void Update() override;
    net::PluginReceiveResult OnReceive(net::Packet* packet) override;
    void OnRakPeerStartup() override {}
    void OnRakPeerShutdown() override;
    // Ends the transfers with that peer: those from it silently, those to it with event 131.
    void OnClosedConnection(const net::SystemAddress& systemAddress, net::RakNetGUID rakNetGUID,
                            net::PI2_LostConnectionReason lostConnectionReason) override;
    // A peer that connected to this system is a stranger until admitted.
    void OnNewConnection(const net::SystemAddress&, net::RakNetGUID rakNetGUID, bool isIncoming) override;

    void onFragment(const net::Packet& packet);
    void onAck(const net::Packet& packet);

    const std::vector<Transfer>& transfers() const { return m_transfers; }

private:
    struct Header {
        std::int32_t serial = 0;
        std::uint16_t chunkIndex = 0;
        std::uint16_t lastIndex = 0;
    };

    static bool readHeader(const net::Packet& packet, Header& out);
    Core::RefPtr<Message> makeFragment(const Transfer& transfer) const;
    Core::RefPtr<Message> makeAck(const Transfer& transfer) const;
    // Sends the transfer's next fragment or acknowledgement; false when the transfer has ended
    // because its peer is gone (it is then removed).
    bool send(std::size_t index);
    bool transmit(const Message& message);
    void completeReceiving(std::size_t index);
    void endAsClosed(std::size_t index);
    void postFinished(std::uint64_t guid);
    // Keeps the order of the others.
    void remove(std::size_t index);
    // Transfers from (receiving) or to (sending) the peer.
    std::size_t receivingFrom(std::uint64_t guid) const;
    std::size_t sendingTo(std::uint64_t guid) const;
    void refuse(const net::Packet& packet, const char* function, const char* reason);
    std::int32_t newSerial();
    std::uint64_t now() const;

    System* m_system = nullptr;
    std::vector<Transfer> m_transfers;
    std::set<std::uint64_t> m_strangers;
    std::uint32_t m_nextSerial;
};

} // namespace Network
