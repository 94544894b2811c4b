#pragma once
// A surface of the GL device: one face and level of an image, either a texture's level or an
// image of its own (the back buffer, a render target, a depth-stencil surface).

#include "platform/render/gl/GlImage.h"
#include "platform/render/gl/GlLink.h"

#include <memory>

namespace gl {

class GlSurface final : public IDirect3DSurface9 {
public:
    GlSurface(std::shared_ptr<GlDeviceShared> shared, std::shared_ptr<GlImage> image, UINT face, UINT level,
              bool counted);

    D3DRESOURCETYPE GetType() const override { return D3DRTYPE_SURFACE; }
    HRESULT GetDevice(IDirect3DDevice9** device) override { return m_link.device(device); }
    HRESULT GetDesc(D3DSURFACE_DESC* desc) override;
    // On a render target or the back buffer, reads the picture back, top row first.
    HRESULT LockRect(D3DLOCKED_RECT* locked, const RECT* rect, DWORD flags) override;
    HRESULT UnlockRect() override;

    const GlImage& image() const { return *m_image; }
    UINT face() const { return m_face; }
    UINT level() const { return m_level; }
    UINT width() const { return m_image->width(m_level); }
    UINT height() const { return m_image->height(m_level); }

private:
    GlLink m_link;
    std::shared_ptr<GlImage> m_image;
    UINT m_face;
    UINT m_level;
};

} // namespace gl
