#pragma once
#include "core/Messaging/Delegate.h"
#include "core/Messaging/MessageQueue.h"
#include "core/RefPtr.h"
#include "platform/render/D3d9.h"
#include "platform/render/D3dRef.h"
#include "render/RenderTarget.h"

#include <cstdint>

namespace Core {
class Message;
} // namespace Core

namespace Render {

class Device;
class Device_Dx9;

// The Direct3D 9 render target. A texture-backed target follows its texture: its size and format
// are level 0's once the texture is loaded (and again after every reload), and level 0 is the
// surface of a render-target or depth-stencil texture. A plain surface is made again after a
// device loss from its saved description.
class RenderTarget_Dx9 : public RenderTarget {
public:
    // The device's factory creator: with a path hash, a target attached to the texture of that
    // hash with its load requested (none without such a texture); without one, an empty target.
    static Core::ReferencedObject* createObject(Device* device, std::uint32_t pathHash);

    static constexpr const char* kDirectoryName = "rendertargets";

    RenderTarget_Dx9();
    ~RenderTarget_Dx9() override;

    bool attachTexture(Device* device, Texture* texture) override;
    bool create(const char* name, Device* device, std::uint32_t width, std::uint32_t height, std::uint32_t formatRow,
                bool asTexture, std::uint32_t multiSample) override;
    Texture* texture() const override { return m_texture.get(); }
    std::uint32_t width() const override { return m_width; }
    std::uint32_t height() const override { return m_height; }
    std::uint32_t formatRow() const override { return m_formatRow; }

    // The surface passes bind; none until made. No reference is added.
    IDirect3DSurface9* surface() const { return m_surface.get(); }

private:
    void connectDevice(Device_Dx9* device);
    // Size, format and surface from the loaded texture's level 0.
    void refreshFromTexture();
    void onLoadDone(const Core::Message& message);
    void onDeviceLost(Device* device);
    void onDeviceReset(Device* device);

    std::uint32_t m_width = 0;
    std::uint32_t m_height = 0;
    std::uint32_t m_formatRow;
    Core::MessageQueue::ConnectionRef m_loadDoneConnection;
    Core::DelegateBase::ConnectionRef m_lostConnection;
    Core::DelegateBase::ConnectionRef m_resetConnection;
    Core::RefPtr<Texture> m_texture;
    D3dRef<IDirect3DSurface9> m_surface;
    // A plain surface's description while the device is lost.
    D3DSURFACE_DESC m_savedDescription{};
    bool m_hasSavedDescription = false;
    Device_Dx9* m_device = nullptr;
};

} // namespace Render
