#pragma once
#include <cstdint>

namespace net {

// The 64-bit identity a peer draws at random when it is made; it names the peer to every other.
struct RakNetGUID {
    std::uint64_t g = 0xFFFFFFFFFFFFFFFFull;

    constexpr RakNetGUID() = default;
    constexpr explicit RakNetGUID(std::uint64_t value) : g(value) {}

    friend constexpr bool operator==(const RakNetGUID&, const RakNetGUID&) = default;
};

inline constexpr RakNetGUID UNASSIGNED_RAKNET_GUID{};

} // namespace net
