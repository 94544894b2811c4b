#pragma once
#include "render/RefParameter.h"

#include <cstdint>
#include <vector>

namespace Render {

// The vertex shader of instanced drawing with the names of its per-instance channels. It
// keeps the vertex-shader parameter's kind and clone: a clone is a plain vertex-shader
// parameter without the channels.
class VertexInstanceShaderParameter : public VertexShaderParameter {
public:
    static constexpr const char* kTypeName = "Render::VertexInstanceShaderParameter";
    static constexpr std::uint32_t kTypeVersion = 0;
    using FieldOwner = VertexInstanceShaderParameter;
    using RecordBase = VertexShaderParameter;
    static constexpr const char* kParameterName = "!VertexInstanceShader!";

    // For reading: no name, owner, value or channels.
    VertexInstanceShaderParameter() = default;
    // Named kParameterName; the channels are the pieces of the text between blanks, in order.
    VertexInstanceShaderParameter(Device* owner, VertexShader* value, const char* channels);

    // Interned channel names.
    const std::vector<const char*>& getChannels() const { return m_channels; }

    // The vertex-shader parameter's body behind u8 0, then u32 n and n channel names, each
    // behind u8 0: u32 length and the characters without terminator.
    template <class Self, class V>
    static void fields(Self& self, V& v, std::uint32_t)
    {
        v.base(self);
        v.countedNested(self.m_channels);
    }

private:
    std::vector<const char*> m_channels;
};

} // namespace Render
