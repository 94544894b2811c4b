/*
 * Turns SDL events into the input of DirectInput devices and XInput pads. The backend registers as
 * an event tap, and each event is stamped in tick-count time and reported to the PhysicalDevice it
 * belongs to. Joysticks are opened once, by whichever of createDirectInput and loadXInput is
 * called first. A joystick SDL knows as a game controller feeds two views: its raw events go to
 * its device, its controller events to a pad slot. The pad slots are guarded by a mutex of their
 * own, which is never held across an SDL call.
 */
#include "platform/input/SdlBackend.h"

#include "platform/input/DirectInputObject.h"
#include "platform/input/KeyTables.h"
#include "platform/input/SystemDevices.h"
#include "platform/os/Utf.h"
#include "platform/window/WindowMessages.h"
#include "platform/window/WindowSystem.h"

#include <SDL.h>

#include <algorithm>
#include <array>
#include <functional>
#include <optional>
#include <mutex>
#include <string>
#include <vector>

namespace input {

namespace {

// SDL holds a rumble for at most this long; the pads renew it while it lasts.
constexpr std::uint32_t kRumbleMs = 0xFFFF;

// The fallback serves both a missing name and one that does not convert from UTF-8.
std::u16string wideName(const char* utf8, const char16_t* fallback)
{
    if (utf8 != nullptr) {
        if (std::optional<std::u16string> name = os::utf8ToUtf16(utf8)) {
            return *name;
        }
    }
    return fallback;
}

std::u16string numbered(const char16_t* prefix, int number)
{
    std::u16string name = prefix;
    // to_string gives ASCII digits and perhaps a minus sign, so widening each char is a full
    // conversion: (u"Axis ", 1) becomes "Axis 1".
    for (const char c : std::to_string(number)) {
        name.push_back(static_cast<char16_t>(c));
    }
    return name;
}

// Hat bits to hundredths of degrees clockwise from north, -1 when centred.
std::int32_t povAngle(std::uint8_t hat)
{
    // SDL gives a diagonal as one combined value, so a plain match covers it. Centred and
    // contradictory values, such as up with down, fall to -1.
    switch (hat) {
    case SDL_HAT_UP: return 0;
    case SDL_HAT_RIGHTUP: return 4500;
    case SDL_HAT_RIGHT: return 9000;
    case SDL_HAT_RIGHTDOWN: return 13500;
    case SDL_HAT_DOWN: return 18000;
    case SDL_HAT_LEFTDOWN: return 22500;
    case SDL_HAT_LEFT: return 27000;
    case SDL_HAT_LEFTUP: return 31500;
    default: return -1;
    }
}

// Gives 0 for a button the pads have no bit for, such as the guide button. Setting or clearing a
// mask of 0 changes nothing, so padEvent then leaves the packet number alone.
std::uint16_t padButtonMask(std::uint8_t button)
{
    switch (button) {
    case SDL_CONTROLLER_BUTTON_A: return XINPUT_GAMEPAD_A;
    case SDL_CONTROLLER_BUTTON_B: return XINPUT_GAMEPAD_B;
    case SDL_CONTROLLER_BUTTON_X: return XINPUT_GAMEPAD_X;
    case SDL_CONTROLLER_BUTTON_Y: return XINPUT_GAMEPAD_Y;
    case SDL_CONTROLLER_BUTTON_BACK: return XINPUT_GAMEPAD_BACK;
    case SDL_CONTROLLER_BUTTON_START: return XINPUT_GAMEPAD_START;
    case SDL_CONTROLLER_BUTTON_LEFTSTICK: return XINPUT_GAMEPAD_LEFT_THUMB;
    case SDL_CONTROLLER_BUTTON_RIGHTSTICK: return XINPUT_GAMEPAD_RIGHT_THUMB;
    case SDL_CONTROLLER_BUTTON_LEFTSHOULDER: return XINPUT_GAMEPAD_LEFT_SHOULDER;
    case SDL_CONTROLLER_BUTTON_RIGHTSHOULDER: return XINPUT_GAMEPAD_RIGHT_SHOULDER;
    case SDL_CONTROLLER_BUTTON_DPAD_UP: return XINPUT_GAMEPAD_DPAD_UP;
    case SDL_CONTROLLER_BUTTON_DPAD_DOWN: return XINPUT_GAMEPAD_DPAD_DOWN;
    case SDL_CONTROLLER_BUTTON_DPAD_LEFT: return XINPUT_GAMEPAD_DPAD_LEFT;
    case SDL_CONTROLLER_BUTTON_DPAD_RIGHT: return XINPUT_GAMEPAD_DPAD_RIGHT;
    default: return 0;
    }
}

// SDL's sticks grow downwards, the pads' upwards.
std::int16_t upwards(std::int16_t value) { return value == -32768 ? std::int16_t{32767} : static_cast<std::int16_t>(-value); }

std::uint8_t triggerByte(std::int16_t value)
{
    // Multiplies before dividing to keep the precision: 32767 gives 255 and 16383 gives 127. The
    // largest product, 32767 * 255, fits easily in 32 bits. Negative values count as released.
    return static_cast<std::uint8_t>(std::clamp<std::int32_t>(value, 0, 32767) * 255 / 32767);
}

} // namespace

// Everything the backend holds, and at the same time the pad library that loadXInput returns.
// Joysticks and pad slots are linked by SDL's instance id, not by position.
class SdlBackend::State final : public XInputLibrary {
public:
    // One opened joystick with its SDL handles and its DirectInput device. It has no destructor,
    // so copying or moving an entry leaves the handles open; ~State closes them.
    struct Joystick {
        SDL_Joystick* joystick = nullptr;
        SDL_GameController* controller = nullptr; // set for a pad
        // The id SDL's events carry, unlike the device index used for opening.
        SDL_JoystickID id = -1;
        SDL_JoystickGUID guid{};
        std::uint32_t vendorProduct = 0;
        std::shared_ptr<PhysicalDevice> device;
        // The axis and hat counts are kept because they give the position of an event's object in
        // the device: axes come first, then hats, then buttons.
        int axes = 0;
        int hats = 0;
    };

