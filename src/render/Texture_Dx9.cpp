/*
 * Gets the Direct3D texture from the manager's record and describes its level 0 in one form for
 * 2D, cube and volume textures.
 */
#include "render/Texture_Dx9.h"

namespace Render {

Texture_Dx9::Texture_Dx9(TextureManager_Dx9::TextureData& data, TextureManager_Dx9& manager) : Texture(data, manager)
{
}

IDirect3DBaseTexture9* Texture_Dx9::d3dTexture() const
{
    // The cast holds because the constructor accepts no other kind of record.
    return static_cast<TextureManager_Dx9::TextureData&>(record()).texture.get();
}

bool Texture_Dx9::info(D3DVOLUME_DESC& out) const
{
    IDirect3DBaseTexture9* texture = d3dTexture();
    if (texture == nullptr) {
        return false;
    }
    D3DSURFACE_DESC level{};
    switch (texture->GetType()) {
    case D3DRTYPE_TEXTURE:
        if (FAILED(static_cast<IDirect3DTexture9*>(texture)->GetLevelDesc(0, &level))) {
            return false;
        }
        break;
    case D3DRTYPE_CUBETEXTURE:
        if (FAILED(static_cast<IDirect3DCubeTexture9*>(texture)->GetLevelDesc(0, &level))) {
            return false;
        }
        break;
    case D3DRTYPE_VOLUMETEXTURE:
        // A volume description already has the output's type, so it is written directly.
        return SUCCEEDED(static_cast<IDirect3DVolumeTexture9*>(texture)->GetLevelDesc(0, &out));
    default: return false;
    }
    // A surface description has no depth, so it is copied field by field: a 256 by 128 texture
    // gives 256, 128 and 1.
    out.Format = level.Format;
    out.Type = level.Type;
    out.Usage = level.Usage;
    out.Pool = level.Pool;
    out.Width = level.Width;
    out.Height = level.Height;
    out.Depth = 1;
    return true;
}

} // namespace Render
