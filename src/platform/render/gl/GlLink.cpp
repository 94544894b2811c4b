/*
 * Counts default-pool objects up on construction and down on destruction in a record shared with
 * the device, and hands out the device while the record points to one.
 */
#include "platform/render/gl/GlLink.h"

#include "platform/render/gl/GlDevice.h"

namespace gl {

GlLink::GlLink(std::shared_ptr<GlDeviceShared> shared, D3DPOOL pool, bool counted) : m_shared(std::move(shared))
{
    // Kept so that the destructor takes off only what was added.
    m_counted = counted && pool == D3DPOOL_DEFAULT;
    if (m_counted) {
        ++m_shared->liveDefaultPool;
    }
}

GlLink::~GlLink()
{
    if (m_counted) {
        --m_shared->liveDefaultPool;
    }
}

HRESULT GlLink::device(IDirect3DDevice9** device) const
{
    if (device == nullptr) {
        return D3DERR_INVALIDCALL;
    }
    *device = m_shared->device;
    if (*device == nullptr) {
        return D3DERR_INVALIDCALL;
    }
    (*device)->AddRef();
    return S_OK;
}

} // namespace gl
