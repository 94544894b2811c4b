/*
 * Runs the input manager over the real SDL backend, with keyboard, mouse and a virtual game
 * controller fed through SDL. Input takes three steps to arrive: the window system's pump takes it
 * from SDL, a polling pass collects it, and the device's update() makes it visible. The manager,
 * the installed backend and the backend object depend on each other and are taken down in that
 * order.
 */
#include "InputFixture.h"

#include "platform/input/KeyTables.h"
#include "platform/input/SdlBackend.h"
#include "platform/window/SdlWindow.h"
#include "platform/window/SdlWindowSystem.h"
#include "platform/window/WindowMessages.h"

#include <SDL.h>

#include <deque>

namespace {

// The SDL backend under SDL's offscreen video: events pushed into SDL's queue are pumped by the
// SDL window system on the main thread into the devices. The recording window system stays
// installed, so that the recording window counts as the foreground window.
class SdlBackendTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // SDL reads the hint when its video part starts, so it has to be set first.
        SDL_SetHint(SDL_HINT_VIDEODRIVER, "offscreen");
        std::string failure;
        system = window::SdlWindowSystem::start(failure);
        ASSERT_NE(system, nullptr) << failure;
        previous = window::setWindowSystem(&recording);
        // The user indexes are kept outside any one manager. Without the reset, a pad's index
        // would depend on the tests that ran before.
        CInputManager::resetXInputUserIndexes();
        // Empties the queue of events from SDL's start, which would otherwise mix with those of
        // the test.
        pump();
    }

    void TearDown() override
    {
        finishInput();
        window::setWindowSystem(previous);
    }

    // Ends input from the top down: the manager uses the backend, and the installed entry refers
    // to the backend object. It may run twice, since a second call finds nothing left; the
    // controller test calls it early and TearDown() calls it again.
    void finishInput()
    {
        // A manager that did not start survives release() and is deleted here; after another
        // result the pointer must not be touched.
        if (manager != nullptr && manager->release() == CInputManager::kNoDirectInput) {
            delete manager;
        }
        manager = nullptr;
        installed.reset();
        backend.reset();
    }

    // Kept out of SetUp() because a test may have to attach a controller before the backend and
    // the manager look for devices.
    void startInput()
    {
        backend = std::make_unique<input::SdlBackend>();
        installed.emplace(*backend);
        manager = new CInputManager(CInputManager::Polling::Stepped);
        ASSERT_EQ(manager->init(nullptr, &window, CInputManager::kInterfaceVersion), CInputManager::kOk);
    }

    // The window system's pump, then a pass of the polling thread.
    void pumpAndPoll()
    {
        pump();
        manager->stepPoll();
    }

    void pump()
    {
        std::deque<tagMSG> messages;
        system->pollMessages(messages);
    }

    static void push(SDL_Event event)
    {
        event.common.timestamp = SDL_GetTicks();
        SDL_PushEvent(&event);
    }

    // Fills in the scancode but no key symbol, so the devices have to recognise a key by its
    // position.
    static void pushKey(SDL_Scancode scancode, bool down, bool repeat = false)
    {
        SDL_Event event{};
        event.type = down ? SDL_KEYDOWN : SDL_KEYUP;
        event.key.keysym.scancode = scancode;
        event.key.state = down ? SDL_PRESSED : SDL_RELEASED;
        event.key.repeat = repeat ? 1 : 0;
        push(event);
    }

    std::unique_ptr<window::SdlWindowSystem> system;
    window::RecordingWindowSystem recording;
    window::WindowSystem* previous = nullptr;
    window::RecordingWindow window;
    std::unique_ptr<input::SdlBackend> backend;
    std::optional<input::ScopedBackend> installed;
    CInputManager* manager = nullptr;
};

