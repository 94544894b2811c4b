#pragma once
#include "core/Vfs/ResourceBase.h"

#include <cstdint>
#include <vector>

namespace kit {
class StreamWriter;
} // namespace kit

namespace Render {

// The index-buffer manager's resource of one ".ibuf" file.
class IndexBuffer : public Core::ResourceBase {
public:
    static constexpr const char* kTypeName = "Render::IndexBuffer";

    using ResourceBase::ResourceBase;

    // The lock flags of VertexBuffer; null when the lock fails.
    virtual void* lock(std::uint32_t offset, std::uint32_t size, std::uint32_t flags) = 0;
    virtual void unlock() = 0;
    // Bytes of the buffer.
    virtual std::uint32_t size() const = 0;
    // Appends the buffer's ".ibuf" form with its index bytes, once it is loaded.
    virtual void saveToBuffer(std::vector<char>& bytes) = 0;
    // Writes the same form to the stream.
    virtual void save(kit::StreamWriter& stream) = 0;
};

} // namespace Render
