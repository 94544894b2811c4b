#pragma once
#include <cmath>
#include <cstdint>

namespace Shared {

// A real made an integer by truncation toward zero; values beyond the 32-bit range give its
// nearest end and NaN gives 0, where a plain conversion would be undefined.
inline std::int32_t truncateToInt(float value)
{
    if (std::isnan(value)) {
        return 0;
    }
    if (value >= 2147483648.0f) {
        return INT32_MAX;
    }
    if (value <= -2147483648.0f) {
        return INT32_MIN;
    }
    return static_cast<std::int32_t>(value);
}

} // namespace Shared
