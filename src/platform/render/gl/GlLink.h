#pragma once
// What every object of a GL device keeps of it: the device while it lives (objects may outlive
// it) and the count of its default-pool objects, which must all be gone before a reset.

#include "platform/render/D3d9.h"

#include <cstddef>
#include <memory>

namespace gl {

class GlDevice;

struct GlDeviceShared {
    GlDevice* device = nullptr;
    std::size_t liveDefaultPool = 0;
};

class GlLink {
public:
    // Counts the object as a default-pool object when counted and the pool is the default one.
    GlLink(std::shared_ptr<GlDeviceShared> shared, D3DPOOL pool, bool counted);
    ~GlLink();
    GlLink(const GlLink&) = delete;
    GlLink& operator=(const GlLink&) = delete;

    // The device with a reference added; fails once the device is gone.
    HRESULT device(IDirect3DDevice9** device) const;

private:
    std::shared_ptr<GlDeviceShared> m_shared;
    bool m_counted = false;
};

} // namespace gl
