#pragma once
// The DirectInput object both backends hand out: it opens device objects over their physical
// devices by instance GUID and lists the attached game controllers.

#include "platform/input/BufferedDevice.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace input {

class DirectInputObject final : public IDirectInput8W {
public:
    // `devices`: the system devices and the game controllers, in enumeration order. `released`
    // runs when the object is released.
    DirectInputObject(std::vector<std::shared_ptr<PhysicalDevice>> devices, os::CriticalSection& inputLock,
                      std::function<void()> released = {});

    HRESULT CreateDevice(const GUID& instance, IDirectInputDevice8W** device, void* outer) override;
    HRESULT EnumDevices(DWORD deviceClass, LPDIENUMDEVICESCALLBACKW callback, void* context, DWORD flags) override;
    std::uint32_t Release() override;

private:
    ~DirectInputObject() override = default;

    std::vector<std::shared_ptr<PhysicalDevice>> m_devices;
    os::CriticalSection& m_lock;
    std::function<void()> m_released;
};

// Whether a device type (dwDevType) is a game controller's.
bool isGameControllerType(DWORD devType);
// The enumeration record of a device.
DIDEVICEINSTANCEW instanceRecordOf(const DeviceDescription& description);

} // namespace input
