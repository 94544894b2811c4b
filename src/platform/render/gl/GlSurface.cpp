/*
 * Presents one face and level of a shared image as a Direct3D surface, with locking and
 * description done by the image.
 */
#include "platform/render/gl/GlSurface.h"

namespace gl {

// The link reads image->pool() before m_image takes the pointer over, so m_link must stay declared
// ahead of m_image.
GlSurface::GlSurface(std::shared_ptr<GlDeviceShared> shared, std::shared_ptr<GlImage> image, UINT face, UINT level,
                     bool counted)
    : m_link(std::move(shared), image->pool(), counted), m_image(std::move(image)), m_face(face), m_level(level)
{
}

HRESULT GlSurface::GetDesc(D3DSURFACE_DESC* desc)
{
    if (desc == nullptr) {
        return D3DERR_INVALIDCALL;
    }
    *desc = m_image->surfaceDesc(m_level);
    return S_OK;
}

HRESULT GlSurface::LockRect(D3DLOCKED_RECT* locked, const RECT* rect, DWORD flags)
{
    if (locked == nullptr) {
        return D3DERR_INVALIDCALL;
    }
    return m_image->lock(m_face, m_level, rect, flags, &locked->Pitch, nullptr, &locked->pBits);
}

HRESULT GlSurface::UnlockRect() { return m_image->unlock(m_face, m_level); }

} // namespace gl
