#include "core/Hash.h"
#include "core/MT19937.h"

#include <benchmark/benchmark.h>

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

} // namespace