    struct Pad {
        SDL_JoystickID id = -1; // -1: not connected
        XINPUT_STATE state;
    };

    ~State() override
    {
        for (Joystick& joystick : joysticks) {
            // The controller and the joystick were opened by separate calls, so each needs its own
            // close. This has to happen before the controller subsystem is quit.
            if (joystick.controller != nullptr) {
                SDL_GameControllerClose(joystick.controller);
            }
            if (joystick.joystick != nullptr) {
                SDL_JoystickClose(joystick.joystick);
            }
        }
    }

    DWORD XInputGetState(DWORD userIndex, XINPUT_STATE* state) override
    {
        const std::lock_guard guard(padLock);
        // A null state is answered like an empty slot. The lock is held through the copy below, so
        // a reader never sees half of an event's change.
        if (userIndex >= XUSER_MAX_COUNT || pads[userIndex].id < 0 || state == nullptr) {
            return ERROR_DEVICE_NOT_CONNECTED;
        }
        *state = pads[userIndex].state;
        return ERROR_SUCCESS;
    }

    DWORD XInputSetState(DWORD userIndex, XINPUT_VIBRATION* vibration) override
    {
        SDL_GameController* controller = padController(userIndex);
        if (controller == nullptr || vibration == nullptr) {
            return ERROR_DEVICE_NOT_CONNECTED;
        }
        // SDL takes the low-frequency motor first, which is the left one in XInput. The result is
        // not passed on, so a pad that cannot rumble still answers ERROR_SUCCESS.
        SDL_GameControllerRumble(controller, vibration->wLeftMotorSpeed, vibration->wRightMotorSpeed, kRumbleMs);
        return ERROR_SUCCESS;
    }

    DWORD XInputGetCapabilities(DWORD userIndex, DWORD /*flags*/, XINPUT_CAPABILITIES* capabilities) override
    {
        if (padController(userIndex) == nullptr || capabilities == nullptr) {
            return ERROR_DEVICE_NOT_CONNECTED;
        }
        *capabilities = XINPUT_CAPABILITIES{};
        capabilities->Type = XINPUT_DEVTYPE_GAMEPAD;
        capabilities->SubType = XINPUT_DEVSUBTYPE_GAMEPAD;
        // The same full-range values for every pad; SDL is not asked what the motors can do.
        capabilities->Vibration = {0xFFFF, 0xFFFF};
        return ERROR_SUCCESS;
    }

    // Resolves a user index to SDL's controller, null for an index out of range, an empty slot or
    // a controller SDL does not have open.
    SDL_GameController* padController(DWORD userIndex)
    {
        SDL_JoystickID id = -1;
        {
            const std::lock_guard guard(padLock);
            if (userIndex >= XUSER_MAX_COUNT) {
                return nullptr;
            }
            // Only the id is copied under the lock; the SDL lookup happens after it is released.
            id = pads[userIndex].id;
        }
        return id < 0 ? nullptr : SDL_GameControllerFromInstanceID(id);
    }

