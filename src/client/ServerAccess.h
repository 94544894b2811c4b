#pragma once
#include "core/WideString.h"

#include <cstdint>

namespace Shared {
class ClientInfo;
} // namespace Shared

namespace Client {

// What the client and its screens reach of the game: starting, stopping and joining games, the
// server list and lobby, voice chat, and the game's state that the client waits on while a game
// starts. The game implements it; tests give a stand-in.
class ServerAccess {
public:
    // The game's state word.
    static constexpr std::int32_t kStateIdle = 1;
    static constexpr std::int32_t kStateLocal = 2;
    static constexpr std::int32_t kStateHosting = 4;
    static constexpr std::int32_t kStateJoined = 8;
    static constexpr std::int32_t kStateStopLocal = 16;
    static constexpr std::int32_t kStateStopHosted = 32;
    static constexpr std::int32_t kStateStopJoined = 64;

    // Server types.
    static constexpr std::int32_t kServerNone = 0; // none, or a joined game
    static constexpr std::int32_t kServerLocal = 1;
    static constexpr std::int32_t kServerLanHost = 2;
    static constexpr std::int32_t kServerInternetHost = 3;

    ServerAccess() = default;
    ServerAccess(const ServerAccess&) = delete;
    ServerAccess& operator=(const ServerAccess&) = delete;
    virtual ~ServerAccess() = default;

    // Only while idle: runs a local game (type 1) or hosts one (2 LAN, 3 Internet).
    virtual void startServer(std::int32_t type, Shared::ClientInfo& info) = 0;
    // Only while idle: opens the connection for joining a game.
    virtual void joinServer() = 0;
    // Asks a running game to stop; the server thread makes the game idle.
    virtual void stopServer() = 0;
    virtual std::int32_t getServerType() = 0;
    virtual void startLanSearch() = 0;
    virtual bool canSearch() = 0;
    virtual void requestJoin(std::uint32_t serverId, Shared::ClientInfo& info) = 0;
    virtual void acceptJoin(bool accept, Shared::ClientInfo& info) = 0;
    virtual void requestServerInfo(std::uint32_t serverId) = 0;
    virtual void registerLobbyGame() = 0;
    virtual void deregisterLobbyGame() = 0;
    virtual void searchLobbyGames(const Core::WideString& text) = 0;
    // 0 without a game connection.
    virtual std::uint64_t getOwnGuid() = 0;
    virtual std::uint64_t getHostGuid() = 0;
    virtual std::int32_t connectVoicePeer() = 0;
    virtual void disconnectVoicePeer() = 0;
    // Turns a game peer's GUID into the GUID of its voice-chat peer.
    virtual bool getVoiceGuid(std::uint64_t& guid) = 0;
    virtual bool isLobbyReady() = 0;
    virtual std::uint32_t getNetworkVersion() = 0;
    // True while the world of a joined game arrives, with the share received so far.
    virtual bool getLoadProgress(std::uint8_t& percent) = 0;

    // The game's state word (kState…).
    virtual std::int32_t getState() = 0;
    // True once the client's world has arrived from the server.
    virtual bool isWorldSynchronised() = 0;
    // True once the client knows the record of its own player.
    virtual bool isLocalPlayerKnown() = 0;
};

} // namespace Client
