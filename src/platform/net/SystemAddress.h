#pragma once
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

namespace net {

// An IPv4 endpoint of the peer: the address in host order (127.0.0.1 is 0x7F000001) and the port.
struct SystemAddress {
    std::uint32_t ipv4 = 0xFFFFFFFFu;
    std::uint16_t port = 0xFFFF;

    constexpr SystemAddress() = default;
    constexpr SystemAddress(std::uint32_t address, std::uint16_t portNumber) : ipv4(address), port(portNumber) {}

    // Resolves the host text (a dotted address is read as it is, a name goes to the host
    // resolver); false, leaving the address as it was, when it cannot be resolved.
    bool FromStringExplicitPort(const char* host, std::uint16_t portNumber);
    // "127.0.0.1", or "127.0.0.1:2300" with the port.
    std::string ToString(bool writePort) const;
    std::uint16_t GetPort() const { return port; }

    friend constexpr bool operator==(const SystemAddress&, const SystemAddress&) = default;
};

// Looks a host name up: its IPv4 address in host order, none when it has none. The process's
// resolver is the system's (which may ask the network's name service); a test puts its own in
// its place.
using HostResolver = std::function<std::optional<std::uint32_t>(const char* host)>;
// Puts `resolver` in place of the current one (none: the system's) and returns the one it replaced.
HostResolver replaceHostResolver(HostResolver resolver);

// The address of no system.
inline constexpr SystemAddress UNASSIGNED_SYSTEM_ADDRESS{};

} // namespace net