    // Opens every attached joystick once; later ones are not seen.
    void enumerate()
    {
        if (enumerated) {
            return;
        }
        // Set before the loop and whatever it finds, so a first call with no joystick attached
        // also settles the list.
        enumerated = true;
        const int count = SDL_NumJoysticks();
        // A negative count, SDL's sign of an error, simply opens nothing.
        for (int index = 0; index < count; ++index) {
            open(index);
        }
    }

    // Opens one joystick, describes it as a DirectInput device and, for a pad, gives it a user
    // index. The entry joins the list only at the end, so a failure on the way must close what is
    // already open.
    void open(int index)
    {
        Joystick entry;
        const bool isPad = SDL_IsGameController(index) == SDL_TRUE;
        if (isPad) {
            entry.controller = SDL_GameControllerOpen(index);
        }
        // Opened for pads too, since the device is built from the raw axes, hats and buttons, not
        // from SDL's controller mapping.
        entry.joystick = SDL_JoystickOpen(index);
        if (entry.joystick == nullptr) {
            // The entry is about to be dropped and ~State will never see it, so the controller is
            // closed here.
            if (entry.controller != nullptr) {
                SDL_GameControllerClose(entry.controller);
            }
            return;
        }
        entry.id = SDL_JoystickInstanceID(entry.joystick);
        entry.guid = SDL_JoystickGetGUID(entry.joystick);
        // Vendor in the low half and product in the high half, as isXInputProduct expects: 0x1234
        // and 0x5678 give 0x56781234.
        entry.vendorProduct = static_cast<std::uint32_t>(SDL_JoystickGetVendor(entry.joystick)) |
                              (static_cast<std::uint32_t>(SDL_JoystickGetProduct(entry.joystick)) << 16);
        // SDL answers a negative number on error; treating it as 0 keeps the object positions
        // computed from these counts valid.
        entry.axes = std::max(0, SDL_JoystickNumAxes(entry.joystick));
        entry.hats = std::max(0, SDL_JoystickNumHats(entry.joystick));
        const int buttons = std::max(0, SDL_JoystickNumButtons(entry.joystick));

        DeviceDescription description;
        // The instance GUID names this opening of the joystick; the product GUID carries the
        // vendor and product ids first, then SDL's own GUID bytes.
        description.instance = GUID{static_cast<std::uint32_t>(entry.id), 0x5344, 0x4C4A, {'j', 'o', 'y', 's', 't', 'i', 'c', 'k'}};
        description.product.Data1 = entry.vendorProduct;
        // Bytes are joined low byte first: 0x03 followed by 0x00 gives 0x0003.
        description.product.Data2 = static_cast<std::uint16_t>(entry.guid.data[0] | (entry.guid.data[1] << 8));
        description.product.Data3 = static_cast<std::uint16_t>(entry.guid.data[12] | (entry.guid.data[13] << 8));
        std::copy_n(entry.guid.data + 4, 8, description.product.Data4);
        description.name = wideName(SDL_JoystickName(entry.joystick), u"Joystick");
        description.polled = true;
        // SDL's own type goes first, and isPad only decides for types not named here. A wheel that
        // SDL also maps as a controller is thus listed as a driving device, yet still gets a pad
        // slot.
        switch (SDL_JoystickGetType(entry.joystick)) {
        case SDL_JOYSTICK_TYPE_WHEEL: description.devType = DI8DEVTYPE_DRIVING; break;
        case SDL_JOYSTICK_TYPE_GAMECONTROLLER:
            description.devType = DI8DEVTYPE_GAMEPAD | (DI8DEVTYPEGAMEPAD_STANDARD << 8);
            break;
        default: description.devType = isPad ? DI8DEVTYPE_GAMEPAD | (DI8DEVTYPEGAMEPAD_STANDARD << 8) : DI8DEVTYPE_JOYSTICK; break;
        }
        // The order of these three loops is a contract with onSdlEvent, which works out object
        // positions from it. With 2 axes and 1 hat, the hat is object 2 and the first button
        // object 3. Instance numbers start again at 0 for each kind.
        for (int i = 0; i < entry.axes; ++i) {
            description.objects.push_back({DIDFT_ABSAXIS | DIDFT_MAKEINSTANCE(static_cast<DWORD>(i)), numbered(u"Axis ", i + 1)});
        }
        for (int i = 0; i < entry.hats; ++i) {
            description.objects.push_back({DIDFT_POV | DIDFT_MAKEINSTANCE(static_cast<DWORD>(i)), numbered(u"POV ", i + 1)});
        }
        for (int i = 0; i < buttons; ++i) {
            description.objects.push_back({DIDFT_PSHBUTTON | DIDFT_MAKEINSTANCE(static_cast<DWORD>(i)), numbered(u"Button ", i + 1)});
        }
        entry.device = std::make_shared<PhysicalDevice>(std::move(description));
        entry.device->foreground = [](HWND window) { return window::isForegroundWindow(window); };
        // Motion events tell only of changes, so the current positions are put in now; otherwise a
        // lever resting off centre would read wrong until it moved.
        for (int i = 0; i < entry.axes; ++i) {
            entry.device->report(static_cast<std::size_t>(i), SDL_JoystickGetAxis(entry.joystick, i), 0);
        }
        // Pads take the user indexes in the order they are found.
        if (entry.controller != nullptr) {
            const std::lock_guard guard(padLock);
            // A fifth pad gets no slot but keeps its DirectInput device. padsSeen only grows, so a
            // slot freed by unplugging is not handed out again.
            if (padsSeen < XUSER_MAX_COUNT) {
                pads[padsSeen].id = entry.id;
            }
            ++padsSeen;
        }
        joysticks.push_back(std::move(entry));
    }

