/*
 * Keeps the current state of axes and buttons by replaying each update's translated events onto
 * the state bytes. buildDataFormat counts the objects and notes where the buttons begin;
 * translateOffset uses that boundary to tell the two kinds apart, and the button getters use it to
 * find a button's byte and object. wReportId serves as a flag word: for an axis it holds the
 * inversion, for a button the presses and releases of the last update.
 */
#include "input/CButtonAxisDevice.h"

CButtonAxisDevice::~CButtonAxisDevice() = default;

DIDEVICEOBJECTINSTANCEW& CButtonAxisDevice::buttonObject(int button)
{
    return m_objects[static_cast<std::size_t>(m_firstButtonIndex + button)];
}

// Relies on the base's order of axes, POVs, buttons. With 2 axes, 1 POV and 3 buttons, the first
// button has index 3 and offset 12, and the counts become 2 and 3; the POV enters neither count.
HRESULT CButtonAxisDevice::buildDataFormat()
{
    const HRESULT result = CDataDevice::buildDataFormat();
    m_axisCount = 0;
    m_buttonCount = 0;
    m_firstButtonOffset = -1;
    m_firstButtonIndex = 0;
    for (std::size_t i = 0; i < m_objects.size(); ++i) {
        const DWORD type = m_objects[i].dwType;
        if ((type & DIDFT_AXIS) != 0) {
            ++m_axisCount;
        } else if ((type & DIDFT_BUTTON) != 0) {
            if (m_buttonCount == 0) {
                m_firstButtonOffset = static_cast<std::int32_t>(m_objects[i].dwOfs);
                m_firstButtonIndex = static_cast<int>(i);
            }
            ++m_buttonCount;
        }
    }
    return result;
}

bool CButtonAxisDevice::translateOffset(DWORD offset, std::int32_t& kind, std::int32_t& control)
{
    // Values below the first button take 4 bytes each and buttons 1 byte. With the first button at
    // 12, offset 8 gives axis control 2 and offset 13 gives button 1. A POV therefore comes out as
    // kAxis too, and without buttons every offset does.
    if (m_firstButtonOffset < 0 || offset < static_cast<DWORD>(m_firstButtonOffset)) {
        kind = InputEvent::kAxis;
        control = static_cast<std::int32_t>(offset / 4);
    } else {
        kind = InputEvent::kButton;
        control = static_cast<std::int32_t>(offset - static_cast<DWORD>(m_firstButtonOffset));
    }
    return true;
}

void CButtonAxisDevice::update()
{
    // Runs before the base update, which may load a fresh snapshot that this reset must not wipe.
    // Button flags start each update at 0, while axes keep theirs because it holds the inversion.
    for (DIDEVICEOBJECTINSTANCEW& object : m_objects) {
        if ((object.dwType & DIDFT_AXIS) == 0) {
            object.wReportId = 0;
        } else if ((object.dwType & DIDFT_RELAXIS) != 0 && !m_absoluteAxes) {
            setStateValue(object.dwOfs, 0);
        }
    }
    CDataDevice::update();
    for (const InputEvent& event : m_events) {
        if (event.kind == InputEvent::kAxis) {
            // The control is offset / 4, which is also the object's index, since only 4-byte
            // objects come before the buttons.
            const auto object = static_cast<std::size_t>(event.control);
            if (object >= m_objects.size()) {
                continue;
            }
            const DIDEVICEOBJECTINSTANCEW& record = m_objects[object];
            // The sign changes in a copy, so readEvents still hands out the device's own value.
            std::int32_t value = event.value;
            if ((record.dwType & DIDFT_AXIS) != 0 && record.wReportId != 0) {
                value = -value;
            }
            const DWORD offset = static_cast<DWORD>(event.control) * 4;
            // Relative movements add up within one update: 5 and then -2 leave 3. An absolute axis
            // just takes the latest value.
            if ((record.dwType & DIDFT_RELAXIS) != 0 && !m_absoluteAxes) {
                setStateValue(offset, stateValue(offset) + value);
            } else {
                setStateValue(offset, value);
            }
        } else if (event.kind == InputEvent::kButton) {
            if (!isButton(event.control)) {
                continue;
            }
            DIDEVICEOBJECTINSTANCEW& object = buttonObject(event.control);
            // Bit 1 marks a press and bit 2 a release. They are combined, so a button pressed and
            // released within one update ends with 3.
            object.wReportId = static_cast<std::uint16_t>(object.wReportId | (event.value > 0 ? 1u : 2u));
            setStateByte(static_cast<DWORD>(m_firstButtonOffset + event.control), static_cast<std::uint8_t>(event.value & 0xFF));
        } else {
            // The translateOffset of this class yields only axes and buttons, so another kind can
            // come only from an override.
            onOtherEvent(event.time, event.kind, event.control, event.value);
        }
    }
}

