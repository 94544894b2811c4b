#pragma once
#include "render/Skinner.h"

#include <array>
#include <cstdint>

namespace Render {

// Skins vertices of 64 bytes (position, normal, two carried values, a packed vector, four
// weights and four bone indices, of which the first two weights and indices are used) with two
// bones each into vertices of a 16-bit float position and normal, 16 bytes each.
class Skinner_Dx9_S32 : public Skinner {
public:
    static constexpr std::uint32_t kSourceStride = 64;
    static constexpr std::uint32_t kTargetStride = 16;
    // A FLOAT16_4 position and a FLOAT16_4 normal.
    static constexpr std::array<std::uint16_t, 2> kOutputChannels = {0x0010, 0x0310};
    static constexpr std::uint32_t kFloatsPerBone = 16;

    // The device's factory creator.
    static Core::ReferencedObject* createObject(Device* device, std::uint32_t argument);

    // Vertices beyond the source's bytes are not read; a bone index at or past the bone count
    // adds nothing to the blend. Nothing happens when either buffer cannot be locked.
    void skin(VertexBuffer* source, VertexBuffer* target, std::span<const float> bones) override;
    bool isSupported() const override { return true; }
    Core::RefPtr<VertexBuffer> createTarget(Device* device, const char* name, std::uint32_t vertexCount) override;

    // The 16-bit float nearest to the value (ties to even), sign, infinities and NaN kept.
    static std::uint16_t toHalf(float value);
};

} // namespace Render
