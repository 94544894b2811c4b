/*
 * Feeds hand-made SDL events to the translator and compares the window messages it queues, field
 * by field. Small builders fill in an event, translated() runs it through the translator and
 * collects the messages, and the tests hold these against tables or single expected values. No SDL
 * window is opened. The translator remembers held buttons and modifiers between events, so in the
 * mouse test the order of the steps matters.
 */
#include "platform/window/SdlEventTranslator.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <cstring>
#include <deque>
#include <string>
#include <vector>

namespace {

// The translator's lookup from SDL window id to handle. Ids 0 and 1 both give 16 and id 2 gives
// 32, so no id maps to a null handle, and a quit event, which names no window, lands on the main
// one.
HWND windowOfId(std::uint32_t id)
{
    // Window ids stand for the windows themselves here; 0 is the main window, id 1.
    return reinterpret_cast<HWND>(static_cast<std::uintptr_t>(id == 0 ? 1 : id) * 16);
}

// What data1 and data2 hold depends on the kind: width and height for a size change, the position
// for a move.
SDL_Event windowEvent(std::uint8_t kind, std::int32_t data1 = 0, std::int32_t data2 = 0)
{
    SDL_Event event{};
    event.type = SDL_WINDOWEVENT;
    event.window.windowID = 1;
    event.window.event = kind;
    event.window.data1 = data1;
    event.window.data2 = data2;
    return event;
}

// Key and scancode are separate parameters because a layout can put a letter on another physical
// key. The modifiers travel in the event, so a test does not depend on the real keyboard.
SDL_Event keyEvent(std::uint32_t type, SDL_Keycode key, SDL_Scancode scancode, std::uint16_t modifiers = 0,
                   std::uint8_t repeat = 0)
{
    SDL_Event event{};
    event.type = type;
    event.key.windowID = 1;
    event.key.state = type == SDL_KEYDOWN ? SDL_PRESSED : SDL_RELEASED;
    event.key.repeat = repeat;
    event.key.keysym.sym = key;
    event.key.keysym.scancode = scancode;
    event.key.keysym.mod = modifiers;
    return event;
}

SDL_Event buttonEvent(std::uint32_t type, std::uint8_t button, std::int32_t x, std::int32_t y)
{
    SDL_Event event{};
    event.type = type;
    event.button.windowID = 1;
    event.button.button = button;
    event.button.x = x;
    event.button.y = y;
    return event;
}

// The amount scrolled is y; the pointer's position is x and py.
SDL_Event wheelEvent(std::int32_t y, bool flipped, std::int32_t x = 30, std::int32_t py = 40)
{
    SDL_Event event{};
    event.type = SDL_MOUSEWHEEL;
    event.wheel.windowID = 1;
    event.wheel.y = y;
    event.wheel.direction = flipped ? SDL_MOUSEWHEEL_FLIPPED : SDL_MOUSEWHEEL_NORMAL;
    event.wheel.mouseX = x;
    event.wheel.mouseY = py;
    return event;
}

SDL_Event textEvent(const char* utf8)
{
    SDL_Event event{};
    event.type = SDL_TEXTINPUT;
    event.text.windowID = 1;
    // Copies at most one byte less than the field holds; the event was zeroed before, so the text
    // stays terminated. A longer text would be cut, perhaps inside a character.
    std::strncpy(event.text.text, utf8, sizeof(event.text.text) - 1);
    return event;
}

// The parts of a message that differ from case to case; the window is checked in translated().
struct Expected {
    std::uint32_t message;
    WPARAM wParam;
    LPARAM lParam;
};

// Takes the translator by reference because its held keys and buttons carry over to the next call.
// It starts with an empty queue each time, so the result holds this event's messages alone, in
// their order.
std::vector<Expected> translated(window::SdlEventTranslator& translator, const SDL_Event& event)
{
    std::deque<tagMSG> messages;
    translator.translate(event, messages);
    std::vector<Expected> out;
    for (const tagMSG& message : messages) {
        EXPECT_EQ(message.hwnd, windowOfId(1));
        out.push_back({message.message, message.wParam, message.lParam});
    }
    return out;
}

// EXPECT_EQ on the vectors compares their elements through this.
bool operator==(const Expected& a, const Expected& b)
{
    return a.message == b.message && a.wParam == b.wParam && a.lParam == b.lParam;
}

// GoogleTest finds this by its argument type and prints a mismatch with it instead of raw bytes.
// The stream is set back to decimal at the end, as the caller goes on using it.
void PrintTo(const Expected& e, std::ostream* out)
{
    *out << "{" << e.message << ", 0x" << std::hex << e.wParam << ", 0x" << e.lParam << std::dec << "}";
}

// Stands in for a braced list inside EXPECT_EQ, where the preprocessor would split the macro's
// arguments at the commas between bare braces.
std::vector<Expected> one(std::uint32_t message, WPARAM wParam, LPARAM lParam)
{
    return {Expected{message, wParam, lParam}};
}

constexpr LPARAM kAltBit = KF_ALTDOWN_BIT;
// A release carries the repeat bit as well as the up bit.
constexpr LPARAM kUpBits = KF_REPEAT_BIT | KF_UP_BIT;
// A repeat count of 1 in the low word, the scancode from bit 16 up, then the flags. SDL's scancode
// for A is 4, so a plain press gives 0x40001. The scancode is SDL's own number.
LPARAM keyLParam(SDL_Scancode scancode, LPARAM bits = 0) { return 1 | (static_cast<LPARAM>(scancode) << 16) | bits; }

TEST(SdlEventTranslatorTest, WindowEventsBecomeTheWindowMessages)
{
    window::SdlEventTranslator translator(&windowOfId);
    struct Case {
        SDL_Event event;
        std::vector<Expected> expected;
    };
    SDL_Event quit{};
    quit.type = SDL_QUIT;
    // SDL can send both SIZE_CHANGED and RESIZED for one resize. Only the first becomes WM_SIZE,
    // or the window would handle the same size twice. A move gives no message.
    const Case cases[] = {
        {windowEvent(SDL_WINDOWEVENT_CLOSE), {{WM_DESTROY, 0, 0}}},
        {quit, {{WM_DESTROY, 0, 0}}},
        {windowEvent(SDL_WINDOWEVENT_SIZE_CHANGED, 500, 300), {{WM_SIZE, SIZE_RESTORED, MAKELPARAM(500, 300)}}},
        {windowEvent(SDL_WINDOWEVENT_RESIZED, 500, 300), {}},
        {windowEvent(SDL_WINDOWEVENT_FOCUS_GAINED), {{WM_ACTIVATE, WA_ACTIVE, 0}}},
        {windowEvent(SDL_WINDOWEVENT_FOCUS_LOST), {{WM_ACTIVATE, WA_INACTIVE, 0}}},
        {windowEvent(SDL_WINDOWEVENT_EXPOSED), {{WM_PAINT, 0, 0}}},
        {windowEvent(SDL_WINDOWEVENT_ENTER),
         {{WM_SETCURSOR, reinterpret_cast<WPARAM>(windowOfId(1)), MAKELPARAM(HTCLIENT, WM_MOUSEMOVE)}}},
        {windowEvent(SDL_WINDOWEVENT_MOVED, 5, 5), {}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(translated(translator, c.event), c.expected) << "window event " << int(c.event.window.event);
    }
}

TEST(SdlEventTranslatorTest, KeysBecomeKeyMessagesWithVirtualKeysAndAltMakesThemSystemKeys)
{
    window::SdlEventTranslator translator(&windowOfId);
    struct Case {
        SDL_Event event;
        std::vector<Expected> expected;
    };
    // The virtual key comes from the key and the lParam from the scancode. Enter and Backspace add
    // a WM_CHAR after the key message, but Enter with Alt gives the system key alone. Releasing
    // Alt is still a system key with the Alt bit set, although that event carries no modifiers.
    const Case cases[] = {
        {keyEvent(SDL_KEYDOWN, SDLK_a, SDL_SCANCODE_A), {{WM_KEYDOWN, 'A', keyLParam(SDL_SCANCODE_A)}}},
        {keyEvent(SDL_KEYDOWN, SDLK_a, SDL_SCANCODE_A, 0, 1),
         {{WM_KEYDOWN, 'A', keyLParam(SDL_SCANCODE_A, KF_REPEAT_BIT)}}},
        {keyEvent(SDL_KEYUP, SDLK_a, SDL_SCANCODE_A), {{WM_KEYUP, 'A', keyLParam(SDL_SCANCODE_A, kUpBits)}}},
        // A French layout's A key sits where Q is: the letter follows the layout.
        {keyEvent(SDL_KEYDOWN, SDLK_a, SDL_SCANCODE_Q), {{WM_KEYDOWN, 'A', keyLParam(SDL_SCANCODE_Q)}}},
        {keyEvent(SDL_KEYDOWN, SDLK_F4, SDL_SCANCODE_F4), {{WM_KEYDOWN, VK_F4, keyLParam(SDL_SCANCODE_F4)}}},
        {keyEvent(SDL_KEYDOWN, SDLK_KP_7, SDL_SCANCODE_KP_7),
         {{WM_KEYDOWN, VK_NUMPAD0 + 7, keyLParam(SDL_SCANCODE_KP_7)}}},
        {keyEvent(SDL_KEYDOWN, SDLK_LEFT, SDL_SCANCODE_LEFT), {{WM_KEYDOWN, VK_LEFT, keyLParam(SDL_SCANCODE_LEFT)}}},
        // Keys that also give a character.
        {keyEvent(SDL_KEYDOWN, SDLK_RETURN, SDL_SCANCODE_RETURN),
         {{WM_KEYDOWN, VK_RETURN, keyLParam(SDL_SCANCODE_RETURN)}, {WM_CHAR, '\r', keyLParam(SDL_SCANCODE_RETURN)}}},
        {keyEvent(SDL_KEYDOWN, SDLK_BACKSPACE, SDL_SCANCODE_BACKSPACE),
         {{WM_KEYDOWN, VK_BACK, keyLParam(SDL_SCANCODE_BACKSPACE)},
          {WM_CHAR, '\b', keyLParam(SDL_SCANCODE_BACKSPACE)}}},
        // Alt+Enter, Alt+F4 and Alt with any other key.
        {keyEvent(SDL_KEYDOWN, SDLK_RETURN, SDL_SCANCODE_RETURN, KMOD_LALT),
         {{WM_SYSKEYDOWN, VK_RETURN, keyLParam(SDL_SCANCODE_RETURN, kAltBit)}}},
        {keyEvent(SDL_KEYDOWN, SDLK_F4, SDL_SCANCODE_F4, KMOD_RALT),
         {{WM_SYSKEYDOWN, VK_F4, keyLParam(SDL_SCANCODE_F4, kAltBit)}}},
        {keyEvent(SDL_KEYDOWN, SDLK_x, SDL_SCANCODE_X, KMOD_LALT),
         {{WM_SYSKEYDOWN, 'X', keyLParam(SDL_SCANCODE_X, kAltBit)}}},
        {keyEvent(SDL_KEYDOWN, SDLK_LALT, SDL_SCANCODE_LALT, KMOD_LALT),
         {{WM_SYSKEYDOWN, VK_MENU, keyLParam(SDL_SCANCODE_LALT, kAltBit)}}},
        {keyEvent(SDL_KEYUP, SDLK_LALT, SDL_SCANCODE_LALT),
         {{WM_SYSKEYUP, VK_MENU, keyLParam(SDL_SCANCODE_LALT, kAltBit | kUpBits)}}},
        // Keys without a virtual key give nothing.
        {keyEvent(SDL_KEYDOWN, SDLK_APPLICATION, SDL_SCANCODE_APPLICATION), {}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(translated(translator, c.event), c.expected)
            << SDL_GetScancodeName(c.event.key.keysym.scancode) << " mod " << c.event.key.keysym.mod;
    }
}

// The ship is split by taking 0x10000 off, which leaves 0xF6A2: its upper bits 0x3D give 0xD83D
// and its lower ten bits 0x2A2 give 0xDEA2. The lParam is only a repeat count of 1, as a text
// event has no scancode.
TEST(SdlEventTranslatorTest, TextBecomesOneCharacterMessagePerUtf16Unit)
{
    window::SdlEventTranslator translator(&windowOfId);
    // "ä" and U+1F6A2 (a ship, two UTF-16 units).
    EXPECT_EQ(translated(translator, textEvent("a\xC3\xA4\xF0\x9F\x9A\xA2")),
              (std::vector<Expected>{
                  {WM_CHAR, u'a', 1}, {WM_CHAR, 0xE4, 1}, {WM_CHAR, 0xD83D, 1}, {WM_CHAR, 0xDEA2, 1}}));
    // 0xC3 opens a two-byte sequence whose second byte is absent.
    EXPECT_TRUE(translated(translator, textEvent("\xC3")).empty()) << "a broken sequence gives nothing";
}

// One running sequence: each step expects the buttons and the Shift key left down by the steps
// before it, so moving or dropping a step changes the later values.
TEST(SdlEventTranslatorTest, ButtonsAndTheWheelCarryTheHeldButtonsModifiersAndPosition)
{
    window::SdlEventTranslator translator(&windowOfId);
    // The mask of a press already includes the button being pressed.
    EXPECT_EQ(translated(translator, buttonEvent(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_LEFT, 10, 20)),
              one(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(10, 20)));
    // Shift is held from here on.
    translated(translator, keyEvent(SDL_KEYDOWN, SDLK_LSHIFT, SDL_SCANCODE_LSHIFT, KMOD_LSHIFT));
    EXPECT_EQ(translated(translator, buttonEvent(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_RIGHT, 11, 21)),
              one(WM_RBUTTONDOWN, MK_LBUTTON | MK_RBUTTON | MK_SHIFT, MAKELPARAM(11, 21)));
    // The mask of a release no longer includes the released button, while the right one is still
    // held.
    EXPECT_EQ(translated(translator, buttonEvent(SDL_MOUSEBUTTONUP, SDL_BUTTON_LEFT, 12, 22)),
              one(WM_LBUTTONUP, MK_RBUTTON | MK_SHIFT, MAKELPARAM(12, 22)));
    EXPECT_EQ(translated(translator, buttonEvent(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_MIDDLE, 13, 23)),
              one(WM_MBUTTONDOWN, MK_RBUTTON | MK_MBUTTON | MK_SHIFT, MAKELPARAM(13, 23)));
    EXPECT_EQ(translated(translator, buttonEvent(SDL_MOUSEBUTTONUP, SDL_BUTTON_MIDDLE, 13, 23)),
              one(WM_MBUTTONUP, MK_RBUTTON | MK_SHIFT, MAKELPARAM(13, 23)));
    // The extra buttons have no message here, so the queue stays empty.
    EXPECT_TRUE(translated(translator, buttonEvent(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_X1, 1, 1)).empty());

    // Wheel: 120 per notch in the high word, negative towards the user, flipped when SDL says so.
    EXPECT_EQ(translated(translator, wheelEvent(1, false)),
              one(WM_MOUSEWHEEL, (WPARAM{120} << 16) | MK_RBUTTON | MK_SHIFT, MAKELPARAM(30, 40)));
    // Two notches towards the user are -240, which is 0xFF10 as a 16-bit word; the low word still
    // holds the right button and Shift.
    EXPECT_EQ(translated(translator, wheelEvent(-2, false)),
              one(WM_MOUSEWHEEL, (WPARAM{0xFF10} << 16) | MK_RBUTTON | MK_SHIFT, MAKELPARAM(30, 40)));
    // One flipped notch counts as -120, or 0xFF88. The huge scroll after it ends at 273 notches,
    // or 32760, because a 274th would make 32880 and pass the signed limit of 32767.
    EXPECT_EQ(translated(translator, wheelEvent(1, true)),
              one(WM_MOUSEWHEEL, (WPARAM{0xFF88} << 16) | MK_RBUTTON | MK_SHIFT, MAKELPARAM(30, 40)));
    // A huge scroll is cut to what the signed word holds.
    EXPECT_EQ(translated(translator, wheelEvent(1000000, false)),
              one(WM_MOUSEWHEEL, (WPARAM{273 * 120} << 16) | MK_RBUTTON | MK_SHIFT, MAKELPARAM(30, 40)));
    // With y at zero there is no vertical turn to report, so no message with a zero distance is
    // sent.
    EXPECT_TRUE(translated(translator, wheelEvent(0, false)).empty()) << "a sideways scroll";
}

} // namespace
