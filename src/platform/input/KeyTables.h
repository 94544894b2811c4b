#pragma once
// The keyboard's tables: SDL's key positions (scancodes) to the keyboard's scan codes (DIK
// values, the keyboard device's button instances), scan codes to virtual-key codes as the window
// messages carry them, and scan codes to the names the keyboard device gives its buttons.

#include <cstdint>
#include <span>

namespace input {

// Scan codes the input library's callers name.
constexpr std::uint8_t DIK_ESCAPE = 0x01;
constexpr std::uint8_t DIK_RETURN = 0x1C;
constexpr std::uint8_t DIK_LCONTROL = 0x1D;
constexpr std::uint8_t DIK_LSHIFT = 0x2A;
constexpr std::uint8_t DIK_RSHIFT = 0x36;
constexpr std::uint8_t DIK_SPACE = 0x39;
constexpr std::uint8_t DIK_F1 = 0x3B;
constexpr std::uint8_t DIK_F5 = 0x3F;
constexpr std::uint8_t DIK_F9 = 0x43;
constexpr std::uint8_t DIK_RCONTROL = 0x9D;
constexpr std::uint8_t DIK_UP = 0xC8;
constexpr std::uint8_t DIK_LEFT = 0xCB;
constexpr std::uint8_t DIK_RIGHT = 0xCD;
constexpr std::uint8_t DIK_DOWN = 0xD0;
constexpr std::uint8_t DIK_A = 0x1E;

// The scan code of an SDL scancode, 0 for a key the keyboard device does not serve.
std::uint8_t dikOfScancode(std::int32_t scancode);
// The virtual-key code of a scan code (both shift keys VK_SHIFT, both control keys VK_CONTROL,
// both Alt keys VK_MENU, as the key messages have them); 0 for none.
std::uint32_t virtualKeyOfDik(std::uint8_t dik);
// The key's name ("Esc", "A", "Right Ctrl"), null for a scan code without a key.
const char16_t* keyNameOfDik(std::uint8_t dik);
// Every scan code the keyboard device serves, ascending.
std::span<const std::uint8_t> keyboardDiks();

} // namespace input
