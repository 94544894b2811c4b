#pragma once
#include "platform/net/PluginInterface2.h"

#include <cstddef>
#include <cstdint>
#include <mutex>
#include <vector>

namespace Integration {

class Lobby2Callbacks;
class Lobby2Message;
class Lobby2MessageFactory;

// The lobby client, a plug-in of the lobby's network peer: sends lobby messages to the lobby
// service and hands each answer to the result object registered under the answer's callback
// number (and to the callback target). Answers are read checked and taken only from the service.
class Lobby2Client : public net::PluginInterface2 {
public:
    void SetMessageFactory(Lobby2MessageFactory* factory) { m_factory = factory; }
    Lobby2MessageFactory* GetMessageFactory() const { return m_factory; }
    // The lobby service's GUID, once it accepted the connection.
    void SetServerAddress(std::uint64_t serverGuid) { m_server = serverGuid; }
    std::uint64_t GetServerAddress() const { return m_server; }
    // The object told of every answer besides its result object.
    void SetCallbackInterface(Lobby2Callbacks* callbacks);
    void AddCallbackInterface(Lobby2Callbacks* callbacks);
    void RemoveCallbackInterface(Lobby2Callbacks* callbacks);
    // Sends the request. Without a connection to the service it is answered at once with the
    // code for a missing connection.
    void SendMsg(Lobby2Message* message);

    net::PluginReceiveResult OnReceive(net::Packet* packet) override;
    // One answer packet from the system with the GUID; false when it was refused.
    bool receiveAnswer(const unsigned char* bytes, std::size_t length, std::uint64_t sender);

private:
    void notify(Lobby2Message& message);

    Lobby2MessageFactory* m_factory = nullptr;
    std::uint64_t m_server = 0;
    std::mutex m_targetLock;
    Lobby2Callbacks* m_target = nullptr;
    std::vector<Lobby2Callbacks*> m_callbacks;
};

} // namespace Integration
