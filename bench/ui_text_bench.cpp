// Putting numbers into a grouping template: insertNumber over 100,000 values into
// "%{#,###,###}1 gold", as a ratio to std::to_chars of the same values in the same run.
#include "BenchReference.h"

#include "client/Ui/TextHelpers.h"

#include <benchmark/benchmark.h>

#include <charconv>
#include <chrono>
#include <cstdint>
#include <vector>

namespace {

// A repeatable list of numbers is formatted in two ways. The reference writes each one into a
// stack buffer, while the measured loop copies the template and fills in the copy. The list and
// the template are built before either clock starts, so neither is part of the ratio.
constexpr int kValues = 100000;

std::vector<std::int32_t> values()
{
    std::vector<std::int32_t> out(kValues);
    std::uint32_t seed = 12345;
    for (std::int32_t& value : out) {
        seed = seed * 1664525u + 1013904223u;
        // The unsigned seed wraps at 2^32, and the result lies between -1,000,000 and 18,999,999,
        // so signs and different lengths occur. The first step gives seed 87,628,868, remainder
        // 7,628,868 and value 6,628,868.
        value = static_cast<std::int32_t>(seed % 20000000u) - 1000000;
    }
    return out;
}

void BM_InsertNumberGrouped(benchmark::State& state)
{
    const std::vector<std::int32_t> numbers = values();
    const Core::WideString pattern(u"%{#,###,###}1 gold");
    const double reference = BenchReference::referenceSeconds([&] {
        char buffer[16];
        for (const std::int32_t value : numbers) {
            benchmark::DoNotOptimize(std::to_chars(buffer, buffer + sizeof buffer, value).ptr);
        }
        benchmark::ClobberMemory();
    });
    std::chrono::steady_clock::duration spent{};
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        for (const std::int32_t value : numbers) {
            // insertNumber works on the text it is given, so each value needs a fresh copy of the
            // template; the copying counts towards the measured time.
            Core::WideString text = Client::copyText(pattern);
            Client::insertNumber(text, value, 1);
            benchmark::DoNotOptimize(text.data());
        }
        spent += std::chrono::steady_clock::now() - start;
    }
    state.SetItemsProcessed(state.iterations() * kValues);
    state.counters["ratio_to_to_chars"] = BenchReference::secondsPerIteration(state, spent) / reference;
}

} // namespace

BENCHMARK(BM_InsertNumberGrouped)->Unit(benchmark::kMillisecond);