TEST_F(SdlBackendTest, KeysAndTheMouseComeFromTheWindowsEventPump)
{
    startInput();
    CKeyboardDevice* keys = manager->getKeyboard(0);
    CMouseDevice* mouse = manager->getMouse();
    ASSERT_NE(keys, nullptr);
    ASSERT_NE(mouse, nullptr);
    keys->setExclusive(false);
    ASSERT_TRUE(keys->acquire());
    ASSERT_TRUE(mouse->acquire());
    const int control = keys->findButton(input::DIK_RCONTROL);
    const int a = keys->findButton(input::DIK_A);

    pushKey(SDL_SCANCODE_RCTRL, true);
    pushKey(SDL_SCANCODE_A, true);
    pushKey(SDL_SCANCODE_A, true, true); // a repeat is no new press
    pushKey(SDL_SCANCODE_A, false);
    SDL_Event motion{};
    motion.type = SDL_MOUSEMOTION;
    motion.motion.xrel = 3;
    motion.motion.yrel = -1;
    push(motion);
    SDL_Event wheel{};
    wheel.type = SDL_MOUSEWHEEL;
    wheel.wheel.y = 2;
    push(wheel);
    SDL_Event button{};
    button.type = SDL_MOUSEBUTTONDOWN;
    button.button.button = SDL_BUTTON_RIGHT;
    button.button.state = SDL_PRESSED;
    push(button);
    // Everything was queued before this one pump, so a single pass and a single update carry the
    // whole sequence.
    pumpAndPoll();
    keys->update();
    mouse->update();

    EXPECT_TRUE(keys->isButtonDown(control));
    // A went down and up within one update: both edges are reported although the key is no longer
    // down.
    EXPECT_TRUE(keys->wasButtonPressed(a));
    EXPECT_TRUE(keys->wasButtonReleased(a));
    EXPECT_FALSE(keys->isButtonDown(a));
    std::vector<std::int32_t> controls;
    InputEvent events[8];
    // Passed in as the room in the array, and comes back as the number of events read.
    std::uint32_t count = 8;
    ASSERT_TRUE(keys->readEvents(events, &count));
    for (std::uint32_t i = 0; i < count; ++i) {
        controls.push_back(events[i].control);
        EXPECT_LE(events[i].time, GetTickCount());
    }
    // Three events for four queued keys: Right Ctrl down, A down and A up, without the repeat.
    EXPECT_EQ(controls, (std::vector<std::int32_t>{control, a, a}));
    EXPECT_EQ(mouse->getAxis(0), 3);
    EXPECT_EQ(mouse->getAxis(1), -1);
    // One wheel step counts 120, so 2 steps give 240.
    EXPECT_EQ(mouse->getAxis(2), 240);
    // SDL numbers the right button 3; on the device it is button 1.
    EXPECT_TRUE(mouse->isButtonDown(1));

    // The window losing the focus takes the devices' input.
    SDL_Event focus{};
    focus.type = SDL_WINDOWEVENT;
    focus.window.event = SDL_WINDOWEVENT_FOCUS_LOST;
    push(focus);
    recording.setForeground(false);
    // Pressed after the focus was lost: this key must not show up, and acquire() must refuse while
    // another window is in front.
    pushKey(SDL_SCANCODE_A, true);
    pumpAndPoll();
    keys->update();
    EXPECT_FALSE(keys->isButtonDown(a));
    EXPECT_FALSE(keys->acquire());
    recording.setForeground(true);
    keys->release();
    mouse->release();
}

TEST_F(SdlBackendTest, AGameControllerIsAPadWithRumble)
{
    struct Rumble {
        Uint16 low = 0;
        Uint16 high = 0;
    };
    // Static, because SDL takes the callback as a plain function pointer: the lambda cannot
    // capture a local variable, but may use a static one.
    static Rumble rumble;
    SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER);
    SDL_VirtualJoystickDesc description{};
    description.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
    description.type = SDL_JOYSTICK_TYPE_GAMECONTROLLER;
    // The counts come from SDL's controller enums, so that their constants can serve as axis and
    // button numbers below.
    description.naxes = SDL_CONTROLLER_AXIS_MAX;
    description.nbuttons = SDL_CONTROLLER_BUTTON_MAX;
    description.vendor_id = 0x045E;
    description.product_id = 0x028E;
    description.name = "Virtual Pad";
    description.Rumble = [](void*, Uint16 low, Uint16 high) {
        rumble = {low, high};
        return 0;
    };
    const int index = SDL_JoystickAttachVirtualEx(&description);
    ASSERT_GE(index, 0) << SDL_GetError();
    // The test needs its own handle to move the virtual controls.
    SDL_Joystick* joystick = SDL_JoystickOpen(index);
    ASSERT_NE(joystick, nullptr);

    // Comes after the attaching, so that the manager finds the controller when it starts.
    startInput();
    ASSERT_EQ(manager->getControllerCount(), 1u);
    EXPECT_EQ(std::u16string(manager->getControllerName(0)), u"Virtual Pad");
    EXPECT_EQ(manager->getControllerProductGuid(0)->Data1, 0x028E045Eu);
    ASSERT_EQ(manager->xinputUserIndex(0), 0);
    auto* pad = dynamic_cast<CXInputPad*>(manager->getController(0));
    ASSERT_NE(pad, nullptr);
    pumpAndPoll();
    ASSERT_TRUE(pad->acquire());

    SDL_JoystickSetVirtualButton(joystick, SDL_CONTROLLER_BUTTON_A, 1);
    // SDL's vertical axis grows downwards, so -20000 is a push up, which the device reports as
    // 20000.
    SDL_JoystickSetVirtualAxis(joystick, SDL_CONTROLLER_AXIS_LEFTY, -20000);
    SDL_JoystickSetVirtualAxis(joystick, SDL_CONTROLLER_AXIS_TRIGGERRIGHT, 32767);
    pumpAndPoll();
    pad->update();
    EXPECT_TRUE(pad->isButtonDown(0));
    EXPECT_TRUE(pad->wasButtonPressed(0));
    EXPECT_EQ(pad->getAxis(1), 20000); // the pads' sticks grow upwards
    // SDL's full trigger value 32767 becomes 255, the top of the one-byte range of XInput
    // triggers.
    EXPECT_EQ(pad->getButton(CXInputPad::kRightTrigger), 255);
    EXPECT_EQ(pad->getDeviceKind(), CJoystickDevice::kXInputGamepad);

    pad->setVibration(1.0f, 0.0f);
    // The motor values are looked at after another pump; a polling pass is not needed for them.
    pump();
    EXPECT_EQ(rumble.low, 65535);
    EXPECT_EQ(rumble.high, 0);

    pad->release();
    // The backend has to let go of the controller before the test closes and detaches it.
    finishInput();
    SDL_JoystickClose(joystick);
    SDL_JoystickDetachVirtual(index);
    SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
}

} // namespace
