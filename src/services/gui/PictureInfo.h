#pragma once
// A picture read from a file (DDS) as the movies show it: its bytes are kept and made into a
// texture of the renderer's device when it is first drawn.

#include "platform/movie/BoundTexture.h"
#include "platform/render/D3dRef.h"
#include "services/gui/GuiImageLoader.h"

#include <cstdint>
#include <vector>

namespace NGFxGUI {

class PictureInfo : public ImageInfo {
public:
    // None when the bytes are no DDS picture.
    static Core::RefPtr<PictureInfo> fromDds(std::vector<std::uint8_t> bytes);

    PictureInfo(std::vector<std::uint8_t> bytes, std::uint32_t width, std::uint32_t height);

    std::uint32_t GetWidth() const override { return m_width; }
    std::uint32_t GetHeight() const override { return m_height; }
    // None without a device or when the device refuses the texture.
    movie::BoundTexture* GetTexture(movie::Renderer* renderer) override;
    int kind() const override { return kKindPicture; }

private:
    std::vector<std::uint8_t> m_bytes;
    std::uint32_t m_width;
    std::uint32_t m_height;
    IDirect3DDevice9* m_device = nullptr; // the device the texture was made on
    D3dRef<IDirect3DTexture9> m_d3dTexture;
    movie::BoundTexture m_texture;
};

} // namespace NGFxGUI
