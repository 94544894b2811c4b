#pragma once
#include "core/ReferencedObject.h"
#include "platform/render/D3d9.h"

namespace Render {

// The Direct3D device as a reader of an archive registers it as an import, so that the stored
// objects that name their owner device by reference (command buffers) find the device to
// create their device objects on. Holds one reference to the device.
class Direct3DDeviceImport : public Core::ReferencedObject {
public:
    explicit Direct3DDeviceImport(IDirect3DDevice9* device) : m_device(device)
    {
        if (m_device != nullptr) {
            m_device->AddRef();
        }
    }
    ~Direct3DDeviceImport() override { safeRelease(m_device); }

    IDirect3DDevice9* device() const { return m_device; }

private:
    IDirect3DDevice9* m_device;
};

} // namespace Render
