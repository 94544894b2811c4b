#pragma once
#include "platform/render/D3d9.h"
#include "render/Resources/VertexBufferManager_Dx9.h"
#include "render/VertexBuffer.h"

#include <array>
#include <cstdint>
#include <vector>

namespace Render {

// The Direct3D 9 vertex buffer handle: a view of its manager's record.
class VertexBuffer_Dx9 : public VertexBuffer {
public:
    VertexBuffer_Dx9(VertexBufferManager_Dx9::VertexBufferData& data, VertexBufferManager_Dx9& manager);

    // The ".vbuf" archive form of a buffer without its vertex bytes (contents flag 0).
    static std::vector<char> archiveForm(const D3DVERTEXBUFFER_DESC& description, const std::array<float, 8>& bounds,
                                         const std::vector<std::uint16_t>& channels, std::uint32_t stride);
    // The Direct3D lock flags of the renderer's lock flags: discard only for dynamic usage.
    static DWORD d3dLockFlags(std::uint32_t flags, DWORD usage);

    void* lock(std::uint32_t offset, std::uint32_t size, std::uint32_t flags) override;
    void unlock() override;
    std::uint32_t size() const override;
    std::uint32_t stride() const override;
    // The description as stored, or the created buffer's once loaded.
    void description(D3DVERTEXBUFFER_DESC& out) const;
    void channels(std::vector<std::uint16_t>& out) const override;
    void setBounds(const std::array<float, 8>& bounds) override;
    std::array<float, 8> bounds() const override;
    // Waits for the load (running the core's update meanwhile); nothing is appended when the
    // buffer cannot be loaded or read.
    void saveToBuffer(std::vector<char>& bytes) override;
    void save(kit::StreamWriter& stream) override;

    // The Direct3D buffer, none while not loaded. No reference is added.
    IDirect3DVertexBuffer9* d3dBuffer() const;

private:
    VertexBufferManager_Dx9::VertexBufferData& data() const;
};

} // namespace Render
