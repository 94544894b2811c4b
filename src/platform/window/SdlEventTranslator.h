#pragma once
#include "platform/window/WindowMessages.h"

#include <cstdint>
#include <deque>
#include <functional>

union SDL_Event;

namespace window {

// Turns SDL events into the window messages the window procedure takes: closing the window (or
// the process's quit request) into WM_DESTROY, size changes into WM_SIZE, focus into
// WM_ACTIVATE, exposure into WM_PAINT, the pointer entering into WM_SETCURSOR, keys into
// WM_KEYDOWN and WM_KEYUP with virtual-key codes (WM_SYSKEYDOWN and WM_SYSKEYUP while Alt is
// held), text into one WM_CHAR per UTF-16 unit, and buttons and the wheel into the mouse
// messages (a wheel notch is 120). It keeps the held buttons, the modifier keys and the
// pointer's last position for the messages that carry them. Other events give nothing.
class SdlEventTranslator {
public:
    // The window of an SDL window id; id 0 asks for the main window (the process's quit request).
    using WindowLookup = std::function<HWND(std::uint32_t windowId)>;

    explicit SdlEventTranslator(WindowLookup lookup) : m_lookup(std::move(lookup)) {}

    void translate(const SDL_Event& event, std::deque<tagMSG>& messages);

    // The virtual-key code of an SDL key (SDL_Keycode) at a position (SDL_Scancode); 0 for keys
    // without one.
    static std::uint32_t virtualKey(std::int32_t keycode, std::int32_t scancode);

private:
    WPARAM mouseKeyState() const;

    WindowLookup m_lookup;
    std::uint32_t m_buttons = 0; // MK_ bits of the held buttons
    std::uint16_t m_modifiers = 0; // SDL_Keymod of the last key event
    std::int32_t m_pointerX = 0;
    std::int32_t m_pointerY = 0;
};

} // namespace window
