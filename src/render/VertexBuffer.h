#pragma once
#include "core/Vfs/ResourceBase.h"

#include <array>
#include <cstdint>
#include <vector>

namespace kit {
class StreamWriter;
} // namespace kit

namespace Render {

// The vertex-buffer manager's resource of one ".vbuf" file: its vertex bytes, channel list,
// stride and bounding box.
class VertexBuffer : public Core::ResourceBase {
public:
    static constexpr const char* kTypeName = "Render::VertexBuffer";

    // Lock flags: the low two bits choose read-only (1) or discard (2); no-overwrite adds to them.
    static constexpr std::uint32_t kLockReadOnly = 1;
    static constexpr std::uint32_t kLockDiscard = 2;
    static constexpr std::uint32_t kLockModeMask = 3;
    static constexpr std::uint32_t kLockNoOverwrite = 4;

    using ResourceBase::ResourceBase;

    // The bytes from offset on (size 0: to the end), or null when the lock fails. Before the
    // buffer is loaded the bytes go to a staging copy that the load moves into the buffer.
    virtual void* lock(std::uint32_t offset, std::uint32_t size, std::uint32_t flags) = 0;
    virtual void unlock() = 0;
    // Bytes of the buffer.
    virtual std::uint32_t size() const = 0;
    // Bytes of one vertex.
    virtual std::uint32_t stride() const = 0;
    // Appends the 16-bit channel codes (declaration type in the low byte, usage in the high).
    virtual void channels(std::vector<std::uint16_t>& out) const = 0;
    // Minimum x, y, z, w, then maximum x, y, z, w.
    virtual void setBounds(const std::array<float, 8>& bounds) = 0;
    virtual std::array<float, 8> bounds() const = 0;
    // Appends the buffer's ".vbuf" form with its vertex bytes, once it is loaded.
    virtual void saveToBuffer(std::vector<char>& bytes) = 0;
    // Writes the same form to the stream.
    virtual void save(kit::StreamWriter& stream) = 0;
};

} // namespace Render
