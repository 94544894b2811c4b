#pragma once
#include "platform/render/D3d9.h"
#include "platform/render/D3dRef.h"
#include "render/Resources/BufferManager_Dx9.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace Render {

class Device_Dx9;

// Turns ".ibuf" files into Direct3D index buffers under a byte budget. Readable managed
// buffers keep their contents in memory while unloaded; default-pool buffers are read again
// after a device loss.
class IndexBufferManager_Dx9 : public BufferManager_Dx9 {
public:
    static constexpr std::uint32_t kManagerId = 0xFF80000Au;
    static constexpr const char* kStatusPageName = "indexbuffermanager.xml";

    // One ".ibuf" file and its Direct3D buffer.
    class IndexBufferData : public ResourceData {
    public:
        using ResourceData::ResourceData;

        D3DINDEXBUFFER_DESC description{};
        // 1 when the contents come from the file.
        std::uint32_t hasData = 0;
        // Contents written before the buffer exists, or saved at an unload; empty otherwise.
        std::vector<char> memoryCopy;
        // None while not loaded.
        D3dRef<IDirect3DIndexBuffer9> buffer;
    };

    explicit IndexBufferManager_Dx9(Device_Dx9* device);

    Core::RefPtr<Core::ResourceBase> createResource(ResourceData& data) override;
    // Only for file nodes that are not directories.
    std::unique_ptr<ResourceData> createData(std::uint32_t id) override;
    // Fails (with a report) on a form that is not a whole ".ibuf" or a buffer the device
    // does not create.
    bool loadData(ResourceData& data, Core::Buffer& buffer) override;
    // Saves the contents of a readable managed buffer made without file contents, then
    // releases the buffer.
    bool unloadData(ResourceData& data) override;
    // Collects the ids of default-pool buffers into the std::vector<std::uint32_t> argument.
    bool visitData(ResourceData& data, void* argument) override;
};

} // namespace Render
