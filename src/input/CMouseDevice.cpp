/*
 * Opens the system mouse with its axes marked as relative. create sets the exclusive flag before
 * the cooperative level is applied and builds the data format last.
 */
#include "input/CMouseDevice.h"

#include "input/CInputManager.h"

CMouseDevice::CMouseDevice(CInputManager& manager) : CButtonAxisDevice(manager, DIDFT_AXIS | DIDFT_BUTTON)
{
    m_absoluteAxes = false;
}

CMouseDevice::~CMouseDevice() { leaveTables(); }

DevicePtr<CMouseDevice> CMouseDevice::create(CInputManager& manager)
{
    DevicePtr<CMouseDevice> device(new CMouseDevice(manager));
    if (!device->open(GUID_SysMouse, false)) {
        return nullptr;
    }
    device->m_exclusive = true;
    device->applyCooperativeLevel();
    device->buildDataFormat();
    return device;
}
