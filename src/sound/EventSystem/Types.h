#pragma once
// Values the sound-kit wrappers pass: four-float vectors (the fourth is ignored) and the four
// words of a memory query.
#include <cstdint>

namespace Sound {

struct Vector4 {
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;
    float w = 0.0f;

    bool operator==(const Vector4&) const = default;
};

struct MemoryInfo {
    std::uint32_t memoryBits = 0; // what to count
    std::uint32_t eventBits = 0;
    std::uint32_t used = 0;       // bytes counted
    std::uint32_t detail = 0;
};

} // namespace Sound
