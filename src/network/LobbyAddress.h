#pragma once
#include "platform/net/lobby/LobbyChannel.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace Network {

// Where the lobby and punch-through service is reached: "/ini/lobby.ini", section "Lobby", keys
// "Host" and "Port". Without the file or the host the host is empty, and nothing connects. The key
// "PublicKey" holds the service's public key (64 hexadecimal digits, as merchant-lobby prints
// it); without it, or with anything else there, the lobby's sign-in and matches cannot be used.
struct LobbyAddress {
    static constexpr const char* kPath = "/ini/lobby.ini";
    static constexpr std::uint16_t kDefaultPort = 61115;

    std::string host;
    std::uint16_t port = kDefaultPort;
    std::optional<net::lobby2::PublicKey> serverKey;

    // From the file tree's "/ini/lobby.ini".
    static LobbyAddress read();
    // From the text of such a file; a port that is not a number from 1 to 65535 gives the default.
    static LobbyAddress parse(std::string_view text);
};

} // namespace Network
