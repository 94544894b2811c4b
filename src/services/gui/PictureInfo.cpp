/*
 * Turns the bytes of a DDS file into a picture the movie renderer can draw. fromDds checks the
 * bytes and takes the size from them; GetTexture makes the Direct3D texture at the first draw and
 * makes it anew when the renderer's device changes, which is why the bytes stay in memory.
 */
#include "services/gui/PictureInfo.h"

#include "platform/movie/Renderer.h"
#include "platform/render/D3dx.h"
#include "platform/render/D3dxImage.h"

namespace NGFxGUI {

Core::RefPtr<PictureInfo> PictureInfo::fromDds(std::vector<std::uint8_t> bytes)
{
    d3dx::Image image;
    // Cube maps and volume textures are turned down too, since GetTexture makes a plain 2D
    // texture.
    if (bytes.empty() || !d3dx::readDds(bytes.data(), bytes.size(), image) || image.faces != 1 ||
        image.info.ResourceType != D3DRTYPE_TEXTURE) {
        return nullptr;
    }
    const UINT width = image.info.Width;
    const UINT height = image.info.Height;
    return Core::makeRef<PictureInfo>(std::move(bytes), width, height);
}

PictureInfo::PictureInfo(std::vector<std::uint8_t> bytes, std::uint32_t width, std::uint32_t height)
    : m_bytes(std::move(bytes)), m_width(width), m_height(height)
{
}

movie::BoundTexture* PictureInfo::GetTexture(movie::Renderer* renderer)
{
    IDirect3DDevice9* device = renderer != nullptr ? renderer->device() : nullptr;
    if (device == nullptr) {
        return nullptr;
    }
    // A failed attempt leaves m_d3dTexture empty, so the next call tries again even on the same
    // device.
    if (device != m_device || !m_d3dTexture) {
        m_device = device;
        m_d3dTexture.reset(nullptr);
        IDirect3DTexture9* made = nullptr;
        if (SUCCEEDED(D3DXCreateTextureFromFileInMemoryEx(device, m_bytes.data(), static_cast<UINT>(m_bytes.size()),
                                                          D3DX_DEFAULT, D3DX_DEFAULT, D3DX_FROM_FILE, 0,
                                                          D3DFMT_FROM_FILE, D3DPOOL_MANAGED, D3DX_DEFAULT,
                                                          D3DX_DEFAULT, 0, nullptr, nullptr, &made))) {
            m_d3dTexture.reset(made);
            made->Release();
        }
    }
    m_texture.InitTexture(m_d3dTexture.get());
    return m_d3dTexture ? &m_texture : nullptr;
}

} // namespace NGFxGUI
