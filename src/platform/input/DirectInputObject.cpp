/*
 * Uses one list of physical devices both to enumerate and to open, so the instance GUID a callback
 * reads from its record is the one CreateDevice matches. An opened device wraps the listed
 * PhysicalDevice and works under the input lock, which is held here by reference and has to
 * outlive the object. References are not counted: the first Release ends the object.
 */
#include "platform/input/DirectInputObject.h"

#include <algorithm>

namespace input {

bool isGameControllerType(DWORD devType)
{
    // Only the low byte is the type; a gamepad with DI8DEVTYPEGAMEPAD_STANDARD in the next byte
    // still compares as DI8DEVTYPE_GAMEPAD.
    const DWORD type = devType & 0xFFu;
    return type >= DI8DEVTYPE_JOYSTICK && type <= 0x18;
}

DIDEVICEINSTANCEW instanceRecordOf(const DeviceDescription& description)
{
    DIDEVICEINSTANCEW record;
    record.guidInstance = description.instance;
    record.guidProduct = description.product;
    record.dwDevType = description.devType;
    const std::size_t length = std::min(description.name.size(), kDirectInputNameLength - 1);
    std::copy_n(description.name.begin(), length, record.tszInstanceName);
    std::copy_n(description.name.begin(), length, record.tszProductName);
    return record;
}

DirectInputObject::DirectInputObject(std::vector<std::shared_ptr<PhysicalDevice>> devices,
                                     os::CriticalSection& inputLock, std::function<void()> released)
    : m_devices(std::move(devices)), m_lock(inputLock), m_released(std::move(released))
{
}

HRESULT DirectInputObject::CreateDevice(const GUID& instance, IDirectInputDevice8W** device, void* outer)
{
    // Bad arguments leave *device untouched; later failures leave it null.
    if (device == nullptr || outer != nullptr) {
        return DIERR_INVALIDPARAM;
    }
    *device = nullptr;
    for (const std::shared_ptr<PhysicalDevice>& physical : m_devices) {
        if (physical->description().instance == instance) {
            if (!physical->attached()) {
                return DIERR_DEVICENOTREG;
            }
            *device = new BufferedDevice(physical, m_lock);
            return DI_OK;
        }
    }
    return DIERR_DEVICENOTREG;
}

HRESULT DirectInputObject::EnumDevices(DWORD deviceClass, LPDIENUMDEVICESCALLBACKW callback, void* context, DWORD flags)
{
    if (callback == nullptr) {
        return DIERR_INVALIDPARAM;
    }
    for (const std::shared_ptr<PhysicalDevice>& physical : m_devices) {
        if (deviceClass == DI8DEVCLASS_GAMECTRL && !isGameControllerType(physical->description().devType)) {
            continue;
        }
        if ((flags & DIEDFL_ATTACHEDONLY) != 0 && !physical->attached()) {
            continue;
        }
        // The record is a local of this pass, so a callback must copy what it wants to keep.
        const DIDEVICEINSTANCEW record = instanceRecordOf(physical->description());
        if (callback(&record, context) == DIENUM_STOP) {
            break;
        }
    }
    return DI_OK;
}

std::uint32_t DirectInputObject::Release()
{
    // Runs before the delete, while m_released still exists.
    if (m_released) {
        m_released();
    }
    delete this;
    return 0;
}

} // namespace input
