/*
 * Implements the flat, cube and volume textures as thin fronts of a shared GlImage. Descriptions
 * are filled from the image, and locks go to it with their face and level; flat and volume
 * textures pass face 0.
 */
#include "platform/render/gl/GlTextures.h"

#include "platform/render/gl/GlSurface.h"

namespace gl {

const GlImage* imageOfTexture(IDirect3DBaseTexture9* texture)
{
    // A cast across to the second base class, which the textures here share. It gives null for a
    // null pointer and for an object without that base.
    const auto* holder = dynamic_cast<const GlTextureImage*>(texture);
    return holder != nullptr ? &holder->image() : nullptr;
}

namespace {

HRESULT levelDesc(const GlImage& image, UINT level, D3DSURFACE_DESC* desc)
{
    if (desc == nullptr || level >= image.levels()) {
        return D3DERR_INVALIDCALL;
    }
    *desc = image.surfaceDesc(level);
    return S_OK;
}

} // namespace

// The shared state is copied into m_shared first and then moved into the link. The pool is
// likewise read before the image pointer is moved away, so the order of the members matters.
GlTexture::GlTexture(std::shared_ptr<GlDeviceShared> shared, std::shared_ptr<GlImage> image)
    : m_shared(shared), m_link(std::move(shared), image->pool(), true), m_image(std::move(image))
{
}

HRESULT GlTexture::GetLevelDesc(UINT level, D3DSURFACE_DESC* desc) { return levelDesc(*m_image, level, desc); }

// Makes a new surface object at each call, so two calls for one level give different pointers over
// the same image. The surface shares ownership of the image.
HRESULT GlTexture::GetSurfaceLevel(UINT level, IDirect3DSurface9** surface)
{
    if (surface == nullptr || level >= m_image->levels()) {
        return D3DERR_INVALIDCALL;
    }
    *surface = new GlSurface(m_shared, m_image, 0, level, false);
    return S_OK;
}

HRESULT GlTexture::LockRect(UINT level, D3DLOCKED_RECT* locked, const RECT* rect, DWORD flags)
{
    // Tested here because the addresses of the structure's fields are handed on below.
    if (locked == nullptr) {
        return D3DERR_INVALIDCALL;
    }
    return m_image->lock(0, level, rect, flags, &locked->Pitch, nullptr, &locked->pBits);
}

HRESULT GlTexture::UnlockRect(UINT level) { return m_image->unlock(0, level); }

GlCubeTexture::GlCubeTexture(std::shared_ptr<GlDeviceShared> shared, std::shared_ptr<GlImage> image)
    : m_link(std::move(shared), image->pool(), true), m_image(std::move(image))
{
}

HRESULT GlCubeTexture::GetLevelDesc(UINT level, D3DSURFACE_DESC* desc) { return levelDesc(*m_image, level, desc); }

HRESULT GlCubeTexture::LockRect(UINT face, UINT level, D3DLOCKED_RECT* locked, const RECT* rect, DWORD flags)
{
    if (locked == nullptr) {
        return D3DERR_INVALIDCALL;
    }
    return m_image->lock(face, level, rect, flags, &locked->Pitch, nullptr, &locked->pBits);
}

HRESULT GlCubeTexture::UnlockRect(UINT face, UINT level) { return m_image->unlock(face, level); }

GlVolumeTexture::GlVolumeTexture(std::shared_ptr<GlDeviceShared> shared, std::shared_ptr<GlImage> image)
    : m_link(std::move(shared), image->pool(), true), m_image(std::move(image))
{
}

HRESULT GlVolumeTexture::GetLevelDesc(UINT level, D3DVOLUME_DESC* desc)
{
    if (desc == nullptr || level >= m_image->levels()) {
        return D3DERR_INVALIDCALL;
    }
    *desc = D3DVOLUME_DESC{};
    desc->Format = m_image->format().format;
    desc->Type = D3DRTYPE_VOLUME;
    desc->Usage = m_image->usage();
    desc->Pool = m_image->pool();
    desc->Width = m_image->width(level);
    desc->Height = m_image->height(level);
    desc->Depth = m_image->depth(level);
    return S_OK;
}

// Locks the whole level, hence the null rectangle. Two pitches come back: row y of slice z starts
// at pBits + z * SlicePitch + y * RowPitch.
HRESULT GlVolumeTexture::LockBox(UINT level, D3DLOCKED_BOX* locked, DWORD flags)
{
    if (locked == nullptr) {
        return D3DERR_INVALIDCALL;
    }
    return m_image->lock(0, level, nullptr, flags, &locked->RowPitch, &locked->SlicePitch, &locked->pBits);
}

HRESULT GlVolumeTexture::UnlockBox(UINT level) { return m_image->unlock(0, level); }

} // namespace gl
