#pragma once
#include <array>
#include <cstdint>

namespace Database {

// Three counts kept apart and read as their sum: the renters of an office's houses in three
// groups. Saved as a fixed array of its three values.
struct ValueTriple {
    std::array<std::uint32_t, 3> values = {};

    // Wraps like the 32-bit counts it adds.
    std::uint32_t sum() const { return values[0] + values[1] + values[2]; }

    bool operator==(const ValueTriple&) const = default;
};

} // namespace Database
