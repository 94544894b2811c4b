#pragma once
// One GL texture object with its faces and levels, and a memory copy of every image that locks
// hand out. A texture the application fills keeps its copies, and an unlock uploads the image;
// a render target or depth-stencil image lives in GL, and a lock reads it back first. Images are
// kept in Direct3D's row order (top row first) in GL too: the device draws upside down and turns
// the picture over when it presents it. Images of the system-memory and scratch pools have no
// GL texture.

#include "platform/render/D3d9.h"
#include "platform/render/gl/GlFormat.h"

#include <cstdint>
#include <string>
#include <vector>

namespace gl {

class GlImage {
public:
    enum class Shape { Flat, Cube, Volume };

    // An image of a format glFormatOf knows; check valid() afterwards.
    GlImage(Shape shape, const GlFormat& format, UINT width, UINT height, UINT depth, UINT levels, DWORD usage,
            D3DPOOL pool);
    ~GlImage();
    GlImage(const GlImage&) = delete;
    GlImage& operator=(const GlImage&) = delete;

    // Whether GL took the image (a pool without GL texture always is).
    bool valid() const { return m_valid; }

    Shape shape() const { return m_shape; }
    const GlFormat& format() const { return m_format; }
    DWORD usage() const { return m_usage; }
    D3DPOOL pool() const { return m_pool; }
    UINT levels() const { return m_levels; }
    UINT faces() const { return m_shape == Shape::Cube ? 6u : 1u; }
    UINT width(UINT level) const;
    UINT height(UINT level) const;
    UINT depth(UINT level) const;
    D3DSURFACE_DESC surfaceDesc(UINT level) const;

    // GL texture name and target (0 when the image has none), and the target of one face.
    std::uint32_t name() const { return m_name; }
    std::uint32_t target() const;
    std::uint32_t faceTarget(UINT face) const;
    // Whether the picture lives in GL (a render target or depth-stencil image).
    bool drawnInto() const { return (m_usage & (D3DUSAGE_RENDERTARGET | D3DUSAGE_DEPTHSTENCIL)) != 0; }

    // Locks an image (rect null: all of it): pitch, slice pitch (may be null) and the first byte.
    HRESULT lock(UINT face, UINT level, const RECT* rect, DWORD flags, std::int32_t* pitch, std::int32_t* slicePitch,
                 void** bits);
    HRESULT unlock(UINT face, UINT level);

    // The image as GL holds it, read back in the lock layout (for tests).
    std::vector<std::uint8_t> readBack(UINT face, UINT level) const;
    // The swizzle GL applies when sampling, as four letters (for tests).
    std::string swizzle() const;

private:
    std::size_t index(UINT face, UINT level) const { return static_cast<std::size_t>(face) * m_levels + level; }
    std::size_t imageBytes(UINT level) const;
    void allocate(UINT face, UINT level, const void* data);
    void upload(UINT face, UINT level);
    void bind() const;

    Shape m_shape;
    GlFormat m_format;
    UINT m_width;
    UINT m_height;
    UINT m_depth;
    UINT m_levels;
    DWORD m_usage;
    D3DPOOL m_pool;
    std::uint32_t m_name = 0;
    bool m_valid = true;
    std::vector<std::vector<std::uint8_t>> m_copies;
    std::vector<DWORD> m_lockFlags;
    std::vector<bool> m_locked;
};

// The levels of a full mip chain down to 1 x 1 (x 1).
UINT fullLevelCount(UINT width, UINT height, UINT depth = 1);

} // namespace gl
