/*
 * Reads a pad through XInput in place of DirectInput, behind the same joystick interface. poll,
 * run by the polling thread, compares each new pad state with the last one and queues the
 * differences as events in m_pending. update moves the queue and the latest state over to the
 * caller's side under the lock, and the getters then answer from that snapshot until the next
 * update. Ranges, inversion and dead zones are atomics, because both poll and getAxis apply them.
 */
#include "input/CXInputPad.h"

#include "input/CInputManager.h"
#include "platform/window/WindowMessages.h"

#include <cmath>

namespace {

// The buttons word's bit of each button number; the triggers have none.
constexpr std::uint16_t kButtonMasks[CXInputPad::kButtonCount] = {
    XINPUT_GAMEPAD_A,          XINPUT_GAMEPAD_B,           XINPUT_GAMEPAD_X,         XINPUT_GAMEPAD_Y,
    XINPUT_GAMEPAD_LEFT_SHOULDER, XINPUT_GAMEPAD_RIGHT_SHOULDER, XINPUT_GAMEPAD_LEFT_THUMB, XINPUT_GAMEPAD_RIGHT_THUMB,
    XINPUT_GAMEPAD_START,      XINPUT_GAMEPAD_BACK,        0,                        0,
    XINPUT_GAMEPAD_DPAD_LEFT,  XINPUT_GAMEPAD_DPAD_RIGHT,  XINPUT_GAMEPAD_DPAD_UP,   XINPUT_GAMEPAD_DPAD_DOWN,
};

// Button 12 reads the D-pad's left bit and 13 its right bit, and they are named so.
constexpr const char16_t* kButtonNames[CXInputPad::kButtonCount] = {
    u"A",     u"B",     u"X",     u"Y",  u"LS",   u"RS",    u"LThumb", u"RThumb",
    u"START", u"BACK",  u"LT",    u"RT", u"Left", u"Right", u"Up",     u"Down",
};

constexpr const char16_t* kAxisNames[CXInputPad::kAxisCount] = {u"LX", u"LY", u"RX", u"RY"};

// The dead zones of the left and right thumb sticks, as fractions of full deflection.
constexpr float kLeftThumbDeadZone = 7849.0f / 32768.0f;
constexpr float kRightThumbDeadZone = 8689.0f / 32768.0f;

// The four D-pad directions are the lowest bits of the buttons word: up 1, down 2, left 4, right
// 8.
constexpr std::uint16_t kDpadBits = 0x000F;

} // namespace

CXInputPad::CXInputPad(CInputManager& manager, std::uint32_t controllerIndex, std::int32_t userIndex)
    : CJoystickDevice(manager, controllerIndex), m_userIndex(userIndex)
{
    // With these defaults a raw value outside the dead zone comes through unchanged. Axes 0 and 1
    // belong to the left stick, 2 and 3 to the right.
    for (int axis = 0; axis < kAxisCount; ++axis) {
        m_inverted[static_cast<std::size_t>(axis)] = false;
        m_minimum[static_cast<std::size_t>(axis)] = -32768;
        m_maximum[static_cast<std::size_t>(axis)] = 32767;
        m_deadZone[static_cast<std::size_t>(axis)] = axis < 2 ? kLeftThumbDeadZone : kRightThumbDeadZone;
    }
}

CXInputPad::~CXInputPad() { leaveTables(); }

DevicePtr<CXInputPad> CXInputPad::create(CInputManager& manager, std::uint32_t controllerIndex, std::int32_t userIndex)
{
    // Nothing is opened here, so a pad that is switched off still gets a device; poll finds out
    // whether it is connected.
    return DevicePtr<CXInputPad>(new CXInputPad(manager, controllerIndex, userIndex));
}

// The callers check for null: poll then marks the pad as not connected, applyVibration does
// nothing and getDeviceKind falls back to kGamepad.
XInputLibrary* CXInputPad::library() const { return m_manager != nullptr ? m_manager->xinput() : nullptr; }

