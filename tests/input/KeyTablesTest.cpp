/*
 * Checks the lookups from SDL scancodes to DirectInput key codes, and from those to virtual keys
 * and key names, first on chosen keys and then over the whole table against the codes the window's
 * key messages use.
 */
#include "platform/input/KeyTables.h"
#include "platform/window/SdlEventTranslator.h"
#include "platform/window/WindowMessages.h"

#include <SDL_scancode.h>
#include <gtest/gtest.h>

#include <string>

namespace {

TEST(KeyTablesTest, ScancodesScanCodesVirtualKeysAndNames)
{
    struct Row {
        std::int32_t scancode;
        std::uint8_t dik;
        std::uint32_t virtualKey;
        const char16_t* name;
    };
    // The rows include keys whose codes do not follow from a neighbour: F12 is 0x58 although F9 is
    // 0x43, and Right Ctrl, Num Enter, Up and Delete lie above 0x80. Left and right Shift have
    // different key codes but share VK_SHIFT.
    const Row rows[] = {
        {SDL_SCANCODE_ESCAPE, 0x01, VK_ESCAPE, u"Esc"},
        {SDL_SCANCODE_A, 0x1E, 'A', u"A"},
        {SDL_SCANCODE_0, 0x0B, '0', u"0"},
        {SDL_SCANCODE_F9, 0x43, VK_F1 + 8, u"F9"},
        {SDL_SCANCODE_F12, 0x58, VK_F12, u"F12"},
        {SDL_SCANCODE_LSHIFT, 0x2A, VK_SHIFT, u"Shift"},
        {SDL_SCANCODE_RSHIFT, 0x36, VK_SHIFT, u"Right Shift"},
        {SDL_SCANCODE_RCTRL, 0x9D, VK_CONTROL, u"Right Ctrl"},
        {SDL_SCANCODE_KP_ENTER, 0x9C, VK_RETURN, u"Num Enter"},
        {SDL_SCANCODE_KP_7, 0x47, VK_NUMPAD0 + 7, u"Num 7"},
        {SDL_SCANCODE_UP, 0xC8, VK_UP, u"Up"},
        {SDL_SCANCODE_DELETE, 0xD3, VK_DELETE, u"Delete"},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(input::dikOfScancode(row.scancode), row.dik) << row.scancode;
        EXPECT_EQ(input::virtualKeyOfDik(row.dik), row.virtualKey) << row.scancode;
        ASSERT_NE(input::keyNameOfDik(row.dik), nullptr);
        EXPECT_EQ(std::u16string(input::keyNameOfDik(row.dik)), row.name) << row.scancode;
    }
    // Covers values below and beyond the table as well as scancodes inside it that have no key
    // code; each gives 0, which therefore means no key.
    const std::int32_t unknown[] = {-1, SDL_SCANCODE_UNKNOWN, SDL_SCANCODE_AUDIOPLAY, SDL_NUM_SCANCODES, 100000};
    for (const std::int32_t scancode : unknown) {
        EXPECT_EQ(input::dikOfScancode(scancode), 0) << scancode;
    }
    EXPECT_EQ(input::virtualKeyOfDik(0), 0u);
    EXPECT_EQ(input::keyNameOfDik(0x54), nullptr);
}

// Every key of the table gives the key messages' virtual-key code for its position.
TEST(KeyTablesTest, TheVirtualKeysAgreeWithTheKeyMessages)
{
    for (std::int32_t scancode = 0; scancode < SDL_NUM_SCANCODES; ++scancode) {
        const std::uint8_t dik = input::dikOfScancode(scancode);
        const std::uint32_t message = window::SdlEventTranslator::virtualKey(0, scancode);
        // A 0 from either side means that it does not know the key, so agreement is asked for just
        // where both have an answer.
        if (dik == 0 || message == 0) {
            continue;
        }
        EXPECT_EQ(input::virtualKeyOfDik(dik), message) << scancode;
    }
    std::size_t previous = 0;
    for (const std::uint8_t dik : input::keyboardDiks()) {
        // Strictly rising from 0: this rules out duplicates and the code 0 itself, as well as a
        // wrong order.
        EXPECT_GT(dik, previous);
        previous = dik;
        EXPECT_NE(input::keyNameOfDik(dik), nullptr) << int{dik};
        EXPECT_NE(input::virtualKeyOfDik(dik), 0u) << int{dik};
    }
}

} // namespace