    // The pointer goes into the vector, so it is good only until another joystick is opened. Null
    // means an id that enumerate did not open.
    Joystick* find(SDL_JoystickID id)
    {
        for (Joystick& joystick : joysticks) {
            if (joystick.id == id) {
                return &joystick;
            }
        }
        return nullptr;
    }

    // Applies a change to the pad with this id and does nothing when no slot has it. `change` runs
    // under padLock, which is not recursive, so it must not call anything that takes the lock.
    void padEvent(SDL_JoystickID id, const std::function<void(XINPUT_GAMEPAD&)>& change)
    {
        const std::lock_guard guard(padLock);
        for (Pad& pad : pads) {
            if (pad.id == id) {
                XINPUT_GAMEPAD next = pad.state.Gamepad;
                change(next);
                // XInput callers compare packet numbers to see whether anything changed, so the
                // number moves only when the state really differs. The change is therefore made on
                // a copy and compared first.
                if (!(next == pad.state.Gamepad)) {
                    pad.state.Gamepad = next;
                    ++pad.state.dwPacketNumber;
                }
                return;
            }
        }
    }

    void removed(SDL_JoystickID id)
    {
        {
            const std::lock_guard guard(padLock);
            for (Pad& pad : pads) {
                if (pad.id == id) {
                    // Empties the slot, so XInput calls for this index answer
                    // ERROR_DEVICE_NOT_CONNECTED from now on.
                    pad.id = -1;
                }
            }
        }
        if (Joystick* joystick = find(id)) {
            // The entry and its handles stay until the backend goes. The device is only marked,
            // which makes CreateDevice refuse it and an attached-only enumeration skip it.
            joystick->device->setAttached(false);
        }
    }

    // These two exist from the start, whether or not the controller subsystem comes up.
    std::shared_ptr<PhysicalDevice> keyboard = std::make_shared<PhysicalDevice>(keyboardDescription());
    std::shared_ptr<PhysicalDevice> mouse = std::make_shared<PhysicalDevice>(mouseDescription());
    std::vector<Joystick> joysticks;
    bool enumerated = false;
    bool controllersStarted = false;
    // Guards pads and padsSeen, not the joystick list.
    std::mutex padLock;
    std::array<Pad, XUSER_MAX_COUNT> pads;
    std::size_t padsSeen = 0;
};

SdlBackend::SdlBackend() : m_state(std::make_unique<State>())
{
    // Joystick events arrive whether or not the window has the focus; the devices' cooperative
    // levels decide what is kept.
    SDL_SetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS, "1");
    // A failure here is not fatal: keyboard and mouse go on working, no joysticks are listed and
    // loadXInput gives null.
    m_state->controllersStarted = SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) == 0;
    const auto foreground = [](HWND window) { return window::isForegroundWindow(window); };
    m_state->keyboard->foreground = foreground;
    m_state->mouse->foreground = foreground;
    // Comes last, so the first event already finds the state complete.
    window::SdlWindowSystem::addEventTap(this);
}

