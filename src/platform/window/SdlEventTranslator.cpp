/*
 * Turns each SDL event into zero or more Win32-style messages, appended to a queue the caller
 * owns. Key, button and wheel cases first refresh the remembered state, then build their messages
 * from it. Key events supply the modifiers that later mouse messages report, so events must be fed
 * in the order SDL delivered them. The window handle in each message comes from the lookup
 * function, given the event's SDL window id. Keys, buttons and text that cannot be mapped leave
 * the queue untouched.
 */
#include "platform/window/SdlEventTranslator.h"

#include "platform/os/Utf.h"

#include <SDL.h>

#include <algorithm>
#include <optional>
#include <string>

namespace window {

namespace {

// The most notches whose delta still fits a signed 16-bit word: 0x7FFF / 120 is 273, and 273 * 120
// is 32760, while 274 would give 32880 and wrap to a negative number.
constexpr std::int32_t kMaxNotches = 0x7FFF / WHEEL_DELTA;

tagMSG messageOf(HWND window, std::uint32_t id, WPARAM wParam, LPARAM lParam)
{
    tagMSG message;
    message.hwnd = window;
    message.message = id;
    message.wParam = wParam;
    message.lParam = lParam;
    return message;
}

// Keys that the system turns into a character of their own besides the key message.
std::optional<char16_t> controlCharacterOf(std::uint32_t virtualKey)
{
    switch (virtualKey) {
    case VK_BACK: return u'\b';
    case VK_TAB: return u'\t';
    case VK_RETURN: return u'\r';
    case VK_ESCAPE: return u'\x1B';
    default: return std::nullopt;
    }
}

// Gives 0 for buttons other than left, right and middle; translate takes that as the sign to drop
// the event before any state changes.
std::uint32_t buttonBit(std::uint8_t button)
{
    switch (button) {
    case SDL_BUTTON_LEFT: return MK_LBUTTON;
    case SDL_BUTTON_RIGHT: return MK_RBUTTON;
    case SDL_BUTTON_MIDDLE: return MK_MBUTTON;
    default: return 0;
    }
}

} // namespace

// Tries the layout's letter first, then the physical position. On a French layout the key at
// SDL_SCANCODE_Q has keycode 'a' and gives 'A'. A layout whose keycodes lie outside a to z, such
// as a Cyrillic one, falls through to the position, so letter shortcuts still work there.
std::uint32_t SdlEventTranslator::virtualKey(std::int32_t keycode, std::int32_t scancode)
{
    // Letters follow the keyboard layout, as the system's letter keys do.
    if (keycode >= 'a' && keycode <= 'z') {
        return static_cast<std::uint32_t>(keycode - 'a' + 'A');
    }
    if (scancode >= SDL_SCANCODE_A && scancode <= SDL_SCANCODE_Z) {
        return static_cast<std::uint32_t>('A' + (scancode - SDL_SCANCODE_A));
    }
    // The range offsets rely on SDL numbering these scancodes consecutively: SDL_SCANCODE_4 is
    // three past SDL_SCANCODE_1 and gives '4'.
    if (scancode >= SDL_SCANCODE_1 && scancode <= SDL_SCANCODE_9) {
        return static_cast<std::uint32_t>('1' + (scancode - SDL_SCANCODE_1));
    }
    if (scancode >= SDL_SCANCODE_F1 && scancode <= SDL_SCANCODE_F12) {
        return VK_F1 + static_cast<std::uint32_t>(scancode - SDL_SCANCODE_F1);
    }
    // SDL_SCANCODE_KP_5 gives VK_NUMPAD0 + 1 + 4, which is VK_NUMPAD5. Num Lock plays no part in
    // the result.
    if (scancode >= SDL_SCANCODE_KP_1 && scancode <= SDL_SCANCODE_KP_9) {
        return VK_NUMPAD0 + 1 + static_cast<std::uint32_t>(scancode - SDL_SCANCODE_KP_1);
    }
    switch (scancode) {
    // SDL places 0 after 9, on the main row and the keypad alike, so neither zero fits the ranges
    // above.
    case SDL_SCANCODE_0: return '0';
    case SDL_SCANCODE_KP_0: return VK_NUMPAD0;
    case SDL_SCANCODE_RETURN:
    case SDL_SCANCODE_KP_ENTER: return VK_RETURN;
    case SDL_SCANCODE_ESCAPE: return VK_ESCAPE;
    case SDL_SCANCODE_BACKSPACE: return VK_BACK;
    case SDL_SCANCODE_TAB: return VK_TAB;
    case SDL_SCANCODE_SPACE: return VK_SPACE;
    case SDL_SCANCODE_MINUS: return VK_OEM_MINUS;
    case SDL_SCANCODE_EQUALS: return VK_OEM_PLUS;
    case SDL_SCANCODE_LEFTBRACKET: return VK_OEM_4;
    case SDL_SCANCODE_RIGHTBRACKET: return VK_OEM_6;
    case SDL_SCANCODE_BACKSLASH:
    case SDL_SCANCODE_NONUSBACKSLASH: return VK_OEM_5;
    case SDL_SCANCODE_SEMICOLON: return VK_OEM_1;
    case SDL_SCANCODE_APOSTROPHE: return VK_OEM_7;
    case SDL_SCANCODE_GRAVE: return VK_OEM_3;
    case SDL_SCANCODE_COMMA: return VK_OEM_COMMA;
    case SDL_SCANCODE_PERIOD: return VK_OEM_PERIOD;
    case SDL_SCANCODE_SLASH: return VK_OEM_2;
    case SDL_SCANCODE_CAPSLOCK: return VK_CAPITAL;
    case SDL_SCANCODE_PRINTSCREEN: return VK_SNAPSHOT;
    case SDL_SCANCODE_SCROLLLOCK: return VK_SCROLL;
    case SDL_SCANCODE_PAUSE: return VK_PAUSE;
    case SDL_SCANCODE_INSERT: return VK_INSERT;
    case SDL_SCANCODE_HOME: return VK_HOME;
    case SDL_SCANCODE_PAGEUP: return VK_PRIOR;
    case SDL_SCANCODE_DELETE: return VK_DELETE;
    case SDL_SCANCODE_END: return VK_END;
    case SDL_SCANCODE_PAGEDOWN: return VK_NEXT;
    case SDL_SCANCODE_RIGHT: return VK_RIGHT;
    case SDL_SCANCODE_LEFT: return VK_LEFT;
    case SDL_SCANCODE_DOWN: return VK_DOWN;
    case SDL_SCANCODE_UP: return VK_UP;
    case SDL_SCANCODE_NUMLOCKCLEAR: return VK_NUMLOCK;
    case SDL_SCANCODE_KP_DIVIDE: return VK_DIVIDE;
    case SDL_SCANCODE_KP_MULTIPLY: return VK_MULTIPLY;
    case SDL_SCANCODE_KP_MINUS: return VK_SUBTRACT;
    case SDL_SCANCODE_KP_PLUS: return VK_ADD;
    case SDL_SCANCODE_KP_PERIOD: return VK_DECIMAL;
    // Left and right modifiers share the general code, so the receiver cannot tell the sides apart
    // by it.
    case SDL_SCANCODE_LCTRL:
    case SDL_SCANCODE_RCTRL: return VK_CONTROL;
    case SDL_SCANCODE_LSHIFT:
    case SDL_SCANCODE_RSHIFT: return VK_SHIFT;
    case SDL_SCANCODE_LALT:
    case SDL_SCANCODE_RALT: return VK_MENU;
    default: return 0;
    }
}

// Builds the low word of wParam for button and wheel messages. Shift and Ctrl come from the last
// key event, since the mouse events handled here do not update them.
WPARAM SdlEventTranslator::mouseKeyState() const
{
    WPARAM state = m_buttons;
    if ((m_modifiers & KMOD_SHIFT) != 0) {
        state |= MK_SHIFT;
    }
    if ((m_modifiers & KMOD_CTRL) != 0) {
        state |= MK_CONTROL;
    }
    return state;
}

void SdlEventTranslator::translate(const SDL_Event& event, std::deque<tagMSG>& messages)
{
    switch (event.type) {
    case SDL_QUIT: messages.push_back(messageOf(m_lookup(0), WM_DESTROY, 0, 0)); return;
    case SDL_WINDOWEVENT: {
        HWND window = m_lookup(event.window.windowID);
        switch (event.window.event) {
        case SDL_WINDOWEVENT_CLOSE: messages.push_back(messageOf(window, WM_DESTROY, 0, 0)); return;
        // The new width goes in the low word of lParam and the height in the high word.
        case SDL_WINDOWEVENT_SIZE_CHANGED:
            messages.push_back(
                messageOf(window, WM_SIZE, SIZE_RESTORED, MAKELPARAM(event.window.data1, event.window.data2)));
            return;
        case SDL_WINDOWEVENT_FOCUS_GAINED: messages.push_back(messageOf(window, WM_ACTIVATE, WA_ACTIVE, 0)); return;
        case SDL_WINDOWEVENT_FOCUS_LOST: messages.push_back(messageOf(window, WM_ACTIVATE, WA_INACTIVE, 0)); return;
        case SDL_WINDOWEVENT_EXPOSED: messages.push_back(messageOf(window, WM_PAINT, 0, 0)); return;
        // The low word says the pointer is in the client area and the high word names the mouse
        // message behind the request.
        case SDL_WINDOWEVENT_ENTER:
            messages.push_back(messageOf(window, WM_SETCURSOR, reinterpret_cast<WPARAM>(window),
                                         MAKELPARAM(static_cast<std::int32_t>(HTCLIENT),
                                                    static_cast<std::int32_t>(WM_MOUSEMOVE))));
            return;
        default: return;
        }
    }
    case SDL_KEYDOWN:
    case SDL_KEYUP: {
        const SDL_KeyboardEvent& key = event.key;
        // Stored before the mapping check, so even a key without a virtual-key code refreshes the
        // modifiers for later mouse messages.
        m_modifiers = key.keysym.mod;
        const std::uint32_t code = virtualKey(key.keysym.sym, key.keysym.scancode);
        if (code == 0) {
            return;
        }
        const bool down = event.type == SDL_KEYDOWN;
        // Alt held (the Alt key itself included) makes it a system key.
        const bool alt = (key.keysym.mod & KMOD_ALT) != 0 || code == VK_MENU;
        // Bits 0 to 15 hold a repeat count of 1, and bits 16 to 23 the low byte of the SDL
        // scancode.
        LPARAM lParam = 1 | (static_cast<LPARAM>(key.keysym.scancode & 0xFF) << 16);
        if (alt) {
            lParam |= KF_ALTDOWN_BIT;
        }
        // A release reports the key as previously down and now going up. A press carries the
        // previously-down bit only when it is an auto-repeat, which lets the receiver tell a first
        // press from a held key.
        if (!down) {
            lParam |= KF_REPEAT_BIT | KF_UP_BIT;
        } else if (key.repeat != 0) {
            lParam |= KF_REPEAT_BIT;
        }
        const std::uint32_t id = down ? (alt ? WM_SYSKEYDOWN : WM_KEYDOWN) : (alt ? WM_SYSKEYUP : WM_KEYUP);
        HWND window = m_lookup(key.windowID);
        messages.push_back(messageOf(window, id, code, lParam));
        // The character follows its key-down in the queue. Enter gives WM_KEYDOWN with VK_RETURN,
        // then WM_CHAR with '\r'; with Ctrl or Alt held only the key message is sent.
        if (down && !alt && (key.keysym.mod & KMOD_CTRL) == 0) {
            if (const std::optional<char16_t> character = controlCharacterOf(code)) {
                messages.push_back(messageOf(window, WM_CHAR, *character, lParam));
            }
        }
        return;
    }
    case SDL_TEXTINPUT: {
        // Text that fails to convert is dropped whole, so no partial characters reach the queue.
        const std::optional<std::u16string> text = os::utf8ToUtf16(event.text.text);
        if (!text) {
            return;
        }
        HWND window = m_lookup(event.text.windowID);
        // A character beyond the 16-bit range takes two messages, high surrogate first: U+1F600
        // arrives as 0xD83D, then 0xDE00. The receiver has to join them.
        for (const char16_t unit : *text) {
            messages.push_back(messageOf(window, WM_CHAR, unit, 1));
        }
        return;
    }
    // Motion queues no message; it only updates state. The button bits are replaced rather than
    // merged, so a press or release that was never seen here is corrected by the next movement.
    case SDL_MOUSEMOTION:
        m_pointerX = event.motion.x;
        m_pointerY = event.motion.y;
        m_buttons = (event.motion.state & SDL_BUTTON_LMASK ? MK_LBUTTON : 0) |
                    (event.motion.state & SDL_BUTTON_RMASK ? MK_RBUTTON : 0) |
                    (event.motion.state & SDL_BUTTON_MMASK ? MK_MBUTTON : 0);
        return;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP: {
        const SDL_MouseButtonEvent& button = event.button;
        const std::uint32_t bit = buttonBit(button.button);
        if (bit == 0) {
            return;
        }
        const bool down = event.type == SDL_MOUSEBUTTONDOWN;
        // Updated before mouseKeyState is called, so a press includes its own button and a release
        // does not. With left held (1), pressing right sends 3; releasing left then sends 2.
        m_buttons = down ? (m_buttons | bit) : (m_buttons & ~bit);
        m_pointerX = button.x;
        m_pointerY = button.y;
        std::uint32_t id = 0;
        switch (bit) {
        case MK_LBUTTON: id = down ? WM_LBUTTONDOWN : WM_LBUTTONUP; break;
        case MK_RBUTTON: id = down ? WM_RBUTTONDOWN : WM_RBUTTONUP; break;
        // Only the middle button gets here, because a zero bit has already returned.
        default: id = down ? WM_MBUTTONDOWN : WM_MBUTTONUP; break;
        }
        messages.push_back(messageOf(m_lookup(button.windowID), id, mouseKeyState(), MAKELPARAM(button.x, button.y)));
        return;
    }
    case SDL_MOUSEWHEEL: {
        const SDL_MouseWheelEvent& wheel = event.wheel;
        std::int32_t notches = wheel.y;
        // A flipped wheel reports its values negated, so the sign is turned back to keep positive
        // meaning away from the user.
        if (wheel.direction == SDL_MOUSEWHEEL_FLIPPED) {
            notches = -notches;
        }
        // Purely horizontal scrolling ends here, without touching the stored pointer position.
        if (notches == 0) {
            return;
        }
        // The delta travels as a signed 16-bit word.
        notches = std::clamp(notches, -kMaxNotches, kMaxNotches);
        m_pointerX = wheel.mouseX;
        m_pointerY = wheel.mouseY;
        // Going through the unsigned 16-bit type stops a negative delta from spreading its sign
        // bits above the high word. One notch back is -120, or 0xFF88, so wParam becomes
        // 0xFF880000 plus the key state.
        const auto delta = static_cast<std::uint16_t>(static_cast<std::int16_t>(notches * WHEEL_DELTA));
        const WPARAM wParam = (static_cast<WPARAM>(delta) << 16) | mouseKeyState();
        messages.push_back(
            messageOf(m_lookup(wheel.windowID), WM_MOUSEWHEEL, wParam, MAKELPARAM(m_pointerX, m_pointerY)));
        return;
    }
    default: return;
    }
}

} // namespace window
