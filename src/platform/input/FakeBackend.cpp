/*
 * Stands in for the input hardware with state that is set by hand. Keyboard, mouse and controller
 * input goes straight into PhysicalDevice objects, which the created DirectInput objects share,
 * while pad states sit in a separate table that the XInput calls read. A controller marked as a
 * pad exists on both sides: as a device in the list and as a slot in the pad table. The table has
 * its own mutex; the call log and the controller lists have none and rely on use from one thread.
 */
#include "platform/input/FakeBackend.h"

#include "platform/input/DirectInputObject.h"
#include "platform/input/SystemDevices.h"

#include <array>
#include <cstdio>

namespace input {

// The pad table and the XInput functions over it. FakeBackend reaches into it directly to set and
// read slots, taking m_lock itself each time.
class FakeBackend::Pads final : public XInputLibrary {
public:
    explicit Pads(FakeBackend& owner) : m_owner(owner) {}

    DWORD XInputGetState(DWORD userIndex, XINPUT_STATE* state) override
    {
        const std::lock_guard guard(m_lock);
        // The range check comes before the slot is touched, so a user index of 4 or more is not
        // counted anywhere.
        if (userIndex >= XUSER_MAX_COUNT) {
            return ERROR_DEVICE_NOT_CONNECTED;
        }
        Pad& pad = m_pads[userIndex];
        // Counted before the connection test, so polls of an empty slot show up in padReads too.
        ++pad.reads;
        if (!pad.connected || state == nullptr) {
            return ERROR_DEVICE_NOT_CONNECTED;
        }
        *state = pad.state;
        return ERROR_SUCCESS;
    }

    DWORD XInputSetState(DWORD userIndex, XINPUT_VIBRATION* vibration) override
    {
        if (vibration == nullptr) {
            return ERROR_DEVICE_NOT_CONNECTED;
        }
        // Logged before the slot is checked, so a call for a disconnected pad still appears, for
        // example "XInputSetState(2, 0, 0)". A null vibration has no speeds to print and returns
        // above without an entry.
        m_owner.calls.push_back("XInputSetState(" + std::to_string(userIndex) + ", " +
                                std::to_string(vibration->wLeftMotorSpeed) + ", " +
                                std::to_string(vibration->wRightMotorSpeed) + ")");
        const std::lock_guard guard(m_lock);
        if (userIndex >= XUSER_MAX_COUNT || !m_pads[userIndex].connected) {
            return ERROR_DEVICE_NOT_CONNECTED;
        }
        // Kept for padVibration; a refused call leaves the previous speeds in place.
        m_pads[userIndex].vibration = *vibration;
        return ERROR_SUCCESS;
    }

    DWORD XInputGetCapabilities(DWORD userIndex, DWORD flags, XINPUT_CAPABILITIES* capabilities) override
    {
        m_owner.calls.push_back("XInputGetCapabilities(" + std::to_string(userIndex) + ", " + std::to_string(flags) + ")");
        const std::lock_guard guard(m_lock);
        if (userIndex >= XUSER_MAX_COUNT || !m_pads[userIndex].connected || capabilities == nullptr) {
            return ERROR_DEVICE_NOT_CONNECTED;
        }
        *capabilities = XINPUT_CAPABILITIES{};
        capabilities->Type = XINPUT_DEVTYPE_GAMEPAD;
        capabilities->SubType = m_pads[userIndex].subType;
        return ERROR_SUCCESS;
    }

    struct Pad {
        bool connected = false;
        XINPUT_STATE state;
        XINPUT_VIBRATION vibration;
        std::uint8_t subType = XINPUT_DEVSUBTYPE_GAMEPAD;
        std::uint64_t reads = 0;
    };

