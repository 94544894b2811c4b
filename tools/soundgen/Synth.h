#pragma once
// Small samples made by integer arithmetic only, so that every machine writes the same bytes:
// tones and chords of triangle-like partials, noise bursts from a fixed generator, each mono
// 16-bit at 22050 Hz. A loop lasts a whole number of periods of every partial (its frequencies
// are multiples of the loop's own rate) and fades nothing, so it repeats without a seam.
#include <cstdint>
#include <string>
#include <vector>

namespace Soundgen {

inline constexpr std::uint32_t kRate = 22050;

struct Recipe {
    enum class Kind { Chord, Noise, Voice };
    Kind kind = Kind::Chord;
    std::uint32_t lengthMs = 100;
    bool loop = false;
    std::vector<std::uint32_t> frequencies; // Hz; for a loop multiples of 1000 / lengthMs
    std::uint32_t smoothing = 0;            // noise: low-pass strength 0 (bright) to 7 (dull)
    std::uint32_t seed = 1;                 // noise
    std::uint32_t level = 12000;            // peak amplitude
};

// The sample as a WAV file.
std::string synthesise(const Recipe& recipe);

} // namespace Soundgen
