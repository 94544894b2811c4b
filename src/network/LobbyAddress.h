#pragma once
#include <cstdint>
#include <string>
#include <string_view>

namespace Network {

// Where the lobby and punch-through service is reached: "/ini/lobby.ini", section "Lobby", keys
// "Host" and "Port". Without the file or the host the host is empty, and nothing connects.
struct LobbyAddress {
    static constexpr const char* kPath = "/ini/lobby.ini";
    static constexpr std::uint16_t kDefaultPort = 61115;

    std::string host;
    std::uint16_t port = kDefaultPort;

    // From the file tree's "/ini/lobby.ini".
    static LobbyAddress read();
    // From the text of such a file; a port that is not a number from 1 to 65535 gives the default.
    static LobbyAddress parse(std::string_view text);
};

} // namespace Network
