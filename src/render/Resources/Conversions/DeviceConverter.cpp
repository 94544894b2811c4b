/*
 * Hands out the device under a lock until releaseDevice() clears it.
 */
#include "render/Resources/Conversions/DeviceConverter.h"

#include "render/Device.h"

namespace Render {

DeviceConverter::DeviceConverter(Device* device) : m_device(device) {}

DeviceConverter::~DeviceConverter() = default;

Core::RefPtr<Device> DeviceConverter::device() const
{
    const std::lock_guard lock(m_lock);
    // The reference is added under the lock, so releaseDevice() cannot come between reading the
    // pointer and counting it.
    return Core::RefPtr<Device>(m_device);
}

void DeviceConverter::releaseDevice()
{
    const std::lock_guard lock(m_lock);
    m_device = nullptr;
}

} // namespace Render