SdlBackend::~SdlBackend()
{
    // Goes first, so no event can reach the state while it is taken down.
    window::SdlWindowSystem::removeEventTap(this);
    // Copied out because the flag is part of the state destroyed on the next line.
    const bool started = m_state->controllersStarted;
    // Closes the SDL handles, which has to happen while the subsystem is still running.
    m_state.reset();
    if (started) {
        SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
    }
}

HRESULT SdlBackend::createDirectInput(DWORD /*version*/, os::CriticalSection& inputLock, IDirectInput8W** object)
{
    // SDL delivers keyboard and mouse events through its video subsystem, so without it the
    // devices would stay silent. *object is not written in this case.
    if (SDL_WasInit(SDL_INIT_VIDEO) == 0) {
        return DIERR_DEVICENOTREG;
    }
    if (m_state->controllersStarted) {
        m_state->enumerate();
    }
    std::vector<std::shared_ptr<PhysicalDevice>> devices{m_state->keyboard, m_state->mouse};
    // The new object shares ownership of the devices, including those already unplugged, which it
    // lists as not attached.
    for (const State::Joystick& joystick : m_state->joysticks) {
        devices.push_back(joystick.device);
    }
    *object = new DirectInputObject(std::move(devices), inputLock);
    return DI_OK;
}

XInputLibrary* SdlBackend::loadXInput()
{
    if (!m_state->controllersStarted) {
        return nullptr;
    }
    // The pads have to be opened before the library is used, and this may be the first call to
    // need them.
    m_state->enumerate();
    // Still owned by the backend; the pointer is dead once the backend is destroyed.
    return m_state.get();
}

bool SdlBackend::isXInputProduct(std::uint32_t vendorProduct)
{
    // Looks only at joysticks already opened, so the answer is false for everything until
    // enumerate has run. Unplugged pads still match, as their entries are kept.
    return std::any_of(m_state->joysticks.begin(), m_state->joysticks.end(), [&](const State::Joystick& joystick) {
        return joystick.controller != nullptr && joystick.vendorProduct == vendorProduct;
    });
}

