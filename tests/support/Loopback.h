#pragma once
// Helpers of the tests that talk over the loopback address: waiting for a state while the
// parties are updated, and ports a test may take.
#include "platform/os/Socket.h"

#include <chrono>
#include <cstdint>
#include <optional>
#include <thread>
#include <vector>

namespace TestSupport {

// Runs the step until the condition holds, at most `rounds` times with a millisecond's pause in
// between (the pause only spares the processor; the bound is what gives up). True when it held.
template <class Condition, class Step>
bool pollUntil(Condition condition, Step step, int rounds = 20000)
{
    for (int i = 0; i < rounds; ++i) {
        step();
        if (condition()) {
            return true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return condition();
}

// A UDP socket that holds a port of every local address, answering nothing.
inline std::optional<os::UdpSocket> holdPort(std::uint16_t port)
{
    std::optional<os::UdpSocket> socket = os::UdpSocket::open();
    if (!socket || !socket->bind(os::SocketAddress{0, port})) {
        return std::nullopt;
    }
    return socket;
}

// The local port a held socket got (0 when none).
inline std::uint16_t portOf(const os::UdpSocket& socket)
{
    const std::optional<os::SocketAddress> local = socket.localAddress();
    return local ? local->port : 0;
}

// The first port of a run of `count` ports that were all free a moment ago (0 when none found).
inline std::uint16_t freePortRun(int count)
{
    for (std::uint32_t base = 42000; base + static_cast<std::uint32_t>(count) < 60000; base += 97) {
        std::vector<os::UdpSocket> held;
        for (int i = 0; i < count; ++i) {
            std::optional<os::UdpSocket> socket = holdPort(static_cast<std::uint16_t>(base + static_cast<std::uint32_t>(i)));
            if (!socket) {
                break;
            }
            held.push_back(std::move(*socket));
        }
        if (static_cast<int>(held.size()) == count) {
            return static_cast<std::uint16_t>(base);
        }
    }
    return 0;
}

} // namespace TestSupport
