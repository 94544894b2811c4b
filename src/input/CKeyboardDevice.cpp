/*
 * Opens the system keyboard as a buttons-only device. create sets the exclusive flag before
 * applying the cooperative level, then builds the data format; a failed open returns null and
 * frees the object.
 */
#include "input/CKeyboardDevice.h"

#include "input/CInputManager.h"

CKeyboardDevice::CKeyboardDevice(CInputManager& manager, std::uint32_t keyboardIndex)
    : CButtonAxisDevice(manager, DIDFT_BUTTON), m_keyboardIndex(keyboardIndex)
{
}

CKeyboardDevice::~CKeyboardDevice() { leaveTables(); }

DevicePtr<CKeyboardDevice> CKeyboardDevice::create(CInputManager& manager, std::uint32_t keyboardIndex)
{
    DevicePtr<CKeyboardDevice> device(new CKeyboardDevice(manager, keyboardIndex));
    if (!device->open(GUID_SysKeyboard, false)) {
        return nullptr;
    }
    device->m_exclusive = true;
    device->applyCooperativeLevel();
    device->buildDataFormat();
    return device;
}
