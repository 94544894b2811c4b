#pragma once
// A picture the game draws, shown through a texture of the runtime that is bound to the game
// texture's current Direct3D texture on every request, so that it follows the game texture
// when that is made anew (after a device reset).

#include "client/Gui/CustomImageInfoBase.h"

namespace Client {

class CustomImageInfo_Dx9 : public CustomImageInfoBase {
public:
    CustomImageInfo_Dx9(Render::Texture* texture, std::uint32_t width, std::uint32_t height);

    // None without a game texture.
    movie::BoundTexture* GetTexture(movie::Renderer* renderer) override;

private:
    void bind();
};

} // namespace Client
