#pragma once
#include "platform/net/PluginInterface2.h"
#include "platform/net/lobby/LobbyChannel.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

namespace Integration {

class Lobby2Callbacks;
class Lobby2Message;
class Lobby2MessageFactory;

// The lobby client, a plug-in of the lobby's network peer: sends lobby messages to the lobby
// service and hands each answer to the result object registered under the answer's callback
// number (and to the callback target). Answers are read checked and taken only from the service.
//
// The connection is sealed (net/lobby/LobbyChannel.h) with the service's public key: once the
// service accepted the connection the keys are exchanged, and requests sent before that wait for
// it. Without the service's key nothing is sent; a message in clear or that does not open is
// refused, and with it the connection.
class Lobby2Client : public net::PluginInterface2 {
public:
    Lobby2Client();
    ~Lobby2Client() override;

    void SetMessageFactory(Lobby2MessageFactory* factory) { m_factory = factory; }
    Lobby2MessageFactory* GetMessageFactory() const { return m_factory; }
    // The lobby service's long-term public key; none: the lobby cannot be used.
    void SetServerKey(const std::optional<net::lobby2::PublicKey>& key) { m_serverKey = key; }
    // The lobby service's GUID, once it accepted the connection (0 when it went): starts the key
    // exchange.
    void SetServerAddress(std::uint64_t serverGuid);
    std::uint64_t GetServerAddress() const { return m_server; }
    // The object told of every answer besides its result object.
    void SetCallbackInterface(Lobby2Callbacks* callbacks);
    void AddCallbackInterface(Lobby2Callbacks* callbacks);
    void RemoveCallbackInterface(Lobby2Callbacks* callbacks);
    // Sends the request. Without a connection to the service it is answered at once with the
    // code for a missing connection.
    void SendMsg(Lobby2Message* message);

    net::PluginReceiveResult OnReceive(net::Packet* packet) override;
    // One answer, opened already, from the system with the GUID; false when it was refused.
    bool receiveAnswer(const unsigned char* bytes, std::size_t length, std::uint64_t sender);
    // Whether the keys of the connection are exchanged.
    bool isSealed() const { return m_channel && m_channel->ready(); }

private:
    // The most requests waiting for the key exchange.
    static constexpr std::size_t kMaxWaiting = 32;

    void notify(Lobby2Message& message);
    void sendSealed(const std::vector<unsigned char>& bytes);
    void refuse(const char* what, std::size_t length);

    Lobby2MessageFactory* m_factory = nullptr;
    std::uint64_t m_server = 0;
    std::optional<net::lobby2::PublicKey> m_serverKey;
    std::unique_ptr<net::lobby2::SecureChannel> m_channel;
    std::vector<std::vector<unsigned char>> m_waiting; // requests before the keys, in order
    std::mutex m_targetLock;
    Lobby2Callbacks* m_target = nullptr;
    std::vector<Lobby2Callbacks*> m_callbacks;
};

} // namespace Integration
