#pragma once
#include "core/RefPtr.h"
#include "core/ReferencedObject.h"

#include <cstdint>
#include <span>

namespace Render {

class Device;
class VertexBuffer;

// Transforms skinned vertices on the processor into a vertex buffer the device draws.
class Skinner : public Core::ReferencedObject {
public:
    static constexpr const char* kTypeName = "Render::Skinner";

    // Bones are 4 x 4 matrices of 16 floats each, applied to row vectors; their count is the
    // span's size / 16.
    virtual void skin(VertexBuffer* source, VertexBuffer* target, std::span<const float> bones) = 0;
    virtual bool isSupported() const = 0;
    // A dynamic buffer of the skinner's output channels for the vertices.
    virtual Core::RefPtr<VertexBuffer> createTarget(Device* device, const char* name, std::uint32_t vertexCount) = 0;
};

} // namespace Render
