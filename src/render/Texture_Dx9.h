#pragma once
#include "platform/render/D3d9.h"
#include "render/Resources/TextureManager_Dx9.h"
#include "render/Texture.h"

namespace Render {

// The Direct3D 9 texture handle: a view of its manager's record.
class Texture_Dx9 : public Texture {
public:
    Texture_Dx9(TextureManager_Dx9::TextureData& data, TextureManager_Dx9& manager);

    // Level 0 described: of a 2D or cube texture its format, type, usage, pool, width, height
    // and depth 1, of a volume texture its volume description. False without a texture.
    bool info(D3DVOLUME_DESC& out) const;
    // The loaded texture or the placeholder shown meanwhile. No reference is added.
    IDirect3DBaseTexture9* d3dTexture() const;
};

} // namespace Render
