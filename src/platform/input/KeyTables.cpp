/*
 * Answers all key lookups from one constant table with a row per key. Lookups by scan code search
 * the table itself, which works only while its rows stay sorted, so the order is checked at
 * compile time. Lookups by SDL scancode go through a reverse table built from the same rows on
 * first use, and the list of served scan codes is copied out at compile time. Adding a key
 * therefore means adding one row in its sorted place; the rest follows.
 */
#include "platform/input/KeyTables.h"

#include "platform/window/WindowMessages.h"

#include <SDL_scancode.h>

#include <algorithm>
#include <array>

namespace input {

namespace {

// Virtual-key codes the window messages do not name.
constexpr std::uint32_t kVkLeftWindows = 0x5B;
constexpr std::uint32_t kVkRightWindows = 0x5C;
constexpr std::uint32_t kVkApplications = 0x5D;

// One key as its three numberings and its name. Rows are read-only and live as long as the
// program, so pointers to them or to their names never dangle.
struct Key {
    // The sort key of the table, unique in it and never 0, which leaves 0 free to mean "no key".
    std::uint8_t dik;
    // Used as an array index by dikOfScancode, so it has to lie from 0 to SDL_NUM_SCANCODES - 1,
    // and two rows must not share one, or the later row would win.
    std::int32_t scancode;
    // Not unique: 0x1C and 0x9C both carry VK_RETURN, so a virtual key cannot be turned back into
    // one scan code.
    std::uint32_t virtualKey;
    const char16_t* name;
};

// One row per key, ascending by scan code.
constexpr Key kKeys[] = {
    {0x01, SDL_SCANCODE_ESCAPE, VK_ESCAPE, u"Esc"},
    {0x02, SDL_SCANCODE_1, '1', u"1"},
    {0x03, SDL_SCANCODE_2, '2', u"2"},
    {0x04, SDL_SCANCODE_3, '3', u"3"},
    {0x05, SDL_SCANCODE_4, '4', u"4"},
    {0x06, SDL_SCANCODE_5, '5', u"5"},
    {0x07, SDL_SCANCODE_6, '6', u"6"},
    {0x08, SDL_SCANCODE_7, '7', u"7"},
    {0x09, SDL_SCANCODE_8, '8', u"8"},
    {0x0A, SDL_SCANCODE_9, '9', u"9"},
    {0x0B, SDL_SCANCODE_0, '0', u"0"},
    {0x0C, SDL_SCANCODE_MINUS, VK_OEM_MINUS, u"-"},
    {0x0D, SDL_SCANCODE_EQUALS, VK_OEM_PLUS, u"="},
    {0x0E, SDL_SCANCODE_BACKSPACE, VK_BACK, u"Backspace"},
    {0x0F, SDL_SCANCODE_TAB, VK_TAB, u"Tab"},
    {0x10, SDL_SCANCODE_Q, 'Q', u"Q"},
    {0x11, SDL_SCANCODE_W, 'W', u"W"},
    {0x12, SDL_SCANCODE_E, 'E', u"E"},
    {0x13, SDL_SCANCODE_R, 'R', u"R"},
    {0x14, SDL_SCANCODE_T, 'T', u"T"},
    {0x15, SDL_SCANCODE_Y, 'Y', u"Y"},
    {0x16, SDL_SCANCODE_U, 'U', u"U"},
    {0x17, SDL_SCANCODE_I, 'I', u"I"},
    {0x18, SDL_SCANCODE_O, 'O', u"O"},
    {0x19, SDL_SCANCODE_P, 'P', u"P"},
    {0x1A, SDL_SCANCODE_LEFTBRACKET, VK_OEM_4, u"["},
    {0x1B, SDL_SCANCODE_RIGHTBRACKET, VK_OEM_6, u"]"},
    {0x1C, SDL_SCANCODE_RETURN, VK_RETURN, u"Enter"},
    {0x1D, SDL_SCANCODE_LCTRL, VK_CONTROL, u"Ctrl"},
    {0x1E, SDL_SCANCODE_A, 'A', u"A"},
    {0x1F, SDL_SCANCODE_S, 'S', u"S"},
    {0x20, SDL_SCANCODE_D, 'D', u"D"},
    {0x21, SDL_SCANCODE_F, 'F', u"F"},
    {0x22, SDL_SCANCODE_G, 'G', u"G"},
    {0x23, SDL_SCANCODE_H, 'H', u"H"},
    {0x24, SDL_SCANCODE_J, 'J', u"J"},
    {0x25, SDL_SCANCODE_K, 'K', u"K"},
    {0x26, SDL_SCANCODE_L, 'L', u"L"},
    {0x27, SDL_SCANCODE_SEMICOLON, VK_OEM_1, u";"},
    {0x28, SDL_SCANCODE_APOSTROPHE, VK_OEM_7, u"'"},
    {0x29, SDL_SCANCODE_GRAVE, VK_OEM_3, u"`"},
    {0x2A, SDL_SCANCODE_LSHIFT, VK_SHIFT, u"Shift"},
    {0x2B, SDL_SCANCODE_BACKSLASH, VK_OEM_5, u"\\"},
    {0x2C, SDL_SCANCODE_Z, 'Z', u"Z"},
    {0x2D, SDL_SCANCODE_X, 'X', u"X"},
    {0x2E, SDL_SCANCODE_C, 'C', u"C"},
    {0x2F, SDL_SCANCODE_V, 'V', u"V"},
    {0x30, SDL_SCANCODE_B, 'B', u"B"},
    {0x31, SDL_SCANCODE_N, 'N', u"N"},
    {0x32, SDL_SCANCODE_M, 'M', u"M"},
    {0x33, SDL_SCANCODE_COMMA, VK_OEM_COMMA, u","},
    {0x34, SDL_SCANCODE_PERIOD, VK_OEM_PERIOD, u"."},
    {0x35, SDL_SCANCODE_SLASH, VK_OEM_2, u"/"},
    {0x36, SDL_SCANCODE_RSHIFT, VK_SHIFT, u"Right Shift"},
    {0x37, SDL_SCANCODE_KP_MULTIPLY, VK_MULTIPLY, u"Num *"},
    {0x38, SDL_SCANCODE_LALT, VK_MENU, u"Alt"},
    {0x39, SDL_SCANCODE_SPACE, VK_SPACE, u"Space"},
    {0x3A, SDL_SCANCODE_CAPSLOCK, VK_CAPITAL, u"Caps Lock"},
    {0x3B, SDL_SCANCODE_F1, VK_F1, u"F1"},
    {0x3C, SDL_SCANCODE_F2, VK_F1 + 1, u"F2"},
    {0x3D, SDL_SCANCODE_F3, VK_F1 + 2, u"F3"},
    {0x3E, SDL_SCANCODE_F4, VK_F1 + 3, u"F4"},
    {0x3F, SDL_SCANCODE_F5, VK_F1 + 4, u"F5"},
    {0x40, SDL_SCANCODE_F6, VK_F1 + 5, u"F6"},
    {0x41, SDL_SCANCODE_F7, VK_F1 + 6, u"F7"},
    {0x42, SDL_SCANCODE_F8, VK_F1 + 7, u"F8"},
    {0x43, SDL_SCANCODE_F9, VK_F1 + 8, u"F9"},
    {0x44, SDL_SCANCODE_F10, VK_F1 + 9, u"F10"},
    {0x45, SDL_SCANCODE_NUMLOCKCLEAR, VK_NUMLOCK, u"Num Lock"},
    {0x46, SDL_SCANCODE_SCROLLLOCK, VK_SCROLL, u"Scroll Lock"},
    {0x47, SDL_SCANCODE_KP_7, VK_NUMPAD0 + 7, u"Num 7"},
    {0x48, SDL_SCANCODE_KP_8, VK_NUMPAD0 + 8, u"Num 8"},
    {0x49, SDL_SCANCODE_KP_9, VK_NUMPAD0 + 9, u"Num 9"},
    {0x4A, SDL_SCANCODE_KP_MINUS, VK_SUBTRACT, u"Num -"},
    {0x4B, SDL_SCANCODE_KP_4, VK_NUMPAD0 + 4, u"Num 4"},
    {0x4C, SDL_SCANCODE_KP_5, VK_NUMPAD0 + 5, u"Num 5"},
    {0x4D, SDL_SCANCODE_KP_6, VK_NUMPAD0 + 6, u"Num 6"},
    {0x4E, SDL_SCANCODE_KP_PLUS, VK_ADD, u"Num +"},
    {0x4F, SDL_SCANCODE_KP_1, VK_NUMPAD0 + 1, u"Num 1"},
    {0x50, SDL_SCANCODE_KP_2, VK_NUMPAD0 + 2, u"Num 2"},
    {0x51, SDL_SCANCODE_KP_3, VK_NUMPAD0 + 3, u"Num 3"},
    {0x52, SDL_SCANCODE_KP_0, VK_NUMPAD0, u"Num 0"},
    {0x53, SDL_SCANCODE_KP_PERIOD, VK_DECIMAL, u"Num Del"},
    // The key between left shift and Z gives the backslash key's code, as in the key messages.
    {0x56, SDL_SCANCODE_NONUSBACKSLASH, VK_OEM_5, u"<"},
    {0x57, SDL_SCANCODE_F11, VK_F1 + 10, u"F11"},
    {0x58, SDL_SCANCODE_F12, VK_F12, u"F12"},
    {0x64, SDL_SCANCODE_F13, VK_F1 + 12, u"F13"},
    {0x65, SDL_SCANCODE_F14, VK_F1 + 13, u"F14"},
    {0x66, SDL_SCANCODE_F15, VK_F1 + 14, u"F15"},
    {0x9C, SDL_SCANCODE_KP_ENTER, VK_RETURN, u"Num Enter"},
    {0x9D, SDL_SCANCODE_RCTRL, VK_CONTROL, u"Right Ctrl"},
    {0xB5, SDL_SCANCODE_KP_DIVIDE, VK_DIVIDE, u"Num /"},
    {0xB7, SDL_SCANCODE_PRINTSCREEN, VK_SNAPSHOT, u"Print Screen"},
    {0xB8, SDL_SCANCODE_RALT, VK_MENU, u"Right Alt"},
    {0xC5, SDL_SCANCODE_PAUSE, VK_PAUSE, u"Pause"},
    {0xC7, SDL_SCANCODE_HOME, VK_HOME, u"Home"},
    {0xC8, SDL_SCANCODE_UP, VK_UP, u"Up"},
    {0xC9, SDL_SCANCODE_PAGEUP, VK_PRIOR, u"Page Up"},
    {0xCB, SDL_SCANCODE_LEFT, VK_LEFT, u"Left"},
    {0xCD, SDL_SCANCODE_RIGHT, VK_RIGHT, u"Right"},
    {0xCF, SDL_SCANCODE_END, VK_END, u"End"},
    {0xD0, SDL_SCANCODE_DOWN, VK_DOWN, u"Down"},
    {0xD1, SDL_SCANCODE_PAGEDOWN, VK_NEXT, u"Page Down"},
    {0xD2, SDL_SCANCODE_INSERT, VK_INSERT, u"Insert"},
    {0xD3, SDL_SCANCODE_DELETE, VK_DELETE, u"Delete"},
    {0xDB, SDL_SCANCODE_LGUI, kVkLeftWindows, u"Left Windows"},
    {0xDC, SDL_SCANCODE_RGUI, kVkRightWindows, u"Right Windows"},
    {0xDD, SDL_SCANCODE_APPLICATION, kVkApplications, u"Application"},
};

// Taken from the table, so the loops and the array below grow with it.
constexpr std::size_t kKeyCount = std::size(kKeys);

// Tests each row against the one before it. Equal neighbours fail as well, so the check rules out
// duplicate scan codes along with wrong order.
constexpr bool ascending()
{
    for (std::size_t i = 1; i < kKeyCount; ++i) {
        if (kKeys[i - 1].dik >= kKeys[i].dik) {
            return false;
        }
    }
    return true;
}
// A row in the wrong place stops the build here; without this, the binary search in findDik could
// miss keys that are in the table.
static_assert(ascending(), "the key table is kept in scan-code order");

// The scan codes alone, packed next to each other. keyboardDiks hands out a span of bytes, which
// the rows of kKeys cannot provide because the codes there are separated by the other fields.
constexpr std::array<std::uint8_t, kKeyCount> kDiks = [] {
    std::array<std::uint8_t, kKeyCount> diks{};
    for (std::size_t i = 0; i < kKeyCount; ++i) {
        diks[i] = kKeys[i].dik;
    }
    return diks;
}();

// Binary search for the row of a scan code, null when there is none. Both lookups by scan code go
// through it.
const Key* findDik(std::uint8_t dik)
{
    // Finds the first row whose code is not below `dik`, which may belong to another key: 0x54 has
    // no row and lands on 0x56.
    const auto* found =
        std::lower_bound(std::begin(kKeys), std::end(kKeys), dik, [](const Key& key, std::uint8_t d) { return key.dik < d; });
    // The end test has to come first. A code above the last row, such as 0xDE, gives the end
    // position, which must not be read; the second test then rejects a neighbour such as 0x56 for
    // 0x54.
    return found != std::end(kKeys) && found->dik == dik ? found : nullptr;
}

} // namespace

std::uint8_t dikOfScancode(std::int32_t scancode)
{
    // Built once, on the first call, and only read afterwards; the language makes that
    // initialisation safe when threads race for it. Slots without a row keep the 0 they start
    // with, so an unserved key needs no special case. SDL_SCANCODE_ESCAPE, for example, leads to
    // 0x01.
    static const std::array<std::uint8_t, SDL_NUM_SCANCODES> byScancode = [] {
        std::array<std::uint8_t, SDL_NUM_SCANCODES> table{};
        for (const Key& key : kKeys) {
            table[static_cast<std::size_t>(key.scancode)] = key.dik;
        }
        return table;
    }();
    // Checked before the cast below, which would turn a negative scancode into a huge index.
    if (scancode < 0 || scancode >= SDL_NUM_SCANCODES) {
        return 0;
    }
    return byScancode[static_cast<std::size_t>(scancode)];
}

std::uint32_t virtualKeyOfDik(std::uint8_t dik)
{
    // Left and right keys are separate rows with the same code: 0x1D and 0x9D both give
    // VK_CONTROL. A caller that has to tell them apart must keep the scan code.
    const Key* key = findDik(dik);
    return key != nullptr ? key->virtualKey : 0;
}

const char16_t* keyNameOfDik(std::uint8_t dik)
{
    const Key* key = findDik(dik);
    // The name is a string literal, so the caller may keep the pointer and must not free it.
    return key != nullptr ? key->name : nullptr;
}

// Refers to static storage, so the span stays valid for the whole run, and it has the table's
// ascending order.
std::span<const std::uint8_t> keyboardDiks() { return kDiks; }

} // namespace input