void SdlBackend::onSdlEvent(const SDL_Event& event)
{
    State& state = *m_state;
    // SDL stamps events with its own milliseconds; the devices use the tick count.
    const std::uint32_t now = GetTickCount();
    // How long the event waited in the queue, taken off the current tick count. With SDL at 5000,
    // a stamp of 4990 and a tick count of 900000, the event is reported at 899990.
    const std::uint32_t age = SDL_GetTicks() - std::min(event.common.timestamp, SDL_GetTicks());
    const std::uint32_t ms = now - age;
    switch (event.type) {
    case SDL_KEYDOWN:
    case SDL_KEYUP: {
        // A held key repeats its down event; the device is told only of the first press.
        if (event.key.repeat != 0) {
            return;
        }
        const std::uint8_t dik = dikOfScancode(event.key.keysym.scancode);
        // 0 means SDL's key has no scan code here, so the device is not searched for it.
        const int object = dik == 0 ? -1 : state.keyboard->findInstance(DIDFT_BUTTON, dik);
        if (object >= 0) {
            state.keyboard->report(static_cast<std::size_t>(object), event.type == SDL_KEYDOWN ? 0x80 : 0, ms);
        }
        return;
    }
    case SDL_MOUSEMOTION:
        // SDL also makes mouse motion out of touches; that is left out.
        if (event.motion.which == SDL_TOUCH_MOUSEID) {
            return;
        }
        if (event.motion.xrel != 0) {
            state.mouse->report(kMouseX, event.motion.xrel, ms);
        }
        if (event.motion.yrel != 0) {
            state.mouse->report(kMouseY, event.motion.yrel, ms);
        }
        return;
    case SDL_MOUSEWHEEL: {
        std::int32_t notches = event.wheel.y;
        // With a flipped wheel SDL reports the opposite sign, which is turned back here.
        if (event.wheel.direction == SDL_MOUSEWHEEL_FLIPPED) {
            notches = -notches;
        }
        if (notches != 0) {
            // One notch is WHEEL_DELTA units, so two notches give 240. Clamping first keeps the
            // product within 32 bits.
            state.mouse->report(kMouseWheel, std::clamp(notches, -0xFFFF, 0xFFFF) * WHEEL_DELTA, ms);
        }
        return;
    }
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP: {
        std::size_t object = 0;
        switch (event.button.button) {
        case SDL_BUTTON_LEFT: object = kMouseLeft; break;
        case SDL_BUTTON_RIGHT: object = kMouseRight; break;
        case SDL_BUTTON_MIDDLE: object = kMouseMiddle; break;
        case SDL_BUTTON_X1: object = kMouseSide1; break;
        case SDL_BUTTON_X2: object = kMouseSide2; break;
        // Further buttons have no object on the mouse device and are dropped.
        default: return;
        }
        state.mouse->report(object, event.type == SDL_MOUSEBUTTONDOWN ? 0x80 : 0, ms);
        return;
    }
    case SDL_JOYAXISMOTION:
        // The bound matters: an axis number past the count would land on the position of a hat or
        // a button.
        if (State::Joystick* joystick = state.find(event.jaxis.which); joystick != nullptr && event.jaxis.axis < joystick->axes) {
            joystick->device->report(event.jaxis.axis, event.jaxis.value, ms);
        }
        return;
    case SDL_JOYHATMOTION:
        if (State::Joystick* joystick = state.find(event.jhat.which); joystick != nullptr && event.jhat.hat < joystick->hats) {
            // Hats follow the axes: with 6 axes, hat 0 is object 6.
            joystick->device->report(static_cast<std::size_t>(joystick->axes + event.jhat.hat), povAngle(event.jhat.value), ms);
        }
        return;
    case SDL_JOYBUTTONDOWN:
    case SDL_JOYBUTTONUP:
        if (State::Joystick* joystick = state.find(event.jbutton.which)) {
            // Buttons follow axes and hats: with 6 axes and 1 hat, button 0 is object 7.
            joystick->device->report(static_cast<std::size_t>(joystick->axes + joystick->hats + event.jbutton.button),
                                     event.type == SDL_JOYBUTTONDOWN ? 0x80 : 0, ms);
        }
        return;
    case SDL_CONTROLLERAXISMOTION: {
        const std::int16_t value = event.caxis.value;
        const std::uint8_t axis = event.caxis.axis;
        // The same movement also arrives as SDL_JOYAXISMOTION, which feeds the DirectInput device;
        // this event serves only the pad slot.
        state.padEvent(event.caxis.which, [&](XINPUT_GAMEPAD& pad) {
            switch (axis) {
            case SDL_CONTROLLER_AXIS_LEFTX: pad.sThumbLX = value; break;
            // SDL's -20000 becomes 20000. Its extreme of -32768 becomes 32767, because 32768 does
            // not fit in 16 bits.
            case SDL_CONTROLLER_AXIS_LEFTY: pad.sThumbLY = upwards(value); break;
            case SDL_CONTROLLER_AXIS_RIGHTX: pad.sThumbRX = value; break;
            case SDL_CONTROLLER_AXIS_RIGHTY: pad.sThumbRY = upwards(value); break;
            case SDL_CONTROLLER_AXIS_TRIGGERLEFT: pad.bLeftTrigger = triggerByte(value); break;
            case SDL_CONTROLLER_AXIS_TRIGGERRIGHT: pad.bRightTrigger = triggerByte(value); break;
            default: break;
            }
        });
        return;
    }
    case SDL_CONTROLLERBUTTONDOWN:
    case SDL_CONTROLLERBUTTONUP: {
        const std::uint16_t mask = padButtonMask(event.cbutton.button);
        const bool down = event.type == SDL_CONTROLLERBUTTONDOWN;
        state.padEvent(event.cbutton.which, [&](XINPUT_GAMEPAD& pad) {
            // Touches only this button's bit, so other buttons held at the same time stay down.
            pad.wButtons = static_cast<std::uint16_t>(down ? (pad.wButtons | mask) : (pad.wButtons & ~mask));
        });
        return;
    }
    // For a removal `which` is the instance id, the value the entries and slots are matched by.
    case SDL_JOYDEVICEREMOVED: state.removed(event.jdevice.which); return;
    case SDL_WINDOWEVENT:
        // Only losing the focus needs action here. The pad slots are left as they are, so XInput
        // keeps reading live states in the background.
        if (event.window.event == SDL_WINDOWEVENT_FOCUS_LOST) {
            state.keyboard->focusLost();
            state.mouse->focusLost();
            for (const State::Joystick& joystick : state.joysticks) {
                joystick.device->focusLost();
            }
        }
        return;
    default: return;
    }
}

} // namespace input
