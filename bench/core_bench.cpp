#include "core/Hash.h"
#include "core/IniDocument.h"
#include "core/MT19937.h"

#include "BenchReference.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <string>
#include <vector>

namespace {

void BM_HashString(benchmark::State& state)
{
    const char* path = "/ui/locale/dede/global.res";
    for (auto _ : state) {
        benchmark::DoNotOptimize(Core::hashString(0, path));
    }
}
BENCHMARK(BM_HashString);

void BM_MT19937(benchmark::State& state)
{
    Core::MT19937 rng;
    for (auto _ : state) {
        benchmark::DoNotOptimize(rng.nextUInt32());
    }
}
BENCHMARK(BM_MT19937);

// An INI text of many sections, named and repeated, each with a few keys, parsed again and again
// into one document: the work per section is the same at every count (no search or allocation
// grows with the document), so the time per section rises only as the text and its sections
// outgrow the caches; per_lzf compares one parse with compressing the same text.
void BM_IniManySections(benchmark::State& state)
{
    const auto count = static_cast<int>(state.range(0));
    std::string text;
    for (int i = 0; i < count; ++i) {
        text += i % 2 == 0 ? "[Town" + std::to_string(i) + "]\n" : "[+Ship]\n";
        text += "Name = n" + std::to_string(i) + "\n+Good = 1\n+Good = 2\nSpeed = 3\n";
    }
    Core::IniDocument doc;
    std::chrono::steady_clock::duration spent{};
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        doc.parse(text.size(), text.data());
        benchmark::DoNotOptimize(doc.selectSection("Town0"));
        spent += std::chrono::steady_clock::now() - start;
    }
    const std::vector<std::uint8_t> bytes(text.begin(), text.end());
    state.counters["per_lzf"] = BenchReference::secondsPerIteration(state, spent) / BenchReference::lzfCompressSeconds(bytes);
    state.SetItemsProcessed(state.iterations() * count);
}
BENCHMARK(BM_IniManySections)->Arg(1000)->Arg(64000)->Arg(200000)->Unit(benchmark::kMillisecond);

} // namespace
