#pragma once
#include "core/RefPtr.h"
#include "network/Message.h"
#include "platform/net/PluginInterface2.h"

#include <cstddef>
#include <cstdint>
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
class MessageSplitter : public net::PluginInterface2 {
public:
    static constexpr std::size_t kHeaderSize = 12;
    static constexpr std::int32_t kFragmentCapacity = 1024;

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
    void OnNewConnection(const net::SystemAddress&, net::RakNetGUID, bool) override {}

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
    void remove(std::size_t index);
    void refuse(const net::Packet& packet, const char* function, const char* reason);
    std::int32_t newSerial();
    std::uint64_t now() const;

    System* m_system = nullptr;
    std::vector<Transfer> m_transfers;
    std::uint32_t m_nextSerial;
};

} // namespace Network
