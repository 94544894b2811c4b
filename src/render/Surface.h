#pragma once
#include "core/ReferencedObject.h"
#include "platform/window/Window.h"

#include <cstdint>

namespace Core {
class Buffer;
} // namespace Core

namespace Render {

class Device;

// An off-screen plain surface made through the device (type "Render::Surface"), filled from an
// image file or by locking it.
class Surface : public Core::ReferencedObject {
public:
    static constexpr const char* kTypeName = "Render::Surface";

    // From an image file of the real file system, relative to the working folder; opaque black
    // becomes transparent. True when made and filled.
    virtual bool loadFromFile(Device* device, const char* name, bool systemMemory) = 0;
    // From an image file's bytes; pixels of the colour key (ARGB, 0 for none) become transparent.
    virtual bool loadFromMemory(Device* device, const Core::Buffer& buffer, std::uint32_t colourKey,
                                bool systemMemory) = 0;
    // formatIndex is a row of the texture-format table; depth and stencil formats are refused.
    virtual bool create(Device* device, std::uint32_t width, std::uint32_t height, std::uint32_t formatIndex,
                        bool systemMemory) = 0;
    // The first byte and the pitch of the rectangle (null: the whole surface).
    virtual bool lock(const RECT* rect, void** bits, std::int32_t* pitch) = 0;
    virtual void unlock() = 0;
    virtual std::uint32_t width() const = 0;
    virtual std::uint32_t height() const = 0;
    virtual std::uint32_t formatIndex() const = 0;
    virtual bool isSystemMemory() const = 0;
};

} // namespace Render
