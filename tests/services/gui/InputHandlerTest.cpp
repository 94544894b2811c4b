/*
 * Checks how keyboard state, window messages and the pointer's position become the key codes and
 * mouse events that a player's screen receives. A test puts keys into a fake backend or sets the
 * recording window system's pointer, then runs a frame, in which the manager polls first and the
 * handler updates after it. Button and wheel messages go straight to the handler and need no
 * frame. Results are collected as short lines by a screen and a mouse listener, and reading them
 * empties the list, so each check sees what happened since the last one. The handler must be
 * started before it is used and shut down before the window system is put back.
 */
#include "services/gui/InputHandler.h"

#include "GuiFixture.h"

#include "input/CActionMap.h"
#include "input/CInputManager.h"
#include "input/CKeyboardDevice.h"
#include "platform/input/FakeBackend.h"
#include "platform/window/WindowMessages.h"
#include "platform/window/WindowSystem.h"
#include "render/Device_Dx9.h"
#include "services/gui/GuiHost.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

namespace GuiTest {
namespace {

using movie::MouseEvent;
using NGFxGUI::InputHandler;

// These are DirectInput scan codes, which name a key by its place on the keyboard. The screen
// hears other numbers: kA is 0x1E, or 30, and arrives as 65.
constexpr std::uint8_t kUp = 0xC8;
constexpr std::uint8_t kA = 0x1E;
constexpr std::uint8_t kB = 0x30;
constexpr std::uint8_t kF5 = 0x3F;
constexpr std::uint8_t kF9 = 0x43;
constexpr std::uint8_t kRightControl = 157;
constexpr std::uint8_t kLeftShift = 42;
constexpr std::uint8_t kRightShift = 54;

// Notes every game key: "down 65", "up 65".
class KeysScreen : public NotingScreen {
public:
    using NotingScreen::NotingScreen;
    bool onKeyPress(std::int32_t key) override
    {
        notes.push_back("down " + std::to_string(key));
        return true;
    }
    bool onKeyRelease(std::int32_t key) override
    {
        notes.push_back("up " + std::to_string(key));
        return true;
    }
};

// Notes every mouse event the player hears: "move 12,20", "down 1", "up 0", "wheel 120".
struct MouseNotes {
    // %g prints whole coordinates without decimals, so a pointer at 100.0 reads "move 100,100".
    // Button lines leave out the position; a test that needs it has to listen for itself.
    void onMouse(const MouseEvent& event)
    {
        char line[64];
        switch (event.type) {
        case MouseEvent::kMove: std::snprintf(line, sizeof line, "move %g,%g", event.x, event.y); break;
        case MouseEvent::kButtonDown: std::snprintf(line, sizeof line, "down %d", event.button); break;
        case MouseEvent::kButtonUp: std::snprintf(line, sizeof line, "up %d", event.button); break;
        default: std::snprintf(line, sizeof line, "wheel %g", event.wheelDelta); break;
        }
        lines.emplace_back(line);
    }
    // Hands over the lines and leaves an empty list, so every check starts fresh.
    Lines take() { return std::exchange(lines, {}); }
    Lines lines;
};

tagMSG message(std::uint32_t id, WPARAM wParam = 0)
{
    tagMSG msg;
    msg.message = id;
    msg.wParam = wParam;
    return msg;
}

// The handler over the fake backend's keyboard (its polling stepped by hand), the recording
// window system's pointer and the window's render device, feeding a player with one movie whose
// screen notes the game keys.
class InputHandlerTest : public MovieFixture {
protected:
    // Resets the manager's static indexes so that no test depends on the ones run before it. The
    // device is put on the window before any handler is initialised with that window. The notes
    // are cleared last, to drop whatever setting up the screen has written.
    InputHandlerTest()
    {
        CInputManager::resetXInputUserIndexes();
        window.setProperty(u"Device", device.get());
        movie->setTakesInput(true);
        screen = add(Core::makeRef<KeysScreen>("_level0.screen"));
        movie->setScreen(screen);
        player->insertMovie(movie.get());
        screen->notes.clear();
    }

    // The global window system points at a member of this fixture, so the previous one is put back
    // before the members go, and the handler is shut down while the recording one is still in
    // place.
    ~InputHandlerTest() override
    {
        handler->shutdown();
        window::setWindowSystem(previousSystem);
    }

