// A 4 MiB message between two network systems on the loopback address, through the message
// splitter in chunks of 65,536 bytes (stop and wait: one fragment, its acknowledgement, the next),
// beside the same bytes sent as one reliable ENet packet, in the same run. Both systems are
// updated in turn on one thread until the receiver has the whole message; no bandwidth limit.
// The receiver admits the sender, as a host admits a joined peer: a peer that connected may
// otherwise announce no more than the stranger limit.
// Counters: "split_s" and "single_s" (seconds per message) and "ratio" (split / single).
#include "core/RefPtr.h"
#include "network/Message.h"
#include "network/System.h"
#include "platform/net/RakPeerInterface.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

// How long a transfer may go without progress (the send, a fragment taken) before the run ends.
constexpr std::chrono::seconds kStallLimit{30};

struct Pair {
    Core::RefPtr<Network::System> sender = Core::makeRef<Network::System>();
    Core::RefPtr<Network::System> receiver = Core::makeRef<Network::System>();
    std::uint16_t senderPort = 0;
    std::uint16_t receiverPort = 0;
    std::uint64_t receiverGuid = 0;

    Pair()
    {
        Network::System::Settings settings;
        settings.limitBandwidth = false;
        settings.port = &receiverPort;
        if (!receiver->start(settings) || !receiver->acceptConnections()) {
            throw std::runtime_error("receiver did not start");
        }
        settings.port = &senderPort;
        if (!sender->start(settings) || !sender->connectToServer("127.0.0.1", receiverPort)) {
            throw std::runtime_error("sender did not start");
        }
        for (int i = 0; i < 100000 && (sender->peer()->NumberOfConnections() == 0 ||
                                        receiver->peer()->NumberOfConnections() == 0);
             ++i) {
            sender->update();
            receiver->update();
        }
        if (sender->peer()->NumberOfConnections() == 0 || receiver->peer()->NumberOfConnections() == 0) {
            throw std::runtime_error("the systems did not connect");
        }
        receiverGuid = sender->peer()->GetGUIDFromIndex(0).g;
        receiver->admitPeer(receiver->peer()->GetGUIDFromIndex(0).g);
    }
    ~Pair()
    {
        sender->shutdown(0);
        receiver->shutdown(0);
    }

    // Seconds from the send to the whole message at the receiver; nothing, with the reason in
    // failure, when the connection is lost or the transfer stalls.
    std::optional<double> transfer(const std::vector<std::uint8_t>& bytes, std::uint32_t chunkSize,
                                   std::string& failure)
    {
        auto message = Core::makeRef<Network::Message>(170, static_cast<std::int32_t>(bytes.size()));
        message->append(bytes.data(), static_cast<std::int32_t>(bytes.size()), false);
        message->setChunkSize(chunkSize);
        message->setReliability(3); // reliable ordered
        message->target().guid = receiverGuid;
        const Clock::time_point start = Clock::now();
        sender->sendMessage(message.get(), false);
        Clock::time_point progress = start;
        for (;;) {
            sender->update();
            receiver->update();
            while (Core::RefPtr<Network::Message> received = receiver->popReceivedMessage()) {
                if (received->identifier() == 170) {
                    return std::chrono::duration<double>(Clock::now() - start).count();
                }
                if (received->identifier() == Network::Message::kSplitProgress) {
                    progress = Clock::now();
                }
            }
            if (sender->peer()->NumberOfConnections() == 0 || receiver->peer()->NumberOfConnections() == 0) {
                failure = "the connection was lost during the transfer";
                return std::nullopt;
            }
            if (Clock::now() - progress > kStallLimit) {
                failure = "no progress for " + std::to_string(kStallLimit.count()) + " s";
                return std::nullopt;
            }
        }
    }
};

void BM_FourMegabytesThroughTheSplitter(benchmark::State& state)
{
    Pair pair;
    const std::vector<std::uint8_t> bytes(4u << 20, 0x5A);
    double split = 0;
    double single = 0;
    std::string failure;
    for (auto _ : state) {
        const std::optional<double> one = pair.transfer(bytes, 0, failure);
        const std::optional<double> chunks = one ? pair.transfer(bytes, 65536, failure) : std::nullopt;
        if (!chunks) {
            failure = (one ? "split message: " : "single packet: ") + failure;
            state.SkipWithError(failure.c_str());
            break;
        }
        single += *one;
        split += *chunks;
    }
    if (!failure.empty()) {
        return;
    }
    const auto n = static_cast<double>(state.iterations());
    state.counters["split_s"] = split / n;
    state.counters["single_s"] = single / n;
    state.counters["ratio"] = split / single;
}
BENCHMARK(BM_FourMegabytesThroughTheSplitter)->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace
