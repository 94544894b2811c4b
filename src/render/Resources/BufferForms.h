#pragma once
// The archive forms of vertex and index buffers (".vbuf" and ".ibuf"): what the buffer
// managers load, what the device writes for buffers made in memory and what the buffers save.
// Little-endian, field by field; a zero byte stands before each sub-record.
#include "platform/render/D3d9.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace Render {

struct VertexBufferForm {
    static constexpr std::uint32_t kMagic = 0x165BA071u;

    D3DVERTEXBUFFER_DESC description{};
    // Minimum x, y, z, w, then maximum x, y, z, w.
    std::array<float, 8> bounds{};
    // 16-bit channel codes: declaration type in the low byte, usage in the high byte.
    std::vector<std::uint16_t> channels;
    std::uint32_t stride = 0;
    // Non-zero when the vertex bytes follow.
    std::uint32_t hasData = 0;
    // After a read with the flag set: the description.Size vertex bytes within the read bytes.
    const char* contents = nullptr;

    // Appends the form. With contents the flag is written 1 and description.Size bytes of
    // them follow; without, the flag is written 0.
    void write(std::vector<char>& out, const void* vertexBytes) const;
    // Reads a whole form. Null when it holds; otherwise why not: a wrong magic, a count, size
    // or stride that does not fit, or bytes that end early. Nothing is read past the bytes.
    const char* read(const char* bytes, std::size_t size);
};

struct IndexBufferForm {
    static constexpr std::uint32_t kMagic = 0xC89B1619u;

    D3DINDEXBUFFER_DESC description{};
    // Non-zero when the index bytes follow.
    std::uint32_t hasData = 0;
    // After a read with the flag set: the description.Size index bytes within the read bytes.
    const char* contents = nullptr;

    void write(std::vector<char>& out, const void* indexBytes) const;
    const char* read(const char* bytes, std::size_t size);
};

} // namespace Render
