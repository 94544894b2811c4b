// Datagrams come from any peer of a network system: each is read by the system's packet loop,
// the message splitter (fragments, acknowledgements) and the NAT managers. The input is a series
// of records: sender (1 byte: one of three connected peers, or one that is not connected),
// length (2 bytes, little-endian) and the packet's bytes; the system is updated after every
// fourth record. A split message to the first peer is in flight, so acknowledgements meet a
// transfer; what the system receives is taken and checked.
#include "core/RefPtr.h"
#include "network/Message.h"
#include "network/System.h"
#include "platform/net/RakPeerInterface.h"
#include "support/ScriptedPeer.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <vector>

namespace {

void check(bool condition)
{
    if (!condition) {
        __builtin_trap();
    }
}

constexpr std::uint64_t kPeers[] = {0xA1, 0xB2, 0xC3, 0xD4}; // the last is not connected

void takeReceived(Network::System& system)
{
    while (Core::RefPtr<Network::Message> message = system.popReceivedMessage()) {
        check(message->size() >= 1 && message->size() <= message->capacity());
        check(message->size() <= static_cast<std::int32_t>(Network::System::kDefaultSplitLimit) + 65536 * 2);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const bool s_setUp = [] {
        net::RakPeerInterface::replaceFactory(&TestSupport::ScriptedPeer::create);
        // The punch-through manager prints its results.
        check(std::freopen("/dev/null", "w", stdout) != nullptr);
        return true;
    }();
    (void)s_setUp;

    auto system = Core::makeRef<Network::System>();
    std::uint16_t port = 2300;
    Network::System::Settings settings;
    settings.port = &port;
    settings.natPunchthrough = true;
    settings.natTypeDetection = true;
    check(system->start(settings));
    TestSupport::ScriptedPeer& peer = *TestSupport::ScriptedPeer::last();
    for (int i = 0; i < 3; ++i) {
        peer.addRemote(kPeers[i], static_cast<std::uint16_t>(3000 + i));
    }
    system->setPunchthroughServer("127.0.0.1", 3001);

    auto split = Core::makeRef<Network::Message>(150, 300);
    const std::vector<std::uint8_t> bytes(299, 0x5A);
    split->append(bytes.data(), 299, false);
    split->setChunkSize(64);
    split->target().guid = kPeers[0];
    system->sendMessage(split.get(), true);
    system->update();

    std::size_t at = 0;
    int records = 0;
    while (at + 3 <= size) {
        const std::uint64_t sender = kPeers[data[at] % 4];
        const std::size_t length = static_cast<std::size_t>(data[at + 1] | (data[at + 2] << 8));
        at += 3;
        const std::size_t available = size - at < length ? size - at : length;
        peer.deliver(std::vector<std::uint8_t>(data + at, data + at + available), net::RakNetGUID(sender));
        at += available;
        if (++records % 4 == 0) {
            system->update();
            takeReceived(*system);
        }
    }
    system->update();
    takeReceived(*system);
    system->shutdown(0);
    return 0;
}
