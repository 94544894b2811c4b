#pragma once
#include <cstdint>

namespace Render {

// One draw: six 16-bit fields, exactly the three payload words of a draw command (field pairs
// packed low half first). A start index of kNoIndices draws without the index buffer. The
// fields' width limits one draw to 65535 primitives and 65536 vertices.
struct DrawRecord {
    static constexpr std::uint16_t kNoIndices = 0xFFFF;

    std::uint16_t primitiveType = 0; // D3DPRIMITIVETYPE
    std::uint16_t baseVertex = 0;
    std::uint16_t vertexCountMinusOne = 0;
    std::uint16_t startIndex = kNoIndices;
    std::uint16_t primitiveCount = 0;
    std::uint16_t zero = 0;
};

} // namespace Render
