#include "Synth.h"

#include <algorithm>

namespace Soundgen {

namespace {

// A smooth wave of the phase (0 .. period - 1): a parabola per half period, close to a sine.
std::int32_t wave(std::uint64_t phase, std::uint64_t period)
{
    const std::int64_t half = static_cast<std::int64_t>(period / 2);
    const std::int64_t p = static_cast<std::int64_t>(phase % period);
    const std::int64_t x = p < half ? p : p - half; // 0 .. half
    // 4 x (half - x) / half^2 in units of 32767.
    const std::int64_t value = half > 0 ? (4 * x * (half - x) * 32767) / (half * half) : 0;
    return static_cast<std::int32_t>(p < half ? value : -value);
}

// The envelope of a one-shot at sample i of n, in 1/4096: a short rise, then a linear fall.
std::int32_t envelope(std::uint32_t i, std::uint32_t n)
{
    const std::uint32_t rise = std::max<std::uint32_t>(1, n / 32);
    if (i < rise) {
        return static_cast<std::int32_t>(i * 4096 / rise);
    }
    return static_cast<std::int32_t>(static_cast<std::uint64_t>(n - i) * 4096 / (n - rise));
}

void put16(std::string& out, std::uint16_t v)
{
    out.push_back(static_cast<char>(v & 0xFF));
    out.push_back(static_cast<char>(v >> 8));
}

void put32(std::string& out, std::uint32_t v)
{
    for (int i = 0; i < 4; ++i) {
        out.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
    }
}

std::string wavOf(const std::vector<std::int16_t>& samples)
{
    const std::uint32_t data = static_cast<std::uint32_t>(samples.size() * 2);
    std::string out;
    out += "RIFF";
    put32(out, 36 + data);
    out += "WAVEfmt ";
    put32(out, 16);
    put16(out, 1); // PCM
    put16(out, 1); // mono
    put32(out, kRate);
    put32(out, kRate * 2);
    put16(out, 2);
    put16(out, 16);
    out += "data";
    put32(out, data);
    for (const std::int16_t s : samples) {
        put16(out, static_cast<std::uint16_t>(s));
    }
    return out;
}

} // namespace

std::string synthesise(const Recipe& recipe)
{
    const std::uint32_t n = kRate * recipe.lengthMs / 1000;
    std::vector<std::int32_t> mix(n, 0);
    if (recipe.kind == Recipe::Kind::Noise) {
        // A fixed linear congruential generator, smoothed by a one-pole low-pass.
        std::uint32_t state = recipe.seed * 2654435761u + 1;
        std::int32_t smooth = 0;
        // A loop is taken from the middle of a run twice its length and cross-faded with what
        // follows it, so its end runs into its start.
        const std::uint32_t total = recipe.loop ? 2 * n : n;
        std::vector<std::int32_t> run(total);
        for (std::uint32_t i = 0; i < total; ++i) {
            state = state * 1664525u + 1013904223u;
            const std::int32_t white = static_cast<std::int32_t>(state >> 17) - 16384; // -16384 .. 16383
            smooth += (white - smooth) >> recipe.smoothing;
            run[i] = smooth * 2;
        }
        for (std::uint32_t i = 0; i < n; ++i) {
            if (recipe.loop) {
                // Sample i blends run[i + n] (all of it at i = 0) into run[i] (nearly all of it at
                // the end), so that the loop's last sample, close to run[n - 1], meets its first,
                // run[n].
                const std::int64_t later = static_cast<std::int64_t>(n - i);
                const std::int64_t whole = static_cast<std::int64_t>(n);
                mix[i] = static_cast<std::int32_t>((run[i] * (whole - later) + run[i + n] * later) / whole);
            } else {
                mix[i] = run[i];
            }
        }
        // Brought to full scale, whatever the smoothing took away.
        std::int64_t peak = 1;
        for (const std::int32_t value : mix) {
            peak = std::max<std::int64_t>(peak, value < 0 ? -static_cast<std::int64_t>(value) : value);
        }
        for (std::int32_t& value : mix) {
            value = static_cast<std::int32_t>(static_cast<std::int64_t>(value) * 32767 / peak);
        }
    } else {
        for (const std::uint32_t frequency : recipe.frequencies) {
            // Exact phases: sample i is at i * frequency / rate periods.
            for (std::uint32_t i = 0; i < n; ++i) {
                const std::uint64_t phase = static_cast<std::uint64_t>(i) * frequency;
                std::int32_t value = wave(phase, kRate);
                if (recipe.kind == Recipe::Kind::Voice) {
                    // A buzz: the second and third harmonics give it a vowel-like edge.
                    value = (value + wave(phase * 2, kRate) / 2 + wave(phase * 3, kRate) / 4) * 4 / 7;
                }
                mix[i] += value / static_cast<std::int32_t>(recipe.frequencies.size());
            }
        }
    }
    std::vector<std::int16_t> samples(n);
    for (std::uint32_t i = 0; i < n; ++i) {
        std::int64_t value = static_cast<std::int64_t>(mix[i]) * recipe.level / 32767;
        if (!recipe.loop) {
            value = value * envelope(i, n) / 4096;
        }
        samples[i] = static_cast<std::int16_t>(std::clamp<std::int64_t>(value, -32767, 32767));
    }
    return wavOf(samples);
}

} // namespace Soundgen
