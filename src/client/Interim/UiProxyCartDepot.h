#pragma once
// Stand-in for the cart-depot UI proxy until its screens exist: the texture of its cart
// preview, none without a preview (tests set it).

#include "core/RefPtr.h"
#include "render/Texture.h"

namespace Client {

class UiProxyCartDepot {
public:
    Render::Texture* previewTexture() const { return preview.get(); }

    Core::RefPtr<Render::Texture> preview;
};

} // namespace Client