    // Used for the call log. The backend owns this object, so the reference lasts as long as it is
    // needed.
    FakeBackend& m_owner;
    // Guards m_pads against the polling thread. It is not recursive, so code holding it must not
    // call another method that takes it.
    mutable std::mutex m_lock;
    std::array<Pad, XUSER_MAX_COUNT> m_pads;
};

FakeBackend::FakeBackend() : m_pads(std::make_unique<Pads>(*this))
{
    m_keyboard = makeDevice(keyboardDescription(), "keyboard");
    m_mouse = makeDevice(mouseDescription(), "mouse");
}

// Defaulted here because destroying the unique_ptr needs the full definition of Pads, which the
// header only declares.
FakeBackend::~FakeBackend() = default;

std::shared_ptr<PhysicalDevice> FakeBackend::makeDevice(DeviceDescription description, std::string logName)
{
    auto device = std::make_shared<PhysicalDevice>(std::move(description));
    // The device keeps a pointer to `calls`, and the lambda below keeps `this`, so the backend has
    // to outlive whatever still uses its devices.
    device->callLog = &calls;
    device->logName = std::move(logName);
    device->foreground = [this](HWND) { return m_foreground; };
    return device;
}

std::size_t FakeBackend::addController(FakeController controller)
{
    const std::size_t index = m_controllers.size();
    DeviceDescription description;
    // Index + 1 makes each instance GUID distinct: the first controller gets 1, the second 2.
    description.instance = GUID{static_cast<std::uint32_t>(index + 1), 0x4641, 0x4B45, {'c', 'o', 'n', 't', 'r', 'o', 'l', 0}};
    // Vendor in the low half, product in the high half: vendor 0x1234 and product 0x5678 give
    // 0x56781234, the value isXInputProduct compares with.
    description.product = GUID{static_cast<std::uint32_t>(controller.vendor) | (static_cast<std::uint32_t>(controller.product) << 16),
                        0, 0, {'p', 'r', 'o', 'd', 'u', 'c', 't', 0}};
    description.devType = controller.devType;
    description.name = controller.name;
    description.objects = std::move(controller.objects);
    description.polled = true;
    m_controllers.push_back(makeDevice(std::move(description), "controller" + std::to_string(index)));
    // Pushed together with m_controllers, as isXInputProduct reads both lists by the same index.
    m_controllerIsPad.push_back(controller.pad);
    if (controller.pad) {
        // The count includes the controller just added, so count - 1 is its user index. Adding a
        // pad, a plain joystick and a pad gives the last one a count of 2 and index 1. A fifth pad
        // finds no slot and stays a DirectInput device only.
        std::size_t pads = 0;
        for (const bool isPad : m_controllerIsPad) {
            pads += isPad ? 1 : 0;
        }
        if (pads <= XUSER_MAX_COUNT) {
            setPadConnected(static_cast<DWORD>(pads - 1), true);
        }
    }
    return index;
}

HRESULT FakeBackend::createDirectInput(DWORD version, os::CriticalSection& inputLock, IDirectInput8W** object)
{
    calls.push_back("DirectInput8Create(0x" + [version] {
        char text[16];
        std::snprintf(text, sizeof text, "%X", version);
        return std::string(text);
    }() + ")");
    // The attempt is already logged at this point; *object is not written on failure.
    if (!m_directInputAvailable) {
        return DIERR_DEVICENOTREG;
    }
    // A copy of the list as it is now: controllers added later appear only in objects created
    // after them.
    std::vector<std::shared_ptr<PhysicalDevice>> devices{m_keyboard, m_mouse};
    devices.insert(devices.end(), m_controllers.begin(), m_controllers.end());
    // Paired with the decrement in the release callback, which makes directInputObjects() count
    // the objects still alive.
    ++m_objects;
    *object = new DirectInputObject(std::move(devices), inputLock, [this] {
        calls.push_back("DirectInput.Release");
        --m_objects;
    });
    return DI_OK;
}

XInputLibrary* FakeBackend::loadXInput()
{
    calls.push_back(m_xinputAvailable ? "loadXInput" : "loadXInput: none");
    // The backend keeps ownership; the caller must not delete the pointer.
    return m_xinputAvailable ? m_pads.get() : nullptr;
}

bool FakeBackend::isXInputProduct(std::uint32_t vendorProduct)
{
    for (std::size_t i = 0; i < m_controllers.size(); ++i) {
        if (m_controllerIsPad[i] && m_controllers[i]->description().product.Data1 == vendorProduct) {
            return true;
        }
    }
    return false;
}

void FakeBackend::setForeground(bool foreground)
{
    // Set before the devices are told, so one that asks `foreground` meanwhile gets the new
    // answer.
    m_foreground = foreground;
    if (!foreground) {
        m_keyboard->focusLost();
        m_mouse->focusLost();
        for (const std::shared_ptr<PhysicalDevice>& controller : m_controllers) {
            controller->focusLost();
        }
    }
}

void FakeBackend::key(std::uint8_t dik, bool down, std::uint32_t ms)
{
    const int object = m_keyboard->findInstance(DIDFT_BUTTON, dik);
    // A scan code without a key on the keyboard gives a negative position and is ignored.
    if (object >= 0) {
        m_keyboard->report(static_cast<std::size_t>(object), down ? 0x80 : 0, ms);
    }
}

void FakeBackend::mouseMove(std::int32_t dx, std::int32_t dy, std::uint32_t ms)
{
    // Each axis is a report of its own, X first, and an axis that did not move gives none: (5, 0)
    // is a single X report.
    if (dx != 0) {
        m_mouse->report(kMouseX, dx, ms);
    }
    if (dy != 0) {
        m_mouse->report(kMouseY, dy, ms);
    }
}

// The delta is passed on unscaled, so one notch has to be given as WHEEL_DELTA, the unit
// SdlBackend reports.
void FakeBackend::mouseWheel(std::int32_t delta, std::uint32_t ms) { m_mouse->report(kMouseWheel, delta, ms); }

void FakeBackend::mouseButton(std::size_t object, bool down, std::uint32_t ms)
{
    m_mouse->report(object, down ? 0x80 : 0, ms);
}

void FakeBackend::setPadState(DWORD userIndex, const XINPUT_STATE& state)
{
    const std::lock_guard guard(m_pads->m_lock);
    if (userIndex < XUSER_MAX_COUNT) {
        m_pads->m_pads[userIndex].state = state;
        // Setting a state also connects the pad, even one no controller was added for.
        m_pads->m_pads[userIndex].connected = true;
    }
}

void FakeBackend::setPadConnected(DWORD userIndex, bool connected)
{
    const std::lock_guard guard(m_pads->m_lock);
    if (userIndex < XUSER_MAX_COUNT) {
        m_pads->m_pads[userIndex].connected = connected;
    }
}

void FakeBackend::setPadSubType(DWORD userIndex, std::uint8_t subType)
{
    const std::lock_guard guard(m_pads->m_lock);
    if (userIndex < XUSER_MAX_COUNT) {
        m_pads->m_pads[userIndex].subType = subType;
    }
}

XINPUT_VIBRATION FakeBackend::padVibration(DWORD userIndex) const
{
    const std::lock_guard guard(m_pads->m_lock);
    // An index out of range gives a default value instead of an error.
    return userIndex < XUSER_MAX_COUNT ? m_pads->m_pads[userIndex].vibration : XINPUT_VIBRATION{};
}

std::uint64_t FakeBackend::padReads(DWORD userIndex) const
{
    const std::lock_guard guard(m_pads->m_lock);
    return userIndex < XUSER_MAX_COUNT ? m_pads->m_pads[userIndex].reads : 0;
}

} // namespace input
