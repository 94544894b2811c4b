#include "services/integration/Matchmaking/Lobby2Client.h"

#include "core/Report.h"
#include "network/ReportChannel.h"
#include "platform/net/MessageIdentifiers.h"
#include "platform/net/RakPeerInterface.h"
#include "services/integration/Matchmaking/Lobby2Message.h"

#include <algorithm>

namespace Integration {

void Lobby2Client::SetCallbackInterface(Lobby2Callbacks* callbacks)
{
    const std::lock_guard lock(m_targetLock);
    m_target = callbacks;
}

void Lobby2Client::AddCallbackInterface(Lobby2Callbacks* callbacks)
{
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
    const std::vector<unsigned char> bytes = net::lobby2::encode(record, false);
    if (m_server != 0 && rakPeerInterface != nullptr &&
        rakPeerInterface->Send(reinterpret_cast<const char*>(bytes.data()), static_cast<int>(bytes.size()),
                               net::HIGH_PRIORITY, net::RELIABLE_ORDERED, 0, net::RakNetGUID(m_server),
                               false) != 0) {
        return;
    }
    message->resultCode = net::lobby2::L2RC_Client_Login_NET_NOT_CONNECTED;
    notify(*message);
}

net::PluginReceiveResult Lobby2Client::OnReceive(net::Packet* packet)
{
    if (packet->length == 0 || packet->data[0] != net::ID_LOBBY2_SEND_MESSAGE) {
        return net::RR_CONTINUE_PROCESSING;
    }
    if (!packet->wasGeneratedLocally) {
        receiveAnswer(packet->data, packet->length, packet->guid.g);
    }
    return net::RR_STOP_PROCESSING_AND_DEALLOCATE;
}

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
    const std::lock_guard lock(m_targetLock);
    if (m_target != nullptr) {
        message.callCallback(*m_target);
    }
}

} // namespace Integration
