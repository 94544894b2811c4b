/*
 * Adds a POV, axis properties and stored vibration speeds to the button and axis device it derives
 * from. create opens the controller, sets its cooperative level and builds the data format, which
 * also finds the POV object. From then on POV records are translated by their offset, written to
 * the state buffer by onOtherEvent and read back by getPov.
 */
#include "input/CJoystickDevice.h"

#include "input/CInputManager.h"

CJoystickDevice::CJoystickDevice(CInputManager& manager, std::uint32_t controllerIndex)
    : CButtonAxisDevice(manager, DIDFT_AXIS | DIDFT_BUTTON | DIDFT_POV), m_controllerIndex(controllerIndex)
{
}

CJoystickDevice::~CJoystickDevice() { leaveTables(); }

DevicePtr<CJoystickDevice> CJoystickDevice::create(CInputManager& manager, const GUID& instance,
                                                   std::uint32_t controllerIndex)
{
    DevicePtr<CJoystickDevice> device(new CJoystickDevice(manager, controllerIndex));
    if (!device->open(instance, true)) {
        return nullptr;
    }
    // Set before applyCooperativeLevel, so that the level is applied with the exclusive flag
    // already in place.
    device->m_exclusive = true;
    device->applyCooperativeLevel();
    device->buildDataFormat();
    device->setVibration(0.0f, 0.0f);
    return device;
}

HRESULT CJoystickDevice::buildDataFormat()
{
    const HRESULT result = CButtonAxisDevice::buildDataFormat();
    // Reset first, so that a rebuilt format without a POV does not keep an index into the old
    // object list. With several POVs the last one found wins.
    m_povIndex = -1;
    for (std::size_t i = 0; i < m_objects.size(); ++i) {
        if ((m_objects[i].dwType & DIDFT_POV) != 0) {
            m_povIndex = static_cast<int>(i);
        }
    }
    return result;
}

bool CJoystickDevice::translateOffset(DWORD offset, std::int32_t& kind, std::int32_t& control)
{
    // The POV's offset is handled here and all others go to the base class. Only one POV is
    // reported, so its control number is 0.
    if (m_povIndex >= 0 && offset == m_objects[static_cast<std::size_t>(m_povIndex)].dwOfs) {
        kind = InputEvent::kPov;
        control = 0;
        return true;
    }
    return CButtonAxisDevice::translateOffset(offset, kind, control);
}

bool CJoystickDevice::acquire()
{
    applyVibration(m_leftSpeed, m_rightSpeed);
    return CButtonAxisDevice::acquire();
}

HRESULT CJoystickDevice::unacquire()
{
    // Passes zero speeds without changing the stored ones, so the next acquire can apply them
    // again.
    applyVibration(0.0f, 0.0f);
    return CButtonAxisDevice::unacquire();
}

void CJoystickDevice::onOtherEvent(std::uint32_t, std::int32_t kind, std::int32_t, std::int32_t value)
{
    if (kind == InputEvent::kPov && m_povIndex >= 0) {
        setStateValue(m_objects[static_cast<std::size_t>(m_povIndex)].dwOfs, value);
    }
}

// Force feedback is not driven on a DirectInput controller.
void CJoystickDevice::applyVibration(float, float) {}

HRESULT CJoystickDevice::setAxisRange(int axis, std::int32_t minimum, std::int32_t maximum)
{
    if (m_device == nullptr || !isAxis(axis)) {
        return DIERR_INVALIDPARAM;
    }
    DIPROPRANGE range;
    range.diph.dwObj = m_objects[static_cast<std::size_t>(axis)].dwType;
    range.lMin = minimum;
    range.lMax = maximum;
    const HRESULT result = m_device->SetProperty(DIPROP_RANGE, &range.diph);
    m_refreshState = true;
    return result;
}

HRESULT CJoystickDevice::setDeadZone(int axis, float fraction)
{
    if (m_device == nullptr || !isAxis(axis)) {
        return DIERR_INVALIDPARAM;
    }
    DIPROPDWORD zone;
    zone.diph.dwObj = m_objects[static_cast<std::size_t>(axis)].dwType;
    zone.diph.dwHow = DIPH_BYID;
    // DirectInput counts dead zones in ten-thousandths of the axis travel: a fraction of 0.25
    // becomes 2500.
    zone.dwData = static_cast<DWORD>(fraction * 10000.0f);
    const HRESULT result = m_device->SetProperty(DIPROP_DEADZONE, &zone.diph);
    m_refreshState = true;
    return result;
}

bool CJoystickDevice::hasPov() { return m_povIndex >= 0; }

std::int32_t CJoystickDevice::getPov()
{
    return m_povIndex >= 0 ? stateValue(m_objects[static_cast<std::size_t>(m_povIndex)].dwOfs) : -1;
}

const char16_t* CJoystickDevice::getPovName()
{
    return m_povIndex >= 0 ? m_objects[static_cast<std::size_t>(m_povIndex)].tszName : nullptr;
}

void CJoystickDevice::setVibration(float left, float right)
{
    m_leftSpeed = left;
    m_rightSpeed = right;
    applyVibration(left, right);
}

int CJoystickDevice::getDeviceKind()
{
    if (m_device == nullptr) {
        return kUnknownKind;
    }
    DIDEVICEINSTANCEW information;
    if (diFailed(m_device->GetDeviceInfo(&information))) {
        return kUnknownKind;
    }
    // The low byte holds the type and the next byte the subtype: 0x0115 splits into type 0x15, a
    // gamepad, and subtype 1, the limited one, and so gives kOtherKind.
    const DWORD type = information.dwDevType & 0xFFu;
    const DWORD subType = (information.dwDevType >> 8) & 0xFFu;
    if (type == DI8DEVTYPE_GAMEPAD) {
        return subType == DI8DEVTYPEGAMEPAD_LIMITED ? kOtherKind : kGamepad;
    }
    return type == DI8DEVTYPE_JOYSTICK ? kJoystick : kOtherKind;
}
