#pragma once
#include "core/Messaging/MessageQueue.h"
#include "core/RefPtr.h"
#include "services/integration/ConsoleUtility.h"
#include "platform/net/lobby/LobbyChannel.h"
#include "services/integration/Matchmaking/Lobby2Message.h"

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace Network {
class System;
} // namespace Network

namespace Integration {

class ClientApp;
class Lobby2Client;
class ProcessMgr_Win32;
class Voice_Win32;

// The console utility over the lobby service, created by the platform for the client's lobby
// object: the lobby's own network system, its lobby client and the process manager. It is the
// lobby client's callback target.
class ConsoleUtility_Win32 : public ConsoleUtility, public Lobby2Callbacks {
public:
    // Events the lobby's system carries besides those of the wire: signed in and signed out.
    static constexpr std::uint8_t kEventSignedIn = 28;
    static constexpr std::uint8_t kEventSignedOut = 29;

    // What init answers.
    static constexpr int kConnected = 0;
    static constexpr int kFailed = 1;
    static constexpr int kConnecting = 2;
    static constexpr int kNotConnected = 3;

    // lobbyState while signed in.
    static constexpr std::int32_t kSignedIn = 2;

    struct ServerSettings {
        std::uint16_t* localPort = nullptr; // in: first port to try; out: the port used
        std::uint16_t serverPort = 0;
        std::string serverHost; // empty: the lobby cannot be reached
        std::uint32_t timeoutMs = 5000;
        // The service's long-term public key; none: nothing is sent to it.
        std::optional<net::lobby2::PublicKey> serverKey;
    };

    explicit ConsoleUtility_Win32(ClientApp* client);
    ~ConsoleUtility_Win32() override;

    // Starts the lobby's system and connects it to the lobby server; answers kConnected,
    // kConnecting, kNotConnected or kFailed. The first success attaches the lobby client and
    // makes the process manager.
    int init(const ServerSettings& settings);
    void update() override;
    // The voice chat of the lobby connection, made on the first request.
    Voice_Win32* getVoice();
    std::int32_t getLobbyState() const { return m_lobbyState; }

    // None until init has first succeeded.
    ProcessMgr_Win32* getProcessMgr() const { return m_processMgr.get(); }
    Network::System* getSystem() const { return m_system.get(); }
    Lobby2Client* getLobby2Client() const { return m_lobby2Client.get(); }

private:
    void onConnectionAccepted(const Core::Message& message);
    void onConnectionLost(const Core::Message& message);
    void onDisconnected(const Core::Message& message);
    void onSignedIn(const Core::Message& message);
    void onSignedOut(const Core::Message& message);

    ClientApp* m_client;
    std::unique_ptr<ProcessMgr_Win32> m_processMgr;
    Core::RefPtr<Voice_Win32> m_voice;
    Core::RefPtr<Network::System> m_system;
    ServerSettings m_settings;
    std::unique_ptr<Lobby2Client> m_lobby2Client;
    std::unique_ptr<Lobby2MessageFactory> m_factory;
    std::uint64_t m_serverGuid = 0;
    std::mutex m_lock;
    std::vector<Core::MessageQueue::ConnectionRef> m_connections;
    std::int32_t m_lobbyState = 0;
};

} // namespace Integration