void CButtonAxisDevice::onOtherEvent(std::uint32_t, std::int32_t, std::int32_t, std::int32_t) {}

int CButtonAxisDevice::getAxisCount() { return m_axisCount; }

std::int32_t CButtonAxisDevice::getAxis(int axis)
{
    return isAxis(axis) ? stateValue(m_objects[static_cast<std::size_t>(axis)].dwOfs) : 0;
}

const char16_t* CButtonAxisDevice::getAxisName(int axis)
{
    return isAxis(axis) ? m_objects[static_cast<std::size_t>(axis)].tszName : nullptr;
}

int CButtonAxisDevice::getAxisInstance(int axis)
{
    return isAxis(axis) ? static_cast<int>(DIDFT_GETINSTANCE(m_objects[static_cast<std::size_t>(axis)].dwType)) : -1;
}

void CButtonAxisDevice::setAxisInverted(int axis, bool inverted)
{
    if (isAxis(axis)) {
        m_objects[static_cast<std::size_t>(axis)].wReportId = inverted ? 1 : 0;
    }
}

bool CButtonAxisDevice::isAxisInverted(int axis)
{
    return isAxis(axis) && m_objects[static_cast<std::size_t>(axis)].wReportId == 1;
}

HRESULT CButtonAxisDevice::setAxisMode(int mode)
{
    // Set before the rebuild, because buildDataFormat reads it for the header's axis flag.
    m_absoluteAxes = mode != 0;
    // Remembered first, because unacquire clears m_keepAcquired. DirectInput refuses a new data
    // format while the device is acquired, hence the release before the rebuild and the acquire
    // after it.
    const bool wasKept = m_keepAcquired;
    if (wasKept) {
        unacquire();
    }
    if (m_device != nullptr) {
        DIPROPDWORD property;
        property.dwData = mode == 0 ? DIPROPAXISMODE_REL : DIPROPAXISMODE_ABS;
        m_device->SetProperty(DIPROP_AXISMODE, &property.diph);
    }
    m_formats.clear();
    m_objects.clear();
    // The rebuild sets each wReportId to 0, so axis inversions have to be set again after a mode
    // change.
    const HRESULT result = buildDataFormat();
    if (wasKept) {
        return acquire() ? DI_OK : DIERR_NOTACQUIRED;
    }
    return result;
}

int CButtonAxisDevice::getButtonCount() { return m_buttonCount; }

std::uint8_t CButtonAxisDevice::getButton(int button)
{
    return isButton(button) ? stateByte(static_cast<DWORD>(m_firstButtonOffset + button)) : 0;
}

const char16_t* CButtonAxisDevice::getButtonName(int button) { return isButton(button) ? buttonObject(button).tszName : nullptr; }

int CButtonAxisDevice::getButtonInstance(int button)
{
    return isButton(button) ? static_cast<int>(DIDFT_GETINSTANCE(buttonObject(button).dwType)) : -1;
}

int CButtonAxisDevice::findButton(int instance)
{
    // Instance numbers need not match button numbers, so this compares them one by one; the first
    // match is the lowest.
    for (int button = 0; button < m_buttonCount; ++button) {
        if (static_cast<int>(DIDFT_GETINSTANCE(buttonObject(button).dwType)) == instance) {
            return button;
        }
    }
    return -1;
}

// Tells of an edge during the last update, not of the present state: after a quick tap this and
// wasButtonReleased are both true while isButtonDown is false.
bool CButtonAxisDevice::wasButtonPressed(int button) { return isButton(button) && (buttonObject(button).wReportId & 1) != 0; }

bool CButtonAxisDevice::isButtonDown(int button) { return getButton(button) != 0; }

bool CButtonAxisDevice::wasButtonReleased(int button) { return isButton(button) && (buttonObject(button).wReportId & 2) != 0; }

int CButtonAxisDevice::getButtonKind(int) { return 1; }
