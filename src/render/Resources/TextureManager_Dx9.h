#pragma once
#include "core/Messaging/Delegate.h"
#include "core/RefPtr.h"
#include "core/Vfs/ResourceManagerBase.h"
#include "platform/render/D3d9.h"
#include "platform/render/D3dRef.h"

#include <cstdint>
#include <memory>

namespace Render {

class Device;
class Device_Dx9;
class Texture;

// Turns texture files (DDS, PNG, JPEG, and surface descriptions of empty textures) into
// Direct3D textures under a byte budget. A texture shows the streaming texture until it is
// loaded; a name without a file gets the invalid texture. Managed textures skip the top mip
// levels the detail setting asks for; default-pool textures are read again after a device loss.
class TextureManager_Dx9 : public Core::ResourceManagerBase {
public:
    static constexpr std::uint32_t kManagerId = 0xFF80000Cu;
    static constexpr const char* kStatusPageName = "texturemanager.xml";
    static constexpr std::uint32_t kErrorCode = 0x2108;
    static constexpr std::uint32_t kMaxDetail = 8;

    // What the loaded-resource walk does.
    enum WalkPass : std::uint32_t {
        DeviceLossPass = 0, // collect the ids of default-pool textures
        QualityPass = 1,    // apply the mip skip to managed textures
    };

    class TextureData : public ResourceData {
    public:
        using ResourceData::ResourceData;
        // The loaded texture, or the streaming texture while not loaded (none before that one
        // is loaded itself).
        D3dRef<IDirect3DBaseTexture9> texture;
    };

    explicit TextureManager_Dx9(Device_Dx9* device);
    ~TextureManager_Dx9() override;

    // Gets and loads the invalid and the streaming texture (either stands in for a missing
    // other), waits until neither is streaming, then connects the device's lost and reset
    // events. Neither existing is a fatal error.
    void initialize(std::uint32_t invalidId, std::uint32_t streamingId);
    // The texture of the id, or the invalid texture when the tree has no such file.
    Core::RefPtr<Texture> getTexture(std::uint32_t id);
    // Stores the number of top mip levels to skip (at most kMaxDetail) and applies it to the
    // loaded managed textures.
    void setDetail(std::uint32_t level);
    std::uint32_t detail() const { return m_mipSkip; }
    // Releases the invalid and streaming textures.
    void releaseDefaults();
    Texture* invalidTexture() const { return m_invalid.get(); }
    Texture* streamingTexture() const { return m_streaming.get(); }

    Core::RefPtr<Core::ResourceBase> createResource(ResourceData& data) override;
    // A record showing the streaming texture, for file nodes that are not directories.
    std::unique_ptr<ResourceData> createData(std::uint32_t id) override;
    // Fails (with a report) on bytes that no reader takes; the placeholder stays then.
    bool loadData(ResourceData& data, Core::Buffer& buffer) override;
    // Puts the streaming texture back.
    bool unloadData(ResourceData& data) override;
    // The walk of the current pass; the device-loss pass collects into the
    // std::vector<std::uint32_t> argument.
    bool visitData(ResourceData& data, void* argument) override;

    void onDeviceLost(Device* device);
    void onDeviceReset(Device* device);

private:
    IDirect3DBaseTexture9* streamingD3dTexture() const;
    // Sets the level of detail of a managed texture from the mip skip.
    void applyMipSkip(IDirect3DBaseTexture9* texture) const;

    Device_Dx9* m_device;
    Core::RefPtr<Texture> m_invalid;
    Core::RefPtr<Texture> m_streaming;
    std::uint32_t m_mipSkip = 0;
    WalkPass m_pass = DeviceLossPass;
    Core::DelegateBase::ConnectionRef m_lostConnection;
    Core::DelegateBase::ConnectionRef m_resetConnection;
};

} // namespace Render
