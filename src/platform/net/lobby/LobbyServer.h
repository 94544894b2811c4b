#pragma once
#include "platform/net/NatPunchthroughServer.h"
#include "platform/net/NatTypeDetectionServer.h"
#include "platform/net/RakNetGUID.h"
#include "platform/net/lobby/Lobby2Server.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

namespace net {

class RakPeerInterface;

// The lobby and punch-through service: one peer that accepts the players' games and lobby
// clients, answers their lobby requests (Lobby2Server), facilitates punch-through between two of
// them and answers NAT type detection.
// Updated by its owner like any peer (the program merchant-lobby, or a test on its own thread).
// A system that asks for its GUID (one byte 127) gets it back as seen here (128 and the GUID,
// 64-bit little-endian), as a game host answers.
class LobbyServer {
public:
    static constexpr std::uint16_t kDefaultPort = 61115;
    static constexpr unsigned char kGuidRequest = 127;
    static constexpr unsigned char kGuidAnswer = 128;

    struct Settings {
        std::uint16_t port = kDefaultPort; // 0: any free port (tests)
        std::string bindAddress;           // empty: every local address
        unsigned int maxConnections = 1024;
        std::uint32_t timeoutMs = 10000;
        std::uint32_t punchTargetAnswerMs = 2000;
        // The service's long-term key pair, whose public key the lobby clients hold; none: a new
        // pair for this start (tests).
        std::optional<lobby2::KeyPair> keys;
    };

    LobbyServer();
    ~LobbyServer();
    LobbyServer(const LobbyServer&) = delete;
    LobbyServer& operator=(const LobbyServer&) = delete;

    // False when the port cannot be had; start again only after shutdown.
    bool start(const Settings& settings);
    // One pass: takes every waiting packet, which the service plug-ins answer.
    void update();
    void shutdown();

    bool isRunning() const;
    // The port it listens on (the one given, or the one the system chose for 0).
    std::uint16_t port() const;
    RakNetGUID guid() const;
    // The public key the lobby clients must hold; only while started.
    lobby2::PublicKey publicKey() const;
    // The lobby's accounts, sign-ins and matches.
    Lobby2Server& lobby() { return m_lobby; }

private:
    std::unique_ptr<NatPunchthroughServer> m_punchthrough;
    NatTypeDetectionServer m_typeDetection;
    Lobby2Server m_lobby;
    std::unique_ptr<RakPeerInterface> m_peer; // last: it goes first and detaches the plug-ins
};

} // namespace net