std::int16_t CXInputPad::thumb(const XINPUT_GAMEPAD& pad, int axis)
{
    switch (axis) {
    case 0: return pad.sThumbLX;
    case 1: return pad.sThumbLY;
    case 2: return pad.sThumbRX;
    default: return pad.sThumbRY;
    }
}

// Applies dead zone, inversion and range, in that order. With a range of -1000 to 1000, raw 16384
// gives 16384 * 1000 / 32767 = 500, and raw -16384 gives -500. The dead zone only cuts and does
// not rescale: by default on the left stick raw 7848 gives 0 and 7849 passes in full.
std::int32_t CXInputPad::processAxis(int axis, std::int16_t raw) const
{
    if (axis < 0 || axis >= kAxisCount) {
        return 0;
    }
    const auto index = static_cast<std::size_t>(axis);
    if (m_deadZone[index].load(std::memory_order_relaxed) > std::fabs(static_cast<float>(raw)) / 32768.0f) {
        return 0;
    }
    // Widened before the sign change, because -32768 has no positive counterpart in 16 bits.
    std::int32_t value = raw;
    if (m_inverted[index].load(std::memory_order_relaxed)) {
        value = -value;
    }
    if (value < 0) {
        return value * m_minimum[index].load(std::memory_order_relaxed) / -32768;
    }
    return value * m_maximum[index].load(std::memory_order_relaxed) / 32767;
}

std::int32_t CXInputPad::povAngle(std::uint16_t buttons)
{
    // Other buttons are masked off first. No direction, opposite directions or three at once match
    // no case and count as centred.
    switch (buttons & kDpadBits) {
    case XINPUT_GAMEPAD_DPAD_UP: return 0;
    case XINPUT_GAMEPAD_DPAD_UP | XINPUT_GAMEPAD_DPAD_RIGHT: return 4500;
    case XINPUT_GAMEPAD_DPAD_RIGHT: return 9000;
    case XINPUT_GAMEPAD_DPAD_DOWN | XINPUT_GAMEPAD_DPAD_RIGHT: return 13500;
    case XINPUT_GAMEPAD_DPAD_DOWN: return 18000;
    case XINPUT_GAMEPAD_DPAD_DOWN | XINPUT_GAMEPAD_DPAD_LEFT: return 22500;
    case XINPUT_GAMEPAD_DPAD_LEFT: return 27000;
    case XINPUT_GAMEPAD_DPAD_UP | XINPUT_GAMEPAD_DPAD_LEFT: return 31500;
    default: return -1;
    }
}

