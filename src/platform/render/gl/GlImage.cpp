/*
 * Holds the faces and levels of one texture as byte vectors, as a GL texture, or both. The
 * constructor checks the sizes, fills the copies and creates each GL level from them; later, lock
 * hands out a pointer into a copy and unlock sends that copy to GL. For images GL draws into, the
 * copy exists only between lock and unlock. Transfers go through bind, which leaves the scratch
 * unit active, and need a current context.
 */
#include "platform/render/gl/GlImage.h"

#include "platform/render/gl/GlContext.h"

#include <epoxy/gl.h>

#include <algorithm>

namespace gl {

namespace {

// Uploads and read-backs bind on a unit no texture stage uses, so the stages' bindings stay.
constexpr GLenum kScratchUnit = GL_TEXTURE0 + 31;
// The most bytes one image may take over all its faces and levels (a 8192 x 8192 image of
// 64-bit texels); past that the device is out of texture memory, as a card of its kind would be.
constexpr std::uint64_t kMaxImageBytes = std::uint64_t{512} << 20;
// Largest side accepted when there is no context to ask; only system-memory and scratch images get
// that far.
constexpr GLint kLimitWithoutContext = 16384;

GLint maxSize(GLenum which)
{
    GLint value = 0;
    glGetIntegerv(which, &value);
    return value;
}

} // namespace

// Halves the longest side, rounding down, until it is 1: 256 x 64 takes 8 halvings and so has 9
// levels. A size of 0 gives 1 level.
UINT fullLevelCount(UINT width, UINT height, UINT depth)
{
    UINT levels = 1;
    UINT size = std::max({width, height, depth});
    while (size > 1) {
        size /= 2;
        ++levels;
    }
    return levels;
}

// Each refusal returns before any copy or GL name is made, leaving m_valid false, and lock then
// fails.
GlImage::GlImage(Shape shape, const GlFormat& format, UINT width, UINT height, UINT depth, UINT levels, DWORD usage,
                 D3DPOOL pool)
    : m_shape(shape), m_format(format), m_width(width), m_height(height), m_depth(depth), m_levels(levels),
      m_usage(usage), m_pool(pool)
{
    const bool inGl = pool != D3DPOOL_SYSTEMMEM && pool != D3DPOOL_SCRATCH;
    const GlContext* context = GlContext::instance();
    if (inGl && context == nullptr) {
        m_valid = false;
        return;
    }
    // Sizes are checked before anything is allocated: no image beyond what the context can hold,
    // whichever pool it lives in (without a context, system memory holds no more than a context
    // would).
    const GLint limit = context == nullptr       ? kLimitWithoutContext
                        : maxSize(shape == Shape::Cube     ? GL_MAX_CUBE_MAP_TEXTURE_SIZE
                                  : shape == Shape::Volume ? GL_MAX_3D_TEXTURE_SIZE
                                                           : GL_MAX_TEXTURE_SIZE);
    const auto tooLarge = [limit](UINT size) { return size > static_cast<UINT>(limit); };
    if (tooLarge(width) || tooLarge(height) || (shape == Shape::Volume && tooLarge(depth))) {
        m_valid = false;
        return;
    }
    // A compressed volume would reach glTexImage3D with a client format of 0, and GL has no 3D
    // depth textures. Images that stay in memory skip this test, since GL never sees them.
    if (inGl && ((format.compressed && (shape == Shape::Volume || !context->hasS3tc())) ||
                 (format.depth && shape == Shape::Volume))) {
        m_valid = false;
        return;
    }
    std::uint64_t total = 0;
    for (UINT level = 0; level < m_levels; ++level) {
        total += std::uint64_t{imageBytes(level)} * faces();
    }
    // Exactly the limit still passes: one 8192 x 8192 level at 8 bytes a texel is 512 MiB, but a
    // second level would push it over.
    if (total > kMaxImageBytes) {
        m_valid = false;
        return;
    }
    // Entries run face by face with a face's levels together, as index computes: with 4 levels,
    // face 2 level 1 sits at 2 * 4 + 1 = 9.
    const std::size_t count = static_cast<std::size_t>(faces()) * m_levels;
    m_copies.resize(count);
    m_lockFlags.resize(count, 0);
    m_locked.resize(count, false);
    // Images GL draws into start without copies, unless they have no GL texture, as the copy is
    // then their sole storage.
    if (!drawnInto() || !inGl) {
        for (UINT face = 0; face < faces(); ++face) {
            for (UINT level = 0; level < m_levels; ++level) {
                m_copies[index(face, level)].assign(imageBytes(level), 0);
            }
        }
    }
    if (!inGl) {
        return;
    }
    glGenTextures(1, &m_name);
    bind();
    const GLenum t = target();
    glTexParameteri(t, GL_TEXTURE_BASE_LEVEL, 0);
    // GL's default maximum level is 1000, so a chain that stops early would count as incomplete
    // under mipmap filtering and could not be sampled properly.
    glTexParameteri(t, GL_TEXTURE_MAX_LEVEL, static_cast<GLint>(m_levels) - 1);
    GLint swizzle[4];
    std::copy(std::begin(format.swizzle), std::end(format.swizzle), swizzle);
    glTexParameteriv(t, GL_TEXTURE_SWIZZLE_RGBA, swizzle);
    for (UINT face = 0; face < faces(); ++face) {
        for (UINT level = 0; level < m_levels; ++level) {
            // An empty copy becomes a null pointer: GL then reserves the level and leaves its
            // contents undefined.
            const auto& copy = m_copies[index(face, level)];
            allocate(face, level, copy.empty() ? nullptr : copy.data());
        }
    }
}

GlImage::~GlImage()
{
    // Images without a texture make no GL call here, so they can be destroyed without a context.
    if (m_name != 0) {
        glDeleteTextures(1, &m_name);
    }
}

// Each level halves the side, rounding down and stopping at 1: 10 gives 10, 5, 2, 1, 1. The level
// must stay below 32, as a wider shift is undefined.
UINT GlImage::width(UINT level) const { return std::max<UINT>(m_width >> level, 1); }
UINT GlImage::height(UINT level) const { return std::max<UINT>(m_height >> level, 1); }
UINT GlImage::depth(UINT level) const { return std::max<UINT>(m_depth >> level, 1); }

D3DSURFACE_DESC GlImage::surfaceDesc(UINT level) const
{
    D3DSURFACE_DESC desc;
    desc.Format = m_format.format;
    desc.Type = D3DRTYPE_SURFACE;
    desc.Usage = m_usage;
    desc.Pool = m_pool;
    desc.Width = width(level);
    desc.Height = height(level);
    return desc;
}

std::uint32_t GlImage::target() const
{
    switch (m_shape) {
    case Shape::Cube:
        return GL_TEXTURE_CUBE_MAP;
    case Shape::Volume:
        return GL_TEXTURE_3D;
    case Shape::Flat:
        break;
    }
    return GL_TEXTURE_2D;
}

std::uint32_t GlImage::faceTarget(UINT face) const
{
    // The six face targets are consecutive values in the order +X, -X, +Y, -Y, +Z, -Z, which is
    // also Direct3D's face numbering.
    return m_shape == Shape::Cube ? GL_TEXTURE_CUBE_MAP_POSITIVE_X + face : target();
}

std::size_t GlImage::imageBytes(UINT level) const
{
    // Covers all depth slices of the level, and depth shrinks by level like the other sides.
    return imageLayout(m_format, width(level), height(level)).bytes() * depth(level);
}

// Changes the active texture unit and does not put it back, so code that binds for drawing must
// select its own unit afterwards.
void GlImage::bind() const
{
    glActiveTexture(kScratchUnit);
    glBindTexture(target(), m_name);
}

// Defines the storage of one level and expects the texture to be bound already; upload later
// replaces the pixels without defining it again.
void GlImage::allocate(UINT face, UINT level, const void* data)
{
    const auto w = static_cast<GLsizei>(width(level));
    const auto h = static_cast<GLsizei>(height(level));
    const auto internal = static_cast<GLint>(m_format.internalFormat);
    if (m_shape == Shape::Volume) {
        glTexImage3D(GL_TEXTURE_3D, static_cast<GLint>(level), internal, w, h, static_cast<GLsizei>(depth(level)), 0,
                     m_format.pixelFormat, m_format.pixelType, data);
    } else if (m_format.compressed) {
        glCompressedTexImage2D(faceTarget(face), static_cast<GLint>(level), m_format.internalFormat, w, h, 0,
                               static_cast<GLsizei>(imageBytes(level)), data);
    } else {
        glTexImage2D(faceTarget(face), static_cast<GLint>(level), internal, w, h, 0, m_format.pixelFormat,
                     m_format.pixelType, data);
    }
}

void GlImage::upload(UINT face, UINT level)
{
    // Without a texture the copy is the image itself, so an unlock has nothing to send.
    if (m_name == 0) {
        return;
    }
    bind();
    const auto& copy = m_copies[index(face, level)];
    const auto w = static_cast<GLsizei>(width(level));
    const auto h = static_cast<GLsizei>(height(level));
    if (m_shape == Shape::Volume) {
        glTexSubImage3D(GL_TEXTURE_3D, static_cast<GLint>(level), 0, 0, 0, w, h, static_cast<GLsizei>(depth(level)),
                        m_format.pixelFormat, m_format.pixelType, copy.data());
    } else if (m_format.compressed) {
        glCompressedTexSubImage2D(faceTarget(face), static_cast<GLint>(level), 0, 0, w, h, m_format.internalFormat,
                                  static_cast<GLsizei>(copy.size()), copy.data());
    } else {
        glTexSubImage2D(faceTarget(face), static_cast<GLint>(level), 0, 0, w, h, m_format.pixelFormat,
                        m_format.pixelType, copy.data());
    }
}

HRESULT GlImage::lock(UINT face, UINT level, const RECT* rect, DWORD flags, std::int32_t* pitch,
                      std::int32_t* slicePitch, void** bits)
{
    if (pitch == nullptr || bits == nullptr || face >= faces() || level >= m_levels || !m_valid) {
        return D3DERR_INVALIDCALL;
    }
    const std::size_t at = index(face, level);
    // An image can be locked once at a time, while other faces and levels lock independently.
    if (m_locked[at]) {
        return D3DERR_INVALIDCALL;
    }
    const ImageLayout layout = imageLayout(m_format, width(level), height(level));
    std::size_t offset = 0;
    if (rect != nullptr) {
        // Right and bottom are exclusive and may equal the image size; empty rectangles are
        // refused. The negative checks come first, so the casts to unsigned keep the values.
        if (rect->left < 0 || rect->top < 0 || rect->left >= rect->right || rect->top >= rect->bottom ||
            static_cast<UINT>(rect->right) > width(level) || static_cast<UINT>(rect->bottom) > height(level)) {
            return D3DERR_INVALIDCALL;
        }
        const auto left = static_cast<std::size_t>(rect->left);
        const auto top = static_cast<std::size_t>(rect->top);
        // Block formats round down to the block that holds the corner. In a DXT5 image 16 wide the
        // pitch is 64, so left 8, top 4 gives 1 * 64 + 2 * 16 = 96.
        offset = m_format.compressed ? (top / 4) * layout.pitch + (left / 4) * m_format.bytes
                                     : top * layout.pitch + left * m_format.bytes;
    }
    auto& copy = m_copies[at];
    if (drawnInto() && m_name != 0) {
        // Discard spares the read-back, which would wait for GL to finish drawing; the caller gets
        // zeros instead.
        if ((flags & D3DLOCK_DISCARD) != 0) {
            copy.assign(imageBytes(level), 0);
        } else {
            copy = readBack(face, level);
        }
    }
    *pitch = static_cast<std::int32_t>(layout.pitch);
    if (slicePitch != nullptr) {
        *slicePitch = static_cast<std::int32_t>(layout.bytes());
    }
    *bits = copy.data() + offset;
    // The copy is not resized while this is set, which keeps the pointer handed out usable until
    // unlock.
    m_locked[at] = true;
    m_lockFlags[at] = flags;
    return S_OK;
}

HRESULT GlImage::unlock(UINT face, UINT level)
{
    if (face >= faces() || level >= m_levels) {
        return D3DERR_INVALIDCALL;
    }
    const std::size_t at = index(face, level);
    if (!m_locked[at]) {
        return D3DERR_INVALIDCALL;
    }
    m_locked[at] = false;
    // The whole level is uploaded, even when only a rectangle was locked. A read-only lock skips
    // this, so changes made under it do not reach GL.
    if ((m_lockFlags[at] & D3DLOCK_READONLY) == 0) {
        upload(face, level);
    }
    if (drawnInto() && m_name != 0) {
        // The picture lives in GL; the copy was only for this lock.
        std::vector<std::uint8_t>().swap(m_copies[at]);
    }
    return S_OK;
}

// An image without a GL texture yields zeros here, not its memory copy. For a volume one call
// returns all slices of the level.
std::vector<std::uint8_t> GlImage::readBack(UINT face, UINT level) const
{
    std::vector<std::uint8_t> bytes(imageBytes(level));
    if (m_name == 0 || face >= faces() || level >= m_levels) {
        return bytes;
    }
    bind();
    if (m_format.compressed) {
        glGetCompressedTexImage(faceTarget(face), static_cast<GLint>(level), bytes.data());
    } else {
        glGetTexImage(faceTarget(face), static_cast<GLint>(level), m_format.pixelFormat, m_format.pixelType,
                      bytes.data());
    }
    return bytes;
}

std::string GlImage::swizzle() const
{
    // No texture means no swizzle to ask for, and dashes cannot be mistaken for one.
    if (m_name == 0) {
        return "----";
    }
    bind();
    GLint values[4] = {};
    glGetTexParameteriv(target(), GL_TEXTURE_SWIZZLE_RGBA, values);
    std::uint32_t swizzle[4];
    for (int i = 0; i < 4; ++i) {
        swizzle[i] = static_cast<std::uint32_t>(values[i]);
    }
    char text[5];
    swizzleText(swizzle, text);
    return text;
}

} // namespace gl
