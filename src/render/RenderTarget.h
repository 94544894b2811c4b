#pragma once
#include "core/ReferencedObject.h"

#include <cstdint>

namespace Render {

class Device;
class Texture;

// A surface passes draw into: a render-target or depth-stencil texture, or a plain surface.
class RenderTarget : public Core::ReferencedObject {
public:
    static constexpr const char* kTypeName = "Render::RenderTarget";

    // Draws into level 0 of the texture, once it is loaded. False when the target already has
    // a surface or no texture is given.
    virtual bool attachTexture(Device* device, Texture* texture) = 0;
    // Makes the target: as a texture described by a file "/rendertargets/<name>", or as a plain
    // surface. formatRow is a row of the texture-format table.
    virtual bool create(const char* name, Device* device, std::uint32_t width, std::uint32_t height,
                        std::uint32_t formatRow, bool asTexture, std::uint32_t multiSample) = 0;
    // None for a plain surface. No reference is added.
    virtual Texture* texture() const = 0;
    virtual std::uint32_t width() const = 0;
    virtual std::uint32_t height() const = 0;
    // The texture-format row; the unknown row before the size is known.
    virtual std::uint32_t formatRow() const = 0;
};

} // namespace Render
