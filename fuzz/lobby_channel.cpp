// The sealed lobby connection reads packets from outside on both sides: the service takes a
// client's key exchange and sealed requests, the client the service's key exchange and sealed
// answers. The input is a series of packets: a selector byte (bit 0: to the client, else to the
// service), a length (2 bytes, little-endian) and the packet's bytes. Whatever comes, nothing is
// read past a packet and nothing opens that was not sealed with the connection's keys.
#include "platform/net/lobby/LobbyChannel.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace {

void check(bool condition)
{
    if (!condition) {
        __builtin_trap();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const net::lobby2::KeyPair service = net::lobby2::KeyPair::generate();
    net::lobby2::SecureChannel atService;
    net::lobby2::SecureChannel atClient;
    atClient.startClient(service.publicKey);

    std::size_t at = 0;
    while (at + 3 <= size) {
        const std::uint8_t selector = data[at];
        const std::size_t length = static_cast<std::size_t>(data[at + 1] | (data[at + 2] << 8));
        at += 3;
        if (length > size - at) {
            break;
        }
        const std::vector<unsigned char> packet(data + at, data + at + length);
        at += length;
        net::lobby2::SecureChannel& to = (selector & 1) != 0 ? atClient : atService;
        if (!to.ready()) {
            if ((selector & 1) != 0) {
                // A service that answers without the secret key reaches keys, but they open nothing.
                atClient.finishClient(packet.data(), packet.size());
            } else {
                atService.acceptClient(service, packet.data(), packet.size());
            }
            continue;
        }
        // Forging a tag is out of reach: no packet from the input opens.
        check(!to.open(packet.data(), packet.size()).has_value());
    }
    return 0;
}