void CXInputPad::poll()
{
    XInputLibrary* pads = library();
    if (pads == nullptr || m_userIndex < 0) {
        m_notConnected = true;
        return;
    }
    const std::uint32_t time = GetTickCount();
    XINPUT_STATE state;
    const bool connected = pads->XInputGetState(static_cast<DWORD>(m_userIndex), &state) == ERROR_SUCCESS;
    m_notConnected = !connected;
    // An unchanged packet number means that the pad's state is the same as at the last read, so
    // there is nothing to compare.
    if (!connected || state.dwPacketNumber == m_latest.dwPacketNumber) {
        return;
    }
    // While unacquired, no events are queued but m_latest still moves on below. Acquiring again
    // therefore does not report changes made in the meantime.
    if (!m_lost) {
        const XINPUT_GAMEPAD& before = m_latest.Gamepad;
        const XINPUT_GAMEPAD& after = state.Gamepad;
        const auto add = [&](std::int32_t kind, std::int32_t control, std::int32_t value) {
            m_pending.push_back(InputEvent{time, kind, control, value});
        };
        // Triggers are reported as buttons that carry their analog value, with an event for each
        // change and not just for a full press.
        if (after.bLeftTrigger != before.bLeftTrigger) {
            add(InputEvent::kButton, kLeftTrigger, after.bLeftTrigger);
        }
        if (after.bRightTrigger != before.bRightTrigger) {
            add(InputEvent::kButton, kRightTrigger, after.bRightTrigger);
        }
        for (int axis = 0; axis < kAxisCount; ++axis) {
            const std::int32_t value = processAxis(axis, thumb(after, axis));
            // Both raw values go through the present settings, so a stick that moves within its
            // dead zone makes no event: raw 100 and 3000 both give 0.
            if (value != processAxis(axis, thumb(before, axis))) {
                add(InputEvent::kAxis, axis, value);
            }
        }
        if (after.wButtons != before.wButtons) {
            // A D-pad change is reported twice, as a POV angle and as buttons. Adding right to a
            // held up queues the angle 4500 and then button 13 with 255.
            if ((after.wButtons & kDpadBits) != (before.wButtons & kDpadBits)) {
                add(InputEvent::kPov, 0, povAngle(after.wButtons));
            }
            // The exclusive or leaves just the bits that changed. The triggers' zero masks never
            // match, so this loop does not report them again.
            const std::uint16_t changed = after.wButtons ^ before.wButtons;
            for (int button = 0; button < kButtonCount; ++button) {
                const std::uint16_t mask = kButtonMasks[button];
                if ((changed & mask) != 0) {
                    add(InputEvent::kButton, button, (after.wButtons & mask) != 0 ? 255 : 0);
                }
            }
        }
    }
    m_latest = state;
}

void CXInputPad::update()
{
    {
        // State and queue are taken under one lock, so the snapshot already includes the changes
        // its events describe. Events left unread from the previous update are replaced.
        const LockGuard guard(*this);
        m_snapshot = m_latest;
        m_events.assign(m_pending.begin(), m_pending.end());
        m_pending.clear();
    }
    m_buttonFlags.fill(0);
    for (const InputEvent& event : m_events) {
        if (event.kind == InputEvent::kButton && event.control >= 0 && event.control < kButtonCount) {
            // Bit 0 means pressed and bit 1 released; a quick tap within one update sets both. The
            // event's value decides, so a trigger sets the pressed bit on every reported change
            // above the threshold.
            m_buttonFlags[static_cast<std::size_t>(event.control)] |= event.value <= kTriggerThreshold ? 2 : 1;
        }
    }
}

const GUID* CXInputPad::getProductGuid() { return nullptr; }

HRESULT CXInputPad::buildDataFormat() { return DI_OK; }

bool CXInputPad::acquire()
{
    m_lost = false;
    // Answers from the last poll and does not ask the pad itself.
    return !m_notConnected;
}

HRESULT CXInputPad::unacquire()
{
    m_lost = true;
    return DI_OK;
}

int CXInputPad::getAxisCount() { return kAxisCount; }

std::int32_t CXInputPad::getAxis(int axis)
{
    // Settings are applied at the time of reading, so a new range or dead zone shows here at once,
    // while queued events keep the values they were made with.
    return axis >= 0 && axis < kAxisCount ? processAxis(axis, thumb(m_snapshot.Gamepad, axis)) : 0;
}

const char16_t* CXInputPad::getAxisName(int axis)
{
    return axis >= 0 && axis < kAxisCount ? kAxisNames[axis] : nullptr;
}

int CXInputPad::getAxisInstance(int axis) { return axis; }

void CXInputPad::setAxisInverted(int axis, bool inverted)
{
    if (axis >= 0 && axis < kAxisCount) {
        m_inverted[static_cast<std::size_t>(axis)] = inverted;
    }
}

bool CXInputPad::isAxisInverted(int axis)
{
    return axis >= 0 && axis < kAxisCount && m_inverted[static_cast<std::size_t>(axis)].load();
}

int CXInputPad::getButtonCount() { return kButtonCount; }

