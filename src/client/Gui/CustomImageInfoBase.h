#pragma once
// A picture the game draws (a render target's texture), offered to the movies under a size of
// its own. It keeps the game's texture alive while the runtime holds it.

#include "core/RefPtr.h"
#include "platform/movie/BoundTexture.h"
#include "render/Texture.h"
#include "services/gui/GuiImageLoader.h"

#include <cstdint>
#include <memory>

namespace Client {

class CustomImageInfoBase : public NGFxGUI::ImageInfo {
public:
    CustomImageInfoBase(Render::Texture* texture, std::uint32_t width, std::uint32_t height);
    ~CustomImageInfoBase() override;

    std::uint32_t GetWidth() const override { return m_width; }
    std::uint32_t GetHeight() const override { return m_height; }
    int kind() const override { return kKindCustom; }

    // The runtime's notices of a texture change: nothing to do, the texture is bound anew on
    // every request; a recreation is never asked for.
    void OnChange() {}
    bool Recreate() { return false; }

    Render::Texture* texture() const { return m_texture.get(); }

protected:
    Core::RefPtr<Render::Texture> m_texture;
    std::unique_ptr<movie::BoundTexture> m_kitTexture;
    std::uint32_t m_width;
    std::uint32_t m_height;
};

} // namespace Client
