#pragma once
#include "platform/render/D3d9.h"
#include "render/IndexBuffer.h"
#include "render/Resources/IndexBufferManager_Dx9.h"

#include <cstdint>
#include <vector>

namespace Render {

// The Direct3D 9 index buffer handle: a view of its manager's record.
class IndexBuffer_Dx9 : public IndexBuffer {
public:
    IndexBuffer_Dx9(IndexBufferManager_Dx9::IndexBufferData& data, IndexBufferManager_Dx9& manager);

    // The ".ibuf" archive form of a buffer without its index bytes (contents flag 0).
    static std::vector<char> archiveForm(const D3DINDEXBUFFER_DESC& description);

    void* lock(std::uint32_t offset, std::uint32_t size, std::uint32_t flags) override;
    void unlock() override;
    std::uint32_t size() const override;
    // The description as stored, or the created buffer's once loaded.
    void description(D3DINDEXBUFFER_DESC& out) const;
    // Waits for the load (running the core's update meanwhile); nothing is appended when the
    // buffer cannot be loaded or read.
    void saveToBuffer(std::vector<char>& bytes) override;
    void save(kit::StreamWriter& stream) override;

    // The Direct3D buffer, none while not loaded. No reference is added.
    IDirect3DIndexBuffer9* d3dBuffer() const;

private:
    IndexBufferManager_Dx9::IndexBufferData& data() const;
};

} // namespace Render
