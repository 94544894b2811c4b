#pragma once
// The GL device's vertex and index buffers: a GL buffer and a memory copy that locks hand out.
// An unlock uploads the locked bytes (a read-only lock uploads nothing); a discarding lock gives
// GL fresh storage, so draws still reading the old contents are not waited for, and its unlock
// uploads the whole copy.

#include "platform/render/gl/GlLink.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace gl {

class GlBufferStore {
public:
    GlBufferStore(UINT length, DWORD usage, D3DPOOL pool);
    ~GlBufferStore();
    GlBufferStore(const GlBufferStore&) = delete;
    GlBufferStore& operator=(const GlBufferStore&) = delete;

    HRESULT lock(UINT offset, UINT size, void** data, DWORD flags);
    HRESULT unlock();
    UINT size() const { return static_cast<UINT>(m_bytes.size()); }
    // GL buffer name (0 for the system-memory and scratch pools).
    std::uint32_t name() const { return m_name; }
    // The contents as GL holds them (for tests).
    std::vector<std::uint8_t> readBack() const;

private:
    std::vector<std::uint8_t> m_bytes;
    std::uint32_t m_name = 0;
    std::uint32_t m_glUsage = 0;
    bool m_locked = false;
    DWORD m_lockFlags = 0;
    UINT m_lockOffset = 0;
    UINT m_lockSize = 0;
};

// The store behind a buffer of the GL device; null for another device's buffer or none.
const GlBufferStore* storeOfBuffer(IUnknown* buffer);

class GlVertexBuffer final : public IDirect3DVertexBuffer9 {
public:
    GlVertexBuffer(std::shared_ptr<GlDeviceShared> shared, UINT length, DWORD usage, DWORD fvf, D3DPOOL pool);

    D3DRESOURCETYPE GetType() const override { return D3DRTYPE_VERTEXBUFFER; }
    HRESULT GetDevice(IDirect3DDevice9** device) override { return m_link.device(device); }
    HRESULT GetDesc(D3DVERTEXBUFFER_DESC* desc) override;
    HRESULT Lock(UINT offset, UINT size, void** data, DWORD flags) override
    {
        return m_store.lock(offset, size, data, flags);
    }
    HRESULT Unlock() override { return m_store.unlock(); }
    const GlBufferStore& store() const { return m_store; }

private:
    GlLink m_link;
    D3DVERTEXBUFFER_DESC m_desc;
    GlBufferStore m_store;
};

class GlIndexBuffer final : public IDirect3DIndexBuffer9 {
public:
    GlIndexBuffer(std::shared_ptr<GlDeviceShared> shared, UINT length, DWORD usage, D3DFORMAT format, D3DPOOL pool);

    D3DRESOURCETYPE GetType() const override { return D3DRTYPE_INDEXBUFFER; }
    HRESULT GetDevice(IDirect3DDevice9** device) override { return m_link.device(device); }
    HRESULT GetDesc(D3DINDEXBUFFER_DESC* desc) override;
    HRESULT Lock(UINT offset, UINT size, void** data, DWORD flags) override
    {
        return m_store.lock(offset, size, data, flags);
    }
    HRESULT Unlock() override { return m_store.unlock(); }
    const GlBufferStore& store() const { return m_store; }
    // Bytes of one index.
    UINT indexBytes() const { return m_desc.Format == D3DFMT_INDEX32 ? 4u : 2u; }

private:
    GlLink m_link;
    D3DINDEXBUFFER_DESC m_desc;
    GlBufferStore m_store;
};

} // namespace gl
