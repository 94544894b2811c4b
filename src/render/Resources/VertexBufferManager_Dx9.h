#pragma once
#include "platform/render/D3d9.h"
#include "platform/render/D3dRef.h"
#include "render/Resources/BufferManager_Dx9.h"

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

namespace Render {

class Device_Dx9;

// Turns ".vbuf" files into Direct3D vertex buffers under a byte budget. Readable managed
// buffers keep their contents in memory while unloaded; default-pool buffers are read again
// after a device loss.
class VertexBufferManager_Dx9 : public BufferManager_Dx9 {
public:
    static constexpr std::uint32_t kManagerId = 0xFF800009u;
    static constexpr const char* kStatusPageName = "vertexbuffermanager.xml";

    // One ".vbuf" file and its Direct3D buffer.
    class VertexBufferData : public ResourceData {
    public:
        using ResourceData::ResourceData;

        // As stored; after a load the created buffer's own description.
        D3DVERTEXBUFFER_DESC description{};
        std::vector<std::uint16_t> channels;
        std::uint32_t stride = 0;
        // 1 once the contents came from the file.
        std::uint32_t hasData = 0;
        // Minimum x, y, z, w, then maximum x, y, z, w.
        std::array<float, 8> bounds{};
        // Contents written before the buffer exists, or saved at an unload; empty otherwise.
        std::vector<char> memoryCopy;
        // None while not loaded.
        D3dRef<IDirect3DVertexBuffer9> buffer;
    };

    explicit VertexBufferManager_Dx9(Device_Dx9* device);

    Core::RefPtr<Core::ResourceBase> createResource(ResourceData& data) override;
    // Only for file nodes that are not directories.
    std::unique_ptr<ResourceData> createData(std::uint32_t id) override;
    // Fails (with a report) on a form that is not a whole ".vbuf" or a buffer the device
    // does not create.
    bool loadData(ResourceData& data, Core::Buffer& buffer) override;
    // Saves the contents of a readable managed buffer, then releases the buffer.
    bool unloadData(ResourceData& data) override;
    // Collects the ids of default-pool buffers into the std::vector<std::uint32_t> argument.
    bool visitData(ResourceData& data, void* argument) override;
};

} // namespace Render
