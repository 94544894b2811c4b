#pragma once
// The players' backend over SDL: the keyboard and the mouse from the SDL window system's event
// pump, SDL game controllers as the pad library's pads (with rumble), every joystick also as a
// DirectInput controller, product GUIDs from SDL's vendor and product ids. Everything is pumped
// on the main thread; the devices' ring buffers are filled under the input lock.

#include "platform/input/Backend.h"
#include "platform/window/SdlWindowSystem.h"

#include <memory>

namespace input {

class SdlBackend final : public Backend, private window::SdlEventTap {
public:
    // Starts SDL's game-controller subsystem (the joysticks without it where it cannot) and
    // taps the window system's events.
    SdlBackend();
    ~SdlBackend() override;

    // Fails (DIERR_DEVICENOTREG) while SDL's video, and so the window's event pump, is not running.
    HRESULT createDirectInput(DWORD version, os::CriticalSection& inputLock, IDirectInput8W** object) override;
    XInputLibrary* loadXInput() override;
    bool isXInputProduct(std::uint32_t vendorProduct) override;

private:
    class State;

    void onSdlEvent(const SDL_Event& event) override;

    std::unique_ptr<State> m_state;
};

} // namespace input
