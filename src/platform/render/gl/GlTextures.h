/*
 * Declares the texture classes, which derive both from their Direct3D interface and from
 * GlTextureImage. Through the second base, imageOfTexture() gets from a plain Direct3D base
 * pointer to the image for binding. The image is held by shared pointer, so it stays alive while a
 * texture or a surface over it does.
 */
#pragma once
// The GL device's textures: flat, cube and volume, each over one image with its levels.

#include "platform/render/gl/GlImage.h"
#include "platform/render/gl/GlLink.h"

#include <memory>

namespace gl {

// What the device reads of any of its textures when binding it.
class GlTextureImage {
public:
    virtual ~GlTextureImage() = default;
    // Returns a reference into the texture's own share of the image, so it must not be kept past
    // the texture's life without some other owner.
    virtual const GlImage& image() const = 0;
};

// The image behind a texture of the GL device; null for another device's texture or none.
const GlImage* imageOfTexture(IDirect3DBaseTexture9* texture);

// The one class of the three that hands out surfaces; these are built over the same image with
// face 0.
class GlTexture final : public IDirect3DTexture9, public GlTextureImage {
public:
    GlTexture(std::shared_ptr<GlDeviceShared> shared, std::shared_ptr<GlImage> image);

    D3DRESOURCETYPE GetType() const override { return D3DRTYPE_TEXTURE; }
    HRESULT GetDevice(IDirect3DDevice9** device) override { return m_link.device(device); }
    DWORD GetLevelCount() override { return m_image->levels(); }
    HRESULT GetLevelDesc(UINT level, D3DSURFACE_DESC* desc) override;
    HRESULT GetSurfaceLevel(UINT level, IDirect3DSurface9** surface) override;
    HRESULT LockRect(UINT level, D3DLOCKED_RECT* locked, const RECT* rect, DWORD flags) override;
    HRESULT UnlockRect(UINT level) override;
    const GlImage& image() const override { return *m_image; }

private:
    // Kept beside the link, which takes over its own copy, because GetSurfaceLevel() needs it for
    // the surfaces it makes.
    std::shared_ptr<GlDeviceShared> m_shared;
    // Must stay above m_image: members are initialised in the order of declaration, and the link
    // reads the pool through the pointer that m_image then takes.
    GlLink m_link;
    std::shared_ptr<GlImage> m_image;
};

// The face is passed with each lock, next to the level, as the image stores the faces together.
class GlCubeTexture final : public IDirect3DCubeTexture9, public GlTextureImage {
public:
    GlCubeTexture(std::shared_ptr<GlDeviceShared> shared, std::shared_ptr<GlImage> image);

    D3DRESOURCETYPE GetType() const override { return D3DRTYPE_CUBETEXTURE; }
    HRESULT GetDevice(IDirect3DDevice9** device) override { return m_link.device(device); }
    DWORD GetLevelCount() override { return m_image->levels(); }
    HRESULT GetLevelDesc(UINT level, D3DSURFACE_DESC* desc) override;
    HRESULT LockRect(UINT face, UINT level, D3DLOCKED_RECT* locked, const RECT* rect, DWORD flags) override;
    HRESULT UnlockRect(UINT face, UINT level) override;
    const GlImage& image() const override { return *m_image; }

private:
    // Initialised before m_image for the same reason as in GlTexture.
    GlLink m_link;
    std::shared_ptr<GlImage> m_image;
};

// Levels are locked as boxes, with a slice pitch besides the row pitch.
class GlVolumeTexture final : public IDirect3DVolumeTexture9, public GlTextureImage {
public:
    GlVolumeTexture(std::shared_ptr<GlDeviceShared> shared, std::shared_ptr<GlImage> image);

    D3DRESOURCETYPE GetType() const override { return D3DRTYPE_VOLUMETEXTURE; }
    HRESULT GetDevice(IDirect3DDevice9** device) override { return m_link.device(device); }
    DWORD GetLevelCount() override { return m_image->levels(); }
    HRESULT GetLevelDesc(UINT level, D3DVOLUME_DESC* desc) override;
    HRESULT LockBox(UINT level, D3DLOCKED_BOX* locked, DWORD flags) override;
    HRESULT UnlockBox(UINT level) override;
    const GlImage& image() const override { return *m_image; }

private:
    GlLink m_link;
    std::shared_ptr<GlImage> m_image;
};

} // namespace gl
