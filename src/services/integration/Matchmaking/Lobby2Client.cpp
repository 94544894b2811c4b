/*
 * Carries lobby requests and answers over a sealed channel to one server. SendMsg encodes a
 * message and either seals and sends it, queues it until the keys are exchanged, or answers it at
 * once as not connected. OnReceive picks out lobby packets, finishes the key exchange and flushes
 * the queue, or opens an answer for receiveAnswer, which rebuilds a typed message and passes it to
 * notify. m_server and m_channel decide which path is open: SetServerAddress sets both, and refuse
 * drops the channel.
 */
#include "services/integration/Matchmaking/Lobby2Client.h"

#include "core/Report.h"
#include "network/ReportChannel.h"
#include "platform/net/MessageIdentifiers.h"
#include "platform/net/RakPeerInterface.h"
#include "services/integration/Matchmaking/Lobby2Message.h"

#include <algorithm>
#include <utility>

namespace Integration {

Lobby2Client::Lobby2Client() = default;

Lobby2Client::~Lobby2Client() = default;

void Lobby2Client::SetServerAddress(std::uint64_t serverGuid)
{
    m_server = serverGuid;
    // Keys and queued requests belong to one connection, so both are discarded before anything
    // else, also when the address is 0 or no key is set.
    m_channel.reset();
    m_waiting.clear();
    if (m_server == 0 || !m_serverKey || rakPeerInterface == nullptr) {
        return;
    }
    m_channel = std::make_unique<net::lobby2::SecureChannel>();
    // The first message of the exchange goes out unsealed, since no keys exist yet. It uses the
    // same reliable, ordered channel 0 as the sealed messages, so it arrives before them.
    const std::vector<unsigned char> hello = m_channel->startClient(*m_serverKey);
    rakPeerInterface->Send(reinterpret_cast<const char*>(hello.data()), static_cast<int>(hello.size()),
                           net::HIGH_PRIORITY, net::RELIABLE_ORDERED, 0, net::RakNetGUID(m_server), false);
}

// Needs a channel whose keys are exchanged; callers check that first. Sealed messages have to
// arrive in the order they were sealed, hence the ordered delivery.
void Lobby2Client::sendSealed(const std::vector<unsigned char>& bytes)
{
    const std::vector<unsigned char> sealed = m_channel->seal(bytes.data(), bytes.size());
    rakPeerInterface->Send(reinterpret_cast<const char*>(sealed.data()), static_cast<int>(sealed.size()),
                           net::HIGH_PRIORITY, net::RELIABLE_ORDERED, 0, net::RakNetGUID(m_server), false);
}

void Lobby2Client::refuse(const char* what, std::size_t length)
{
    Core::raiseReport(Network::kReportChannel, __FILE__, __LINE__, "Integration::Lobby2Client::OnReceive",
                      "lobby %s of %zu bytes refused: connection closed.", what, length);
    if (rakPeerInterface != nullptr && m_server != 0) {
        rakPeerInterface->CloseConnection(net::RakNetGUID(m_server), true, 0, net::LOW_PRIORITY);
    }
    // m_server stays set, but without a channel SendMsg answers as not connected, and further
    // lobby packets from the server are refused again until SetServerAddress makes a new channel.
    m_channel.reset();
    m_waiting.clear();
}

void Lobby2Client::SetCallbackInterface(Lobby2Callbacks* callbacks)
{
    // notify holds this lock while it calls the target. Once this returns, the former target is no
    // longer being called; a target must not call this method from its own callback, as the mutex
    // is not recursive.
    const std::lock_guard lock(m_targetLock);
    m_target = callbacks;
}

void Lobby2Client::AddCallbackInterface(Lobby2Callbacks* callbacks)
{
    // Null and repeated registrations are ignored, so an object is told once per message and a
    // single removal is enough.
    if (callbacks != nullptr && std::find(m_callbacks.begin(), m_callbacks.end(), callbacks) == m_callbacks.end()) {
        m_callbacks.push_back(callbacks);
    }
}

void Lobby2Client::RemoveCallbackInterface(Lobby2Callbacks* callbacks) { std::erase(m_callbacks, callbacks); }

void Lobby2Client::SendMsg(Lobby2Message* message)
{
    if (message == nullptr) {
        return;
    }
    net::lobby2::Record record;
    record.messageId = message->messageId();
    record.callbackId = message->callbackId;
    message->writeRequest(record);
    // Encoded right away, so this class keeps no pointer to the message after SendMsg returns,
    // even when the request has to wait. The false marks a request; receiveAnswer decodes with
    // true.
    std::vector<unsigned char> bytes = net::lobby2::encode(record, false);
    // Nothing travels in clear: without the keys of the connection (or their exchange under way)
    // the request is answered at once.
    if (m_server != 0 && rakPeerInterface != nullptr && m_channel) {
        if (m_channel->ready()) {
            sendSealed(bytes);
            return;
        }
        // Requests wait as long as there is room: with 32 queued, the 33rd falls through and is
        // answered as not connected.
        if (m_waiting.size() < kMaxWaiting) {
            m_waiting.push_back(std::move(bytes));
            return;
        }
    }
    message->resultCode = net::lobby2::L2RC_Client_Login_NET_NOT_CONNECTED;
    // The callbacks run inside SendMsg here, so a caller must be ready for its result before the
    // call returns.
    notify(*message);
}

net::PluginReceiveResult Lobby2Client::OnReceive(net::Packet* packet)
{
    // The kind is the first byte, so an empty packet is passed on before that byte is read.
    // Packets of other kinds are left to the rest of the network system.
    if (packet->length == 0) {
        return net::RR_CONTINUE_PROCESSING;
    }
    const unsigned char kind = packet->data[0];
    if (kind != net::ID_LOBBY2_SEND_MESSAGE && kind != net::ID_LOBBY2_KEY_EXCHANGE && kind != net::ID_LOBBY2_SEALED) {
        return net::RR_CONTINUE_PROCESSING;
    }
    // Lobby packets made locally or sent by another system are swallowed without closing the
    // connection to the server.
    if (packet->wasGeneratedLocally || packet->guid.g != m_server || m_server == 0) {
        return net::RR_STOP_PROCESSING_AND_DEALLOCATE;
    }
    if (kind == net::ID_LOBBY2_SEND_MESSAGE || !m_channel) {
        refuse("message in clear", packet->length);
        return net::RR_STOP_PROCESSING_AND_DEALLOCATE;
    }
    if (kind == net::ID_LOBBY2_KEY_EXCHANGE) {
        if (!m_channel->finishClient(packet->data, packet->length)) {
            refuse("key exchange", packet->length);
            return net::RR_STOP_PROCESSING_AND_DEALLOCATE;
        }
        // The queue is emptied before sending, and the requests leave in the order they were made.
        const std::vector<std::vector<unsigned char>> waiting = std::exchange(m_waiting, {});
        for (const std::vector<unsigned char>& bytes : waiting) {
            sendSealed(bytes);
        }
        return net::RR_STOP_PROCESSING_AND_DEALLOCATE;
    }
    const std::optional<std::vector<unsigned char>> answer = m_channel->open(packet->data, packet->length);
    if (!answer) {
        // Not sealed by the service holding the key, or not the next answer.
        refuse("answer that does not open", packet->length);
        return net::RR_STOP_PROCESSING_AND_DEALLOCATE;
    }
    receiveAnswer(answer->data(), answer->size(), packet->guid.g);
    return net::RR_STOP_PROCESSING_AND_DEALLOCATE;
}

// Checks the sender again, because this method is public and can be called without OnReceive. An
// answer that does not decode is reported and dropped; an id the factory does not know is dropped
// without a report.
bool Lobby2Client::receiveAnswer(const unsigned char* bytes, std::size_t length, std::uint64_t sender)
{
    if (sender != m_server || m_server == 0) {
        return false;
    }
    const std::optional<net::lobby2::Record> record = net::lobby2::decode(bytes, length, true);
    if (!record || m_factory == nullptr) {
        Core::raiseReport(Network::kReportChannel, __FILE__, __LINE__, "Integration::Lobby2Client::receiveAnswer",
                          "lobby answer of %zu bytes dropped.", length);
        return false;
    }
    std::unique_ptr<Lobby2Message> message = m_factory->Alloc(record->messageId);
    if (!message) {
        return false;
    }
    // The callback number comes back from the request and is what notify matches to the waiting
    // result object.
    message->callbackId = record->callbackId;
    message->resultCode = record->resultCode;
    message->readAnswer(*record);
    notify(*message);
    return true;
}

void Lobby2Client::notify(Lobby2Message& message)
{
    // A result object may go away while it is told; the list is walked as it was.
    const std::vector<Lobby2Callbacks*> callbacks = m_callbacks;
    for (Lobby2Callbacks* callback : callbacks) {
        if (callback->callbackId == message.callbackId &&
            std::find(m_callbacks.begin(), m_callbacks.end(), callback) != m_callbacks.end()) {
            message.callCallback(*callback);
        }
    }
    // The target comes after the result objects and hears every message, whatever its callback
    // number.
    const std::lock_guard lock(m_targetLock);
    if (m_target != nullptr) {
        message.callCallback(*m_target);
    }
}

} // namespace Integration
