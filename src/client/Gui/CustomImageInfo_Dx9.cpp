/*
 * Makes the runtime's wrapper texture once and points it at the game texture's Direct3D texture
 * again and again.
 */
#include "client/Gui/CustomImageInfo_Dx9.h"

#include "render/Texture_Dx9.h"

namespace Client {

CustomImageInfo_Dx9::CustomImageInfo_Dx9(Render::Texture* texture, std::uint32_t width, std::uint32_t height)
    : CustomImageInfoBase(texture, width, height)
{
    m_kitTexture = std::make_unique<movie::BoundTexture>();
    if (m_texture) {
        bind();
    }
}

void CustomImageInfo_Dx9::bind()
{
    // A missing texture or one of another type gives null, which unbinds the wrapper.
    const auto* dx9 = dynamic_cast<const Render::Texture_Dx9*>(m_texture.get());
    m_kitTexture->InitTexture(dx9 != nullptr ? dx9->d3dTexture() : nullptr);
}

movie::BoundTexture* CustomImageInfo_Dx9::GetTexture(movie::Renderer*)
{
    if (!m_texture) {
        return nullptr;
    }
    // Must precede the return: the Direct3D texture may have changed since the last request.
    bind();
    return m_kitTexture.get();
}

} // namespace Client
