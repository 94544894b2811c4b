// A save game of the bundled world (seed 5489, the world as it starts) through the save container:
// the file's start, compression, scrambling and the hashes, then the load's checks, unscrambling
// and decompression. Beside it, in the same run, one lzf compression plus one decompression of
// the same bytes ("per_lzf" is the container's time over theirs; goal at most 2: scrambling and
// the hashes add linear passes). "bytes" is the world's saved size, "file_bytes" the save file's.
#include "server/Engine/HeadlessGame.h"
#include "server/Engine/ServerData.h"
#include "services/integration/Saves/SaveContainer.h"
#include "services/serialization/ObjectBytes.h"

#include "BenchReference.h"
#include "BundledRules.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <vector>

namespace {

using Integration::SaveContainer;
using Clock = std::chrono::steady_clock;

constexpr std::uint32_t kSeed = 5489;
constexpr std::uint32_t kSignature = 0xCDBE3B53u;

std::vector<std::uint8_t> saveFile(const SaveContainer::Header& header, const std::vector<std::uint8_t>& game)
{
    std::vector<std::uint8_t> file = SaveContainer::fileStart(kSignature, header);
    std::vector<std::uint8_t> payload = SaveContainer::compress(game);
    SaveContainer::scramble(payload);
    const auto block = SaveContainer::sizeBlock(static_cast<std::uint32_t>(game.size()), payload);
    file.insert(file.end(), block.begin(), block.end());
    file.insert(file.end(), payload.begin(), payload.end());
    return file;
}

bool loadFile(const std::vector<std::uint8_t>& file, std::vector<std::uint8_t>& game)
{
    const SaveContainer::Parsed parsed = SaveContainer::parse(file, kSignature);
    if (parsed.check != SaveContainer::Check::Ok) {
        return false;
    }
    std::vector<std::uint8_t> payload(file.begin() + static_cast<std::ptrdiff_t>(parsed.payloadOffset), file.end());
    SaveContainer::scramble(payload);
    game.assign(parsed.gameBytes, 0);
    return SaveContainer::decompress(payload, game);
}

void BM_SaveAndLoadGame(benchmark::State& state)
{
    BenchSupport::BundledRules bundled;
    Server::ServerData server(*bundled.rules);
    bundled.handTo(server);
    Server::HeadlessGame game(server);
    if (!game.start(kSeed)) {
        state.SkipWithError("the bundled world did not start");
        return;
    }
    std::vector<std::uint8_t> bytes;
    Serialization::saveObjectToBytes(bytes, server.simulation().world());
    const SaveContainer::Header header{Core::WideString(u"Visby 1412"), Core::WideString(u"Spring, day 1")};

    std::vector<std::uint8_t> file;
    std::vector<std::uint8_t> loaded;
    Clock::duration spent{};
    for (auto _ : state) {
        const Clock::time_point start = Clock::now();
        file = saveFile(header, bytes);
        const bool whole = loadFile(file, loaded);
        benchmark::DoNotOptimize(loaded.data());
        spent += Clock::now() - start;
        if (!whole) {
            state.SkipWithError("the save did not load");
            break;
        }
    }
    if (loaded != bytes) {
        state.SkipWithError("the loaded game differs");
        return;
    }
    const double reference =
        BenchReference::lzfCompressSeconds(bytes) + BenchReference::lzfDecompressSeconds(bytes);
    state.counters["per_lzf"] = BenchReference::secondsPerIteration(state, spent) / reference;
    state.counters["bytes"] = static_cast<double>(bytes.size());
    state.counters["file_bytes"] = static_cast<double>(file.size());
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(bytes.size()));
}
BENCHMARK(BM_SaveAndLoadGame)->Unit(benchmark::kMillisecond);

} // namespace
