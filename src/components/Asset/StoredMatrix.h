#pragma once
#include "platform/kit/Matrix4.h"

#include <cstdint>

namespace Components {

// A 4×4 matrix as asset files store it: a version byte, then four columns, each a version byte
// and four floats (69 bytes in all). The kit keeps row vectors row by row, so its rows in
// order are the columns of the column-vector matrix the files hold.
struct StoredMatrix {
    kit::Matrix4 values{};

    // The rotation rows of the identity and a zero translation (w 0, as a transform keeps it).
    static StoredMatrix identityTransform()
    {
        StoredMatrix matrix;
        matrix.values[0] = 1.0f;
        matrix.values[5] = 1.0f;
        matrix.values[10] = 1.0f;
        return matrix;
    }

    bool operator==(const StoredMatrix&) const = default;

    static constexpr std::uint32_t kMinimumBytes = 69;
    template <class Self, class V>
    static void fields(Self& self, V& v, std::uint32_t)
    {
        for (std::size_t column = 0; column < 4; ++column) {
            v.version(0);
            v.field(self.values[4 * column], self.values[4 * column + 1], self.values[4 * column + 2],
                    self.values[4 * column + 3]);
        }
    }
};

} // namespace Components
