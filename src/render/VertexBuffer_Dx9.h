#pragma once
#include "platform/render/D3d9.h"
#include "render/VertexBuffer.h"

#include <array>
#include <cstdint>
#include <vector>

namespace Render {

// The Direct3D 9 vertex buffer handle.
class VertexBuffer_Dx9 : public VertexBuffer {
public:
    using VertexBuffer::VertexBuffer;

    // The ".vbuf" archive form of a buffer without its vertex bytes (contents flag 0).
    static std::vector<char> archiveForm(const D3DVERTEXBUFFER_DESC& description, const std::array<float, 8>& bounds,
                                         const std::vector<std::uint16_t>& channels, std::uint32_t stride);

    // Appends the buffer's archive form with its vertex bytes.
    void saveToBuffer(std::vector<char>& bytes);
};

} // namespace Render
