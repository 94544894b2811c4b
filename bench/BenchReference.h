#pragma once
// The references the benchmarks measure themselves against, in the same run: speed is shown as
// a ratio to one of these, never as a bare time.
#include <benchmark/benchmark.h>
#include <lzf.h>

#include <chrono>
#include <cstdint>
#include <vector>

namespace BenchReference {

// Mean seconds per call of fn over about a fifth of a second.
template <class F>
double referenceSeconds(F&& fn)
{
    using Clock = std::chrono::steady_clock;
    fn(); // warm
    int calls = 0;
    const Clock::time_point start = Clock::now();
    Clock::duration spent{};
    do {
        fn();
        ++calls;
        spent = Clock::now() - start;
    } while (spent < std::chrono::milliseconds(200));
    return std::chrono::duration<double>(spent).count() / calls;
}

// Seconds of one lzf compression of the bytes.
inline double lzfCompressSeconds(const std::vector<std::uint8_t>& bytes)
{
    std::vector<std::uint8_t> out(bytes.size() + bytes.size() / 16 + 64);
    return referenceSeconds([&] {
        benchmark::DoNotOptimize(lzf_compress(bytes.data(), static_cast<unsigned>(bytes.size()), out.data(),
                                              static_cast<unsigned>(out.size())));
    });
}

// Seconds of one lzf decompression giving back the bytes.
inline double lzfDecompressSeconds(const std::vector<std::uint8_t>& bytes)
{
    std::vector<std::uint8_t> packed(bytes.size() + bytes.size() / 16 + 64);
    const unsigned packedSize = lzf_compress(bytes.data(), static_cast<unsigned>(bytes.size()), packed.data(),
                                             static_cast<unsigned>(packed.size()));
    std::vector<std::uint8_t> out(bytes.size());
    return referenceSeconds([&] {
        benchmark::DoNotOptimize(lzf_decompress(packed.data(), packedSize, out.data(), static_cast<unsigned>(out.size())));
    });
}

// Seconds per iteration of a timed loop that added its own time up in `spent`.
inline double secondsPerIteration(const benchmark::State& state, std::chrono::steady_clock::duration spent)
{
    return std::chrono::duration<double>(spent).count() / static_cast<double>(state.iterations());
}

} // namespace BenchReference