std::uint8_t CXInputPad::getButton(int button)
{
    // The triggers come first because their masks are 0 and the test at the end would give 0 for
    // them. They return their analog value; the other buttons return 0 or 255.
    if (button == kLeftTrigger) {
        return m_snapshot.Gamepad.bLeftTrigger;
    }
    if (button == kRightTrigger) {
        return m_snapshot.Gamepad.bRightTrigger;
    }
    if (button < 0 || button >= kButtonCount) {
        return 0;
    }
    return (m_snapshot.Gamepad.wButtons & kButtonMasks[button]) != 0 ? 255 : 0;
}

const char16_t* CXInputPad::getButtonName(int button)
{
    return button >= 0 && button < kButtonCount ? kButtonNames[button] : nullptr;
}

int CXInputPad::getButtonInstance(int button) { return button; }

// Instance numbers equal button numbers on a pad. The number is passed through without a range
// check, which the functions that take a button make themselves.
int CXInputPad::findButton(int instance) { return instance; }

bool CXInputPad::wasButtonPressed(int button)
{
    return button >= 0 && button < kButtonCount && (m_buttonFlags[static_cast<std::size_t>(button)] & 1) != 0;
}

bool CXInputPad::isButtonDown(int button) { return getButton(button) > kTriggerThreshold; }

bool CXInputPad::wasButtonReleased(int button)
{
    return button >= 0 && button < kButtonCount && (m_buttonFlags[static_cast<std::size_t>(button)] & 2) != 0;
}

int CXInputPad::getButtonKind(int button) { return button == kLeftTrigger || button == kRightTrigger ? 2 : 1; }

void CXInputPad::applyVibration(float left, float right)
{
    XInputLibrary* pads = library();
    if (pads == nullptr || m_userIndex < 0) {
        return;
    }
    XINPUT_VIBRATION vibration;
    // Scales 0 to 1 to the motor's 16 bits, cutting off the fraction: 0.5 becomes 32767. Speeds
    // must stay within 0 to 1 for the conversion to fit.
    vibration.wLeftMotorSpeed = static_cast<std::uint16_t>(left * 65535.0f);
    vibration.wRightMotorSpeed = static_cast<std::uint16_t>(right * 65535.0f);
    pads->XInputSetState(static_cast<DWORD>(m_userIndex), &vibration);
}

HRESULT CXInputPad::setAxisRange(int axis, std::int32_t minimum, std::int32_t maximum)
{
    if (axis < 0 || axis >= kAxisCount) {
        return DIERR_INVALIDPARAM;
    }
    // Limits must fit 16 bits. That keeps the product in processAxis within 32 bits: the largest,
    // 32768 * 32768, is 2 to the power of 30.
    m_minimum[static_cast<std::size_t>(axis)] = static_cast<std::int16_t>(minimum);
    m_maximum[static_cast<std::size_t>(axis)] = static_cast<std::int16_t>(maximum);
    return DI_OK;
}

HRESULT CXInputPad::setDeadZone(int axis, float fraction)
{
    if (axis < 0 || axis >= kAxisCount) {
        return DIERR_INVALIDPARAM;
    }
    m_deadZone[static_cast<std::size_t>(axis)] = fraction;
    return DI_OK;
}

bool CXInputPad::hasPov() { return true; }

std::int32_t CXInputPad::getPov() { return povAngle(m_snapshot.Gamepad.wButtons); }

const char16_t* CXInputPad::getPovName() { return u"DPAD"; }

int CXInputPad::getDeviceKind()
{
    XInputLibrary* pads = library();
    XINPUT_CAPABILITIES capabilities;
    // A pad that is unplugged, has no library or reports another subtype ends up as kGamepad.
    if (pads != nullptr && m_userIndex >= 0 &&
        pads->XInputGetCapabilities(static_cast<DWORD>(m_userIndex), XINPUT_FLAG_GAMEPAD, &capabilities) == ERROR_SUCCESS &&
        capabilities.SubType == XINPUT_DEVSUBTYPE_GAMEPAD) {
        return kXInputGamepad;
    }
    return kGamepad;
}
