/*
 * Sends large messages as numbered fragments and rebuilds incoming ones, keeping both directions
 * as transfers in one list. queueSend appends a new transfer; Update starts it, repeats sends that
 * failed and drops incoming transfers that went idle. OnReceive passes fragments to onFragment and
 * acknowledgements to onAck, and an accepted acknowledgement short of the last one leads to the
 * next fragment through send. Transfers are addressed by index, and an index or reference is stale
 * once remove has erased its entry. The end of a send is announced to the system, which then lets
 * waiting messages go.
 */
#include "network/Plugins/MessageSplitter.h"

#include "core/Report.h"
#include "network/GuidMessage.h"
#include "network/ReportChannel.h"
#include "network/System.h"
#include "platform/net/GetTime.h"
#include "platform/net/Packet.h"
#include "platform/net/PacketPriority.h"
#include "platform/net/RakPeerInterface.h"
#include "platform/net/WireBytes.h"

#include <algorithm>
#include <cinttypes>

namespace Network {

namespace {

constexpr const char* kSourceFile = ".\\Plugins\\MessageSplitter.cpp";

// Fills the 11 header bytes that follow the identifier, so each offset here is one less than in
// readHeader: the serial lies at 3 here and at 4 in the packet. The two must change together.
void writeHeader(std::uint8_t* out, std::int32_t serial, std::uint16_t chunkIndex, std::uint16_t lastIndex)
{
    out[0] = 0; // padding
    out[1] = 0;
    out[2] = 0;
    net::writeU32Le(&out[3], static_cast<std::uint32_t>(serial));
    net::writeU16Le(&out[7], chunkIndex);
    net::writeU16Le(&out[9], lastIndex);
}

} // namespace

MessageSplitter::MessageSplitter()
    : m_nextSerial(1)
{
}

void MessageSplitter::OnAttach()
{
    // Folds both halves of the GUID into 32 bits. The receiving side looks a transfer up by serial
    // alone, so two senders counting from the same start would meet in its list.
    const std::uint64_t guid = GetRakPeerInterface()->GetMyGUID().g;
    m_nextSerial = static_cast<std::uint32_t>((guid ^ (guid >> 32)) * 0x9E3779B1u);
}

MessageSplitter::~MessageSplitter() = default;

std::uint64_t MessageSplitter::now() const { return net::GetTime(); }

// Skips serials held by a transfer in either direction, because onFragment searches the list by
// serial alone. The counter is unsigned and wraps from 0xFFFFFFFF to 0.
std::int32_t MessageSplitter::newSerial()
{
    for (;;) {
        const auto serial = static_cast<std::int32_t>(m_nextSerial++);
        const bool used = std::any_of(m_transfers.begin(), m_transfers.end(),
                                      [&](const Transfer& t) { return t.serial == serial; });
        if (!used) {
            return serial;
        }
    }
}

void MessageSplitter::queueSend(Message* message)
{
    if (message == nullptr || message->chunkSize() == 0) {
        return;
    }
    const std::uint64_t chunkSize = message->chunkSize();
    // Rounds the chunk count up and takes one off for the last index: 2500 bytes in chunks of 1000
    // give (2500 + 999) / 1000 - 1 = 2, so fragments 0, 1 and 2. The 64-bit sum cannot overflow
    // for a 32-bit size.
    const std::uint64_t lastIndex = (static_cast<std::uint64_t>(message->size()) + chunkSize - 1) / chunkSize - 1;
    if (lastIndex > 0xFFFF) {
        // Fragment indices are 16-bit: the transfer ends before it begins.
        Core::raiseReport(kReportChannel, kSourceFile, __LINE__, "Network::MessageSplitter::queueSend",
                          "a message of %d bytes does not fit 65536 chunks of %u bytes.\n", message->size(),
                          message->chunkSize());
        // The system may already hold later messages to this peer behind this one, and this event
        // is what releases them, so it is posted even though nothing was sent.
        postFinished(message->target().guid);
        return;
    }
    Transfer transfer;
    transfer.state = kNew;
    transfer.serial = newSerial();
    transfer.chunkIndex = 0;
    transfer.lastIndex = static_cast<std::uint16_t>(lastIndex);
    transfer.chunkSize = message->chunkSize();
    transfer.message = message;
    m_transfers.push_back(std::move(transfer));
}

// Walks by index because an entry may be erased on the way: the next one then moves into place i,
// and i must not advance. New transfers are appended, so waiting messages to one peer start in the
// order they were queued.
void MessageSplitter::Update()
{
    const std::uint64_t time = now();
    // A limit of 0, from the settings or for want of a system, turns the idle check off.
    const std::uint32_t idleLimit = m_system != nullptr ? m_system->settings().timeoutMs : 0;
    for (std::size_t i = 0; i < m_transfers.size();) {
        Transfer& transfer = m_transfers[i];
        if (transfer.state == kReceiving && idleLimit > 0 && time - transfer.lastActivityMs > idleLimit) {
            Core::raiseReport(kReportChannel, kSourceFile, __LINE__, "Network::MessageSplitter::Update",
                              "dropped a split message from %" PRIu64 " idle for %" PRIu64 " ms.\n",
                              transfer.message->source().guid, time - transfer.lastActivityMs);
            remove(i);
            continue;
        }
        bool kept = true;
        if (transfer.state == kNew) {
            // The receiver takes only so many unfinished messages from one sender.
            if (sendingTo(transfer.message->target().guid) >= kMaxTransfersPerPeer) {
                // The transfer stays kNew and is looked at again in the next Update; one to
                // another peer further down the list can still start in this pass.
                ++i;
                continue;
            }
            kept = send(i);
            // A kept transfer may still have failed to go out. It then has pendingFragment set and
            // counts as sending, so it fills one of the peer's places while it is retried.
            if (kept) {
                m_transfers[i].state = kSending;
            }
        } else if (transfer.pendingFragment) {
            // For a receiving transfer pendingFragment is just a mark that an acknowledgement
            // failed: send builds a fresh one from the unchanged chunkIndex.
            kept = send(i);
        }
        if (kept) {
            ++i;
        }
    }
}

net::PluginReceiveResult MessageSplitter::OnReceive(net::Packet* packet)
{
    // data[0] is read next, so an empty packet is passed on to the system, which reports and drops
    // it.
    if (packet->length == 0) {
        return net::RR_CONTINUE_PROCESSING;
    }
    if (packet->data[0] == Message::kSplitFragment) {
        onFragment(*packet);
        return net::RR_STOP_PROCESSING_AND_DEALLOCATE;
    }
    if (packet->data[0] == Message::kSplitAck) {
        onAck(*packet);
        return net::RR_STOP_PROCESSING_AND_DEALLOCATE;
    }
    return net::RR_CONTINUE_PROCESSING;
}

void MessageSplitter::OnRakPeerShutdown()
{
    // Transfers end here without a finished event, unlike sends in OnClosedConnection.
    m_transfers.clear();
    m_strangers.clear();
}

void MessageSplitter::OnNewConnection(const net::SystemAddress&, net::RakNetGUID rakNetGUID, bool isIncoming)
{
    // A peer that this system connected to itself is not entered, so the stranger limit does not
    // apply to it.
    if (isIncoming) {
        m_strangers.insert(rakNetGUID.g);
    }
}

void MessageSplitter::OnClosedConnection(const net::SystemAddress&, net::RakNetGUID rakNetGUID,
                                         net::PI2_LostConnectionReason)
{
    m_strangers.erase(rakNetGUID.g);
    for (std::size_t i = 0; i < m_transfers.size();) {
        const Transfer& transfer = m_transfers[i];
        const bool receiving = transfer.state == kReceiving || transfer.state == kReceived;
        // The remote end is the source of a message being received but the target of one being
        // sent.
        const std::uint64_t peer = receiving ? transfer.message->source().guid : transfer.message->target().guid;
        if (peer != rakNetGUID.g) {
            ++i;
            continue;
        }
        endAsClosed(i);
    }
}

bool MessageSplitter::readHeader(const net::Packet& packet, Header& out)
{
    // Covers the reads up to byte 11. Exactly 12 bytes pass, since an acknowledgement has no
    // payload; onFragment decides for itself what an empty payload means.
    if (packet.length < kHeaderSize) {
        return false;
    }
    out.serial = static_cast<std::int32_t>(net::readU32Le(&packet.data[4]));
    out.chunkIndex = net::readU16Le(&packet.data[8]);
    out.lastIndex = net::readU16Le(&packet.data[10]);
    return true;
}

// Continues the transfer with the packet's serial or, if there is none, starts one. The checks
// come before anything is stored, so a refused fragment adds no bytes and no transfer.
void MessageSplitter::onFragment(const net::Packet& packet)
{
    static constexpr const char* kFunction = "Network::MessageSplitter::onFragment";
    Header header;
    if (!readHeader(packet, header)) {
        refuse(packet, kFunction, "a fragment shorter than its header");
        return;
    }
    if (header.chunkIndex > header.lastIndex) {
        refuse(packet, kFunction, "a chunk index beyond the last index");
        return;
    }
    // What a refused peer had sent before it was disconnected starts nothing more.
    net::RakPeerInterface* peer = GetRakPeerInterface();
    if (peer != nullptr && peer->GetConnectionState(packet.guid) != net::IS_CONNECTED) {
        return;
    }
    const std::uint8_t* payload = packet.data + kHeaderSize;
    const auto payloadLength = static_cast<std::uint32_t>(packet.length - kHeaderSize);

    const auto found = std::find_if(m_transfers.begin(), m_transfers.end(),
                                    [&](const Transfer& t) { return t.serial == header.serial; });
    if (found != m_transfers.end()) {
        const auto index = static_cast<std::size_t>(found - m_transfers.begin());
        Transfer& transfer = *found;
        // The list is shared by both directions, so a matching serial can also belong to one of
        // our own sends or to another peer's message.
        if (transfer.state != kReceiving || transfer.message->source().guid != packet.guid.g) {
            refuse(packet, kFunction, "a fragment of a transfer begun by another sender");
            return;
        }
        // The most the message may grow to, in 64 bits: lastIndex 4 with a chunk size of 1000
        // gives 5 x 1000 = 5000 bytes.
        const std::uint64_t room = (static_cast<std::uint64_t>(transfer.lastIndex) + 1) * transfer.chunkSize;
        if (static_cast<std::uint64_t>(transfer.message->size()) + payloadLength > room) {
            refuse(packet, kFunction, "a fragment that overruns its message");
            return;
        }
        // The buffer grows with what has arrived, never past the announced size.
        Message& message = *transfer.message;
        const std::int64_t needed = static_cast<std::int64_t>(message.size()) + payloadLength;
        if (needed > message.capacity()) {
            // Doubling keeps reallocations few, but the request is at least what is needed and at
            // most room. With a room of 5000, a capacity of 1000 and fragments of 1000 bytes, the
            // requests are 2000, then 4000, then 5000 rather than 8000, if reserve gives exactly
            // what is asked.
            const std::int64_t doubled = 2 * static_cast<std::int64_t>(message.capacity());
            message.reserve(std::min<std::int64_t>(static_cast<std::int64_t>(room), std::max(needed, doubled)));
        }
        // Has to go up before send: makeAck writes this index, and the sender refuses one that
        // differs from the fragment it has in flight.
        ++transfer.chunkIndex;
        message.append(payload, static_cast<std::int32_t>(payloadLength), false);
        transfer.lastActivityMs = now();
        if (header.chunkIndex >= header.lastIndex) {
            completeReceiving(index);
            return;
        }
        // False means that the transfer has been erased, so neither transfer nor message may be
        // touched again.
        if (!send(index)) {
            return;
        }
        // The owner learns of the progress through a received message that holds the two indices.
        // Neither the fragment that starts a transfer nor the last one produces it.
        auto progress = Core::makeRef<Message>(Message::kSplitProgress, 4);
        std::uint8_t indices[4];
        net::writeU16Le(&indices[0], header.chunkIndex);
        net::writeU16Le(&indices[2], header.lastIndex);
        progress->append(indices, sizeof indices, false);
        progress->source() = transfer.message->source();
        if (m_system != nullptr) {
            m_system->receiveMessage(progress.get());
        }
        return;
    }

    if (payloadLength == 0) {
        refuse(packet, kFunction, "a first fragment without the message identifier");
        return;
    }
    // Counts the chunks before the last, whose length is not known yet: lastIndex 2 with 1000
    // bytes announces 2000.
    const std::uint64_t announced = static_cast<std::uint64_t>(header.lastIndex) * payloadLength;
    std::uint64_t limit = m_system != nullptr ? m_system->settings().splitLimit : System::kDefaultSplitLimit;
    // The stranger limit can lower the split limit but not raise it, whichever way the two are
    // set.
    if (isStranger(packet.guid.g)) {
        limit = std::min<std::uint64_t>(limit, m_system != nullptr ? m_system->settings().strangerSplitLimit
                                                                   : System::kDefaultStrangerSplitLimit);
    }
    if (announced > limit || announced > 0x7FFFFFFEu) {
        refuse(packet, kFunction, "a split message larger than the split limit");
        return;
    }
    // A message that ends with this fragment completes at once and takes no place, so it passes
    // even when the peer has two unfinished ones.
    if (header.chunkIndex < header.lastIndex && receivingFrom(packet.guid.g) >= kMaxTransfersPerPeer) {
        refuse(packet, kFunction, "a split message beyond the unfinished ones a peer may send");
        return;
    }
    Transfer transfer;
    transfer.state = kReceiving;
    transfer.serial = header.serial;
    transfer.chunkIndex = header.chunkIndex;
    transfer.lastIndex = header.lastIndex;
    // The header does not carry the sender's chunk size, so the first payload's length stands for
    // it; room is worked out from it later.
    transfer.chunkSize = payloadLength;
    // Room for the first fragment alone: the rest takes memory as it arrives.
    transfer.message = Core::makeRef<Message>(Message::kFirstApplication, static_cast<std::int32_t>(payloadLength));
    PeerAddress& source = transfer.message->source();
    source.guid = packet.guid.g;
    source.setAddress(packet.systemAddress.ToString(false).c_str());
    source.port = packet.systemAddress.port;
    // The first payload begins with the message's own identifier; later ones merely continue its
    // bytes and pass false.
    transfer.message->append(payload, static_cast<std::int32_t>(payloadLength), true);
    transfer.lastActivityMs = now();
    m_transfers.push_back(std::move(transfer));
    if (header.chunkIndex >= header.lastIndex) {
        completeReceiving(m_transfers.size() - 1);
    } else {
        send(m_transfers.size() - 1);
    }
}

void MessageSplitter::onAck(const net::Packet& packet)
{
    static constexpr const char* kFunction = "Network::MessageSplitter::onAck";
    Header header;
    if (!readHeader(packet, header)) {
        refuse(packet, kFunction, "an acknowledgement shorter than its header");
        return;
    }
    const auto found = std::find_if(m_transfers.begin(), m_transfers.end(), [&](const Transfer& t) {
        return t.state == kSending && t.serial == header.serial;
    });
    if (found == m_transfers.end()) {
        // An acknowledgement may arrive after its transfer has ended, so an unknown serial is
        // passed over without closing the connection.
        return;
    }
    const auto index = static_cast<std::size_t>(found - m_transfers.begin());
    Transfer& transfer = *found;
    if (transfer.message->target().guid != packet.guid.g) {
        refuse(packet, kFunction, "an acknowledgement from a peer the transfer does not go to");
        return;
    }
    // One fragment is in flight at a time, so just its index is accepted; otherwise a repeated
    // acknowledgement would skip a fragment.
    if (header.chunkIndex != transfer.chunkIndex || header.lastIndex != transfer.lastIndex) {
        refuse(packet, kFunction, "an acknowledgement of a fragment not in flight");
        return;
    }
    if (header.chunkIndex == header.lastIndex) {
        transfer.state = kSent;
        // Copied first, because remove destroys the transfer that the reference points to.
        const std::uint64_t target = transfer.message->target().guid;
        remove(index);
        postFinished(target);
        return;
    }
    ++transfer.chunkIndex;
    // A fragment still kept for repeating is the one just acknowledged. Left in place, it would be
    // sent again instead of the next one.
    transfer.pendingFragment.reset();
    send(index);
}

// Cuts the current chunk out of the message: with 2500 bytes in chunks of 1000, chunk 2 starts at
// 2000 and takes min(1000, 500) = 500 bytes. An offset at or past the end gives a header without
// payload.
Core::RefPtr<Message> MessageSplitter::makeFragment(const Transfer& transfer) const
{
    const Message& source = *transfer.message;
    auto fragment = Core::makeRef<Message>(Message::kSplitFragment, kFragmentCapacity);
    std::uint8_t header[kHeaderSize - 1];
    writeHeader(header, transfer.serial, transfer.chunkIndex, transfer.lastIndex);
    fragment->append(header, sizeof header, false);
    const std::uint64_t offset = static_cast<std::uint64_t>(transfer.chunkIndex) * transfer.chunkSize;
    const auto size = static_cast<std::uint64_t>(source.size());
    if (offset < size) {
        const std::uint64_t length = std::min<std::uint64_t>(transfer.chunkSize, size - offset);
        fragment->append(source.data() + offset, static_cast<std::int32_t>(length), false);
    }
    fragment->target() = source.target();
    fragment->setPriority(source.priority());
    fragment->setReliability(source.reliability());
    return fragment;
}

// Reads nothing but the transfer, so an acknowledgement that failed can be built again with the
// same content until another fragment is taken.
Core::RefPtr<Message> MessageSplitter::makeAck(const Transfer& transfer) const
{
    auto ack = Core::makeRef<Message>(Message::kSplitAck, static_cast<std::int32_t>(kHeaderSize));
    std::uint8_t header[kHeaderSize - 1];
    writeHeader(header, transfer.serial, transfer.chunkIndex, transfer.lastIndex);
    ack->append(header, sizeof header, false);
    ack->target().guid = transfer.message->source().guid;
    ack->setPriority(net::IMMEDIATE_PRIORITY);
    ack->setReliability(net::RELIABLE_ORDERED);
    return ack;
}

// Target 0 fails here instead of becoming a broadcast, since a transfer runs with one peer. True
// means that RakNet took the message for sending, not that it arrived.
bool MessageSplitter::transmit(const Message& message)
{
    net::RakPeerInterface* peer = GetRakPeerInterface();
    const std::uint64_t target = message.target().guid;
    if (peer == nullptr || target == 0) {
        return false;
    }
    return peer->Send(reinterpret_cast<const char*>(message.data()), message.size(),
                      static_cast<net::PacketPriority>(message.priority()),
                      static_cast<net::PacketReliability>(message.reliability()), 0, net::RakNetGUID(target),
                      false) != 0;
}

// A failure with the peer still connected returns true and keeps the message in pendingFragment
// for Update to repeat. After false, the caller's index and references are stale.
bool MessageSplitter::send(std::size_t index)
{
    Transfer& transfer = m_transfers[index];
    Core::RefPtr<Message> out;
    if (transfer.state == kReceiving) {
        out = makeAck(transfer);
    } else {
        out = transfer.pendingFragment ? transfer.pendingFragment : makeFragment(transfer);
    }
    if (transmit(*out)) {
        transfer.pendingFragment.reset();
        return true;
    }
    Core::raiseReport(kReportChannel, kSourceFile, __LINE__, "Network::MessageSplitter::send", "failed to send message.");
    // Without a target, or with its peer gone, the transfer can never go on.
    const std::uint64_t target = out->target().guid;
    net::RakPeerInterface* peer = GetRakPeerInterface();
    if (target == 0 || peer == nullptr || peer->GetConnectionState(net::RakNetGUID(target)) != net::IS_CONNECTED) {
        endAsClosed(index);
        return false;
    }
    if (!transfer.pendingFragment) {
        transfer.pendingFragment = out;
    }
    return true;
}

// The acknowledgement is made first, since it reads the transfer that remove destroys. The
// finished event is posted ahead of the delivery.
void MessageSplitter::completeReceiving(std::size_t index)
{
    Transfer& transfer = m_transfers[index];
    const Core::RefPtr<Message> ack = makeAck(transfer);
    if (!transmit(*ack)) {
        Core::raiseReport(kReportChannel, kSourceFile, __LINE__, "Network::MessageSplitter::send",
                          "failed to send message.");
    }
    transfer.state = kReceived;
    // Keeps the message alive past remove, which destroys the transfer and the reference it holds.
    const Core::RefPtr<Message> message = transfer.message;
    remove(index);
    postFinished(message->target().guid);
    if (m_system != nullptr) {
        m_system->receiveMessage(message.get());
    }
}

// Copies the direction and the target before removing the transfer, as both are needed for the
// event afterwards.
void MessageSplitter::endAsClosed(std::size_t index)
{
    const Transfer& transfer = m_transfers[index];
    const bool sending = transfer.state == kNew || transfer.state == kSending || transfer.state == kSent;
    const std::uint64_t target = transfer.message->target().guid;
    remove(index);
    if (sending) {
        postFinished(target);
    }
}

// releaseHeldMessages listens for this event and finds the held messages by the GUID given here.
void MessageSplitter::postFinished(std::uint64_t guid)
{
    if (m_system == nullptr) {
        return;
    }
    auto finished = Core::makeRef<GuidMessage>(NetMessage::kSplitFinished, guid);
    m_system->postMessage(*finished);
}

void MessageSplitter::remove(std::size_t index)
{
    m_transfers.erase(m_transfers.begin() + static_cast<std::ptrdiff_t>(index));
}

std::size_t MessageSplitter::receivingFrom(std::uint64_t guid) const
{
    return static_cast<std::size_t>(std::count_if(m_transfers.begin(), m_transfers.end(), [&](const Transfer& t) {
        return t.state == kReceiving && t.message->source().guid == guid;
    }));
}

// Leaves out kNew transfers: if they counted, two waiting messages to one peer would fill both
// places and neither would start.
std::size_t MessageSplitter::sendingTo(std::uint64_t guid) const
{
    return static_cast<std::size_t>(std::count_if(m_transfers.begin(), m_transfers.end(), [&](const Transfer& t) {
        return t.state == kSending && t.message->target().guid == guid;
    }));
}

void MessageSplitter::refuse(const net::Packet& packet, const char* function, const char* reason)
{
    Core::raiseReport(kReportChannel, kSourceFile, __LINE__, function,
                      "refused %s of %u bytes from %" PRIu64 " (%s); disconnecting it.\n", reason, packet.length,
                      packet.guid.g, packet.systemAddress.ToString(true).c_str());
    net::RakPeerInterface* peer = GetRakPeerInterface();
    if (peer == nullptr) {
        return;
    }
    // Read before the close, which changes it. For a peer already being closed it is false, and no
    // second lost event is posted.
    const bool connected = peer->GetConnectionState(packet.guid) == net::IS_CONNECTED;
    peer->CloseConnection(packet.guid, true, 0, net::LOW_PRIORITY);
    // A connection closed here brings no notice from the wire: the owner hears of it as lost.
    if (connected && m_system != nullptr) {
        auto lost = Core::makeRef<GuidMessage>(NetMessage::kConnectionLost, packet.guid.g);
        m_system->postMessage(*lost);
    }
}

} // namespace Network