    // Kept out of the constructor so that a test can first change what the handler finds at its
    // start, such as swapped buttons or missing devices. Stepped polling means that keys are read
    // when frame() asks for it, not by a running thread.
    void start()
    {
        manager = new CInputManager(CInputManager::Polling::Stepped);
        handler->init(&window, manager);
        handler->setPlayer(player.get());
    }

    // Every event gets a later time than the one before, so presses and releases within one frame
    // keep their order.
    void key(std::uint8_t dik, bool down) { backend.key(dik, down, ++ms); }
    // One frame: the polling thread's pass, then the handler's update.
    void frame()
    {
        // Polling comes first; the other way round, the handler would see the keys one frame late.
        manager->stepPoll();
        handler->update();
    }
    Lines keys() { return std::exchange(screen->notes, {}); }

    input::FakeBackend backend;
    input::ScopedBackend installedBackend{backend};
    window::RecordingWindowSystem system;
    // The order of these members matters: the system above exists before it is installed, and the
    // mouse connection further down needs the listener declared before it.
    window::WindowSystem* previousSystem = window::setWindowSystem(&system);
    // Client area at (8, 31) on the screen: the sizing frame and the caption.
    window::RecordingWindow window{WS_OVERLAPPEDWINDOW, RECT{0, 0, 1280, 720}};
    Core::RefPtr<Render::Device_Dx9> device = Core::makeRef<Render::Device_Dx9>();
    Core::RefPtr<InputHandler> handler = Core::makeRef<InputHandler>();
    CInputManager* manager = nullptr;
    KeysScreen* screen = nullptr;
    MouseNotes mouse;
    Core::DelegateBase::ConnectionRef mouseConnection = player->mouseDelegate().connect(&mouse, &MouseNotes::onMouse);
    std::uint32_t ms = 0;
};

// With right control held, the up arrow gives 80 instead of 38 and F9 gives 78 instead of 120,
// while A has no such row and stays 65. Right control itself sends nothing. Press and release fall
// into the same frame in each case, and both must arrive.
TEST_F(InputHandlerTest, KeysBecomeTheTablesKeyCodesAndRightControlPicksItsOwnRowsFirst)
{
    start();
    struct Case {
        const char* name;
        bool rightControl;
        std::uint8_t dik;
        Lines expected;
    };
    const Case cases[] = {
        {"up arrow", false, kUp, {"down 38", "up 38"}},
        {"right control + up arrow", true, kUp, {"down 80", "up 80"}},
        {"A", false, kA, {"down 65", "up 65"}},
        {"right control + A has no row of its own", true, kA, {"down 65", "up 65"}},
        {"right control + F9 as the letter N's code", true, kF9, {"down 78", "up 78"}},
        {"F9", false, kF9, {"down 120", "up 120"}},
        {"F5", false, kF5, {"down 116", "up 116"}},
        {"tab", false, 0x0F, {"down 9", "up 9"}},
        {"0", false, 0x0B, {"down 48", "up 48"}},
        {"9", false, 0x0A, {"down 57", "up 57"}},
        {"Z", false, 0x2C, {"down 90", "up 90"}},
        {"slash", false, 0x35, {"down 191", "up 191"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The control key is pressed before and released after the key under test, so it is held
        // for both of that key's events.
        if (c.rightControl) {
            key(kRightControl, true);
        }
        key(c.dik, true);
        key(c.dik, false);
        if (c.rightControl) {
            key(kRightControl, false);
        }
        frame();
        EXPECT_EQ(keys(), c.expected);
    }
    EXPECT_EQ(InputHandler::fixedKeys().size(), 80u);
}

// Right control stays down throughout. The first press switches the display off and the second
// switches it on again, even with its release in the same frame. F5 by itself would send 116, so
// the empty notes show that the combination takes the key for itself.
TEST_F(InputHandlerTest, RightControlAndF5ToggleTheDisplayOnThePressOnly)
{
    start();
    ASSERT_TRUE(player->displayEnabled);
    key(kRightControl, true);
    key(kF5, true);
    frame();
    EXPECT_FALSE(player->displayEnabled);
    key(kF5, false);
    frame();
    EXPECT_FALSE(player->displayEnabled) << "the release does nothing";
    key(kF5, true);
    key(kF5, false);
    frame();
    EXPECT_TRUE(player->displayEnabled);
    EXPECT_EQ(keys(), Lines{}) << "the toggle sends no key";
}

TEST_F(InputHandlerTest, ShiftIsDownWhileEitherShiftKeyIsHeld)
{
    start();
    EXPECT_FALSE(handler->isShiftDown());
    for (const std::uint8_t shift : {kLeftShift, kRightShift}) {
        key(shift, true);
        frame();
        EXPECT_TRUE(handler->isShiftDown()) << int(shift);
        key(shift, false);
        frame();
        EXPECT_FALSE(handler->isShiftDown()) << int(shift);
    }
}

// A notch is 120. 240 gives two events, and -359 also gives two, with the remaining -119 dropped.
// Two messages of 60 give nothing, although together they would make a notch.
TEST_F(InputHandlerTest, WheelMessagesGiveWholeNotchesAndDropTheRest)
{
    start();
    struct Case {
        std::int32_t delta;
        Lines expected;
    };
    const Case cases[] = {
        {240, {"wheel 120", "wheel 120"}},
        {60, {}},
        {60, {}}, // the remainder of the one before is not carried over
        {-120, {"wheel -120"}},
        {-359, {"wheel -120", "wheel -120"}},
    };
    for (const Case& c : cases) {
        // The wheel's movement is in the high word of wParam, so the delta is packed there as a
        // signed 16-bit value.
        handler->handleMouseMessage(message(WM_MOUSEWHEEL, static_cast<WPARAM>(MAKELPARAM(0, c.delta))));
        EXPECT_EQ(mouse.take(), c.expected) << c.delta;
    }
}

TEST_F(InputHandlerTest, ButtonMessagesFollowTheSwapSettingAndThePointerOfTheLastUpdate)
{
    const std::uint32_t buttons[] = {WM_LBUTTONDOWN, WM_LBUTTONUP, WM_RBUTTONDOWN,
                                     WM_RBUTTONUP,   WM_MBUTTONDOWN, WM_MBUTTONUP};
    for (const bool swapped : {false, true}) {
        SCOPED_TRACE(swapped ? "swapped" : "not swapped");
        system.setButtonsSwapped(swapped);
        // A new handler is started after the setting has changed, so the test does not count on a
        // running handler noticing it. Each one is shut down before the next takes its place.
        handler = Core::makeRef<InputHandler>();
        start();
        for (const std::uint32_t id : buttons) {
            handler->handleMouseMessage(message(id));
        }
        // Swapping exchanges buttons 0 and 1 and leaves the middle button at 2.
        const Lines expected = swapped ? Lines{"down 1", "up 1", "down 0", "up 0", "down 2", "up 2"}
                                       : Lines{"down 0", "up 0", "down 1", "up 1", "down 2", "up 2"};
        EXPECT_EQ(mouse.take(), expected);
        handler->shutdown();
    }
    handler = Core::makeRef<InputHandler>();
    start();
    // The client area begins at (8, 31), so the pointer at (108, 131) is (100, 100) inside the
    // window.
    system.setCursorPosition({108, 131});
    frame();
    EXPECT_EQ(mouse.take(), Lines{"move 100,100"}) << "screen position less the client area's corner";
    // Where the message says the pointer is does not count.
    tagMSG down = message(WM_LBUTTONDOWN);
    down.lParam = MAKELPARAM(5, 5);
    // MouseNotes leaves the position out of button lines, so this second listener keeps it. The
    // event must carry the 100,100 of the last update and not the 5,5 of the message.
    struct Capture {
        void onMouse(const MouseEvent& event) { where = {event.x, event.y}; }
        std::pair<float, float> where;
    } capture;
    const auto connection = player->mouseDelegate().connect(&capture, &Capture::onMouse);
    handler->handleMouseMessage(down);
    EXPECT_EQ(capture.where, std::make_pair(100.0f, 100.0f));
}

// A move is sent when the position differs from the last one sent. While the window is inactive
// the new position is held back, and (28, 51) arrives as "move 20,20" after activation. Activation
// by itself also forces a move, so the screen learns the position again.
TEST_F(InputHandlerTest, MovesAreSentWhenThePointerMovesAndAfterTheWindowIsActivatedAgain)
{
    start();
    system.setCursorPosition({18, 41});
    frame();
    EXPECT_EQ(mouse.take(), Lines{"move 10,10"});
    frame();
    EXPECT_EQ(mouse.take(), Lines{}) << "the pointer stood still";

    device->onDeactivate();
    system.setCursorPosition({28, 51});
    frame();
    EXPECT_EQ(mouse.take(), Lines{}) << "no moves while the window is inactive";
    handler->handleMouseMessage(message(WM_LBUTTONDOWN));
    EXPECT_EQ(mouse.take(), Lines{"down 0"}) << "buttons still count";

    device->onActivate();
    frame();
    EXPECT_EQ(mouse.take(), Lines{"move 20,20"});
    device->onDeactivate();
    device->onActivate();
    frame();
    EXPECT_EQ(mouse.take(), Lines{"move 20,20"}) << "a move even though the pointer did not move";
}

// A context holds at most one control for a given key. Two controls on B therefore need contexts 1
// and 2, while F9 is still free in context 1 and goes there. A context disappears with its last
// control, and its number is then used again.
TEST_F(InputHandlerTest, ControlKeysShareKeysThroughContextsOfTheirOwn)
{
    start();
    constexpr std::uint32_t first = 0xA1B2C3D4u;
    constexpr std::uint32_t second = 0x00012345u;
    constexpr std::uint32_t third = 0x00054321u;
    handler->bindControlKey(first, kB, 0);
    handler->bindControlKey(first, kB, 0);
    EXPECT_EQ(handler->controlContexts(), (std::vector<std::uint32_t>{1}));
    CActionMap& map = *handler->actionMap();
    ASSERT_TRUE(map.selectContext(1));
    int bindings = 0;
    // Walks the bindings of the selected context to count them. The selection belongs to the map
    // the handler is using, so the default context is chosen again straight after.
    for (bool more = map.firstBinding(); more; more = map.nextBinding()) {
        ++bindings;
    }
    map.selectDefaultContext();
    EXPECT_EQ(bindings, 1) << "binding the same key twice adds no second binding";

    handler->bindControlKey(second, kB, 0);
    EXPECT_EQ(handler->controlContexts(), (std::vector<std::uint32_t>{1, 2})) << "context 1 uses the key already";
    handler->bindControlKey(third, kF9, 0);
    EXPECT_EQ(handler->controlContexts(), (std::vector<std::uint32_t>{1, 2})) << "the first context without F9";

    key(kB, true);
    frame();
    // A control's id is sent as a signed 32-bit number: 0xA1B2C3D4 is above the signed range and
    // arrives as -1582119980. The second id is small enough to stay as it is.
    Lines expected = {"down 66", "down " + std::to_string(static_cast<std::int32_t>(first)),
                      "down " + std::to_string(second)};
    Lines got = keys();
    // Three contexts answer the same key, and the order among them is not part of the check, so
    // both lists are sorted.
    std::sort(got.begin(), got.end());
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(got, expected) << "the letter and both controls";
    key(kB, false);
    frame();
    // Throws away the releases so that they do not stay in the notes.
    keys();

    handler->removeControlKeys(second);
    EXPECT_EQ(handler->controlContexts(), (std::vector<std::uint32_t>{1})) << "its only control went";
    handler->removeControlKeys(first);
    EXPECT_EQ(handler->controlContexts(), (std::vector<std::uint32_t>{1})) << "F9's control is left there";
    handler->removeControlKeys(third);
    EXPECT_EQ(handler->controlContexts(), (std::vector<std::uint32_t>{}));
    // Binding no key must not create an empty context.
    handler->bindControlKey(first, InputHandler::kNoKey, 0);
    EXPECT_EQ(handler->controlContexts(), (std::vector<std::uint32_t>{}));
    handler->bindControlKey(first, kB, 0);
    EXPECT_EQ(handler->controlContexts(), (std::vector<std::uint32_t>{1})) << "the smallest free id";
}

// In the first round A goes down before B and is the key captured; pressing B again later does not
// replace it. In the second round nothing has been pressed by the first frame, so the capture is
// still empty, and B then becomes the first key.
TEST_F(InputHandlerTest, ACaptureTakesTheFirstKeyAndTheFixedKeysWorkAgainWhenItEnds)
{
    start();
    for (const bool finish : {true, false}) {
        SCOPED_TRACE(finish ? "finished" : "cancelled");
        handler->startKeyCapture();
        EXPECT_TRUE(handler->isCaptureMode());
        EXPECT_EQ(handler->capturedKey(), InputHandler::kNoKey);
        if (finish) {
            key(kA, true);
            key(kB, true);
            key(kA, false);
            key(kB, false);
        }
        frame();
        EXPECT_EQ(handler->capturedKey(), finish ? kA : InputHandler::kNoKey);
        key(kB, true);
        key(kB, false);
        frame();
        EXPECT_EQ(handler->capturedKey(), finish ? kA : kB) << "the first key stays";
        EXPECT_EQ(keys(), Lines{}) << "no key reaches a screen during the capture";

        handler->endKeyCapture();
        EXPECT_FALSE(handler->isCaptureMode());
        EXPECT_EQ(handler->capturedKey(), InputHandler::kNoKey);
        // A combination is used here because it needs two of the fixed keys to work again: right
        // control for choosing the row and the up arrow for the key.
        key(kRightControl, true);
        key(kUp, true);
        key(kUp, false);
        key(kRightControl, false);
        frame();
        EXPECT_EQ(keys(), (Lines{"down 80", "up 80"}));
    }
}

// A window message needs both a handler and a player to have an effect. Each is taken away in
// turn, and the host itself too, and every call must pass without an event or a crash.
TEST_F(InputHandlerTest, WindowMessagesReachThePlayerAndTheHandlerOfTheRecord)
{
    start();
    Client::GuiHost host; // no handler of its own until it is started
    host.player = player.get();
    NGFxGUI::forwardWindowMessage(message(WM_LBUTTONDOWN), &host);
    NGFxGUI::forwardWindowMessage(message(WM_LBUTTONDOWN), nullptr);
    EXPECT_EQ(mouse.take(), Lines{}) << "no handler, no mouse event";

    // Key messages are no game keys: the screen without a text input does not see them.
    NGFxGUI::forwardWindowMessage(message(WM_KEYDOWN, 'A'), &host);
    NGFxGUI::forwardWindowMessage(message(WM_KEYUP, 'A'), &host);
    EXPECT_EQ(keys(), Lines{});

    handler->setPlayer(nullptr);
    // Without a player both the message and the update have to return quietly.
    handler->handleMouseMessage(message(WM_LBUTTONDOWN));
    handler->update();
    host.player = nullptr;
    host.setInputHandler(handler);
    NGFxGUI::forwardWindowMessage(message(WM_LBUTTONDOWN), &host);
    EXPECT_EQ(mouse.take(), Lines{}) << "nothing without a player";
}

TEST_F(InputHandlerTest, WithoutInputDevicesTheHandlerRunsOnTheWindowsMessages)
{
    // Set before start(), because the handler looks for its keyboard when it is initialised.
    backend.setDirectInputAvailable(false);
    start();
    EXPECT_EQ(handler->keyboard(), nullptr);
    EXPECT_FALSE(handler->isShiftDown());
    system.setCursorPosition({58, 81});
    // Binding and capturing have nothing to work on here and must do no harm. Pointer moves and
    // button messages do not need the devices: (58, 81) becomes (50, 50), and the second frame
    // adds no move as the pointer stood still.
    handler->bindControlKey(1, kB, 0);
    handler->startKeyCapture();
    frame();
    handler->endKeyCapture();
    frame();
    handler->handleMouseMessage(message(WM_RBUTTONDOWN));
    EXPECT_EQ(mouse.take(), (Lines{"move 50,50", "down 1"}));
    // A manager that was never initialised stays after its release: it is the test's.
    handler->shutdown();
    // The handler has let go of the manager in the shutdown above, so it can be deleted. The
    // fixture's destructor shuts the handler down once more and must not reach the manager again.
    delete manager;
}

} // namespace
} // namespace GuiTest
