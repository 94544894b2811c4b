#pragma once
#include "core/RefPtr.h"
#include "core/Vfs/FsConverter.h"

#include <mutex>

namespace Render {

class Device;

// A converter whose handles make objects through the device. It does not count the device:
// the file tree keeps its converters until it goes and would keep the device alive with them.
// The device lets go of it instead, as it goes; from then on it opens nothing. Its files are
// opened where the device lives, on the main thread.
class DeviceConverter : public Core::FsConverter {
public:
    explicit DeviceConverter(Device* device);
    ~DeviceConverter() override;

    // The device (a reference added), or none once it has let go.
    Core::RefPtr<Device> device() const;
    // From the device as it goes.
    void releaseDevice();

private:
    mutable std::mutex m_lock;
    Device* m_device;
};

} // namespace Render
