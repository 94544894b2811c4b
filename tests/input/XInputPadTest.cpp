/*
 * Checks a pad read through XInput: how raw thumb, trigger and D-pad values become axes, buttons,
 * a POV angle and events. A test sets the state in the scripted backend, a polling pass reads it,
 * and update() on the device or on an action map takes it over. Two conditions govern events: the
 * pad must be acquired, and the packet number must differ from the last one read.
 */
#include "InputFixture.h"

namespace {

class PadTest : public InputFixture {
protected:
    void SetUp() override
    {
        // Added before start(), so that the manager finds it and gives it user index 0.
        backend.addController(pad(0x028E));
        start();
        device = dynamic_cast<CXInputPad*>(manager->getController(0));
        ASSERT_NE(device, nullptr);
        ASSERT_EQ(device->userIndex(), 0);
    }

    void TearDown() override
    {
        // Also runs when SetUp() failed before it had a device.
        if (device != nullptr) {
            device->release();
        }
    }

    // The pad reports a new state; a pass reads it and an update takes it over.
    std::vector<InputEvent> report(const XINPUT_GAMEPAD& gamepad)
    {
        XINPUT_STATE state;
        // Each report gets a new number, since a state with the number already seen counts as
        // unchanged and would be ignored.
        state.dwPacketNumber = ++packet;
        state.Gamepad = gamepad;
        backend.setPadState(0, state);
        manager->stepPoll();
        device->update();
        // Pads stamp their events with the tick count at the pass: left out here.
        std::vector<InputEvent> events = readAll(*device);
        for (InputEvent& event : events) {
            event.time = 0;
        }
        return events;
    }

    CXInputPad* device = nullptr;
    // The number of the latest report; a test can send it again to imitate an unchanged state.
    DWORD packet = 0;
};

TEST_F(PadTest, ThumbValuesPassTheDeadZoneInversionAndRange)
{
    struct Case {
        const char* what;
        int axis;
        std::int16_t raw;
        std::int32_t expected;
    };
    // Each stick has its own dead zone, 7849 on the left and 8689 on the right. Smaller values
    // become 0, and from the limit on the value passes as it is, without being stretched to start
    // at 0.
    const Case plain[] = {
        {"inside the dead zone", 0, 7848, 0},
        {"at the dead zone", 0, 7849, 7849},
        {"full left", 0, -32768, -32768},
        {"right stick inside its zone", 2, 8688, 0},
        {"right stick at its zone", 2, 8689, 8689},
    };
    for (const Case& c : plain) {
        EXPECT_EQ(device->processAxis(c.axis, c.raw), c.expected) << c.what;
    }
    device->setAxisInverted(0, true);
    EXPECT_TRUE(device->isAxisInverted(0));
    EXPECT_EQ(device->processAxis(0, 10000), -10000);
    // The inverted minimum, 32768, does not fit into 16 bits, so the result has to be wider than
    // the raw value.
    EXPECT_EQ(device->processAxis(0, -32768), 32768);
    device->setAxisInverted(0, false);
    EXPECT_EQ(device->setAxisRange(0, -100, 100), DI_OK);
    EXPECT_EQ(device->processAxis(0, 32767), 100);
    // The raw value is scaled to the range: -16384 is half of -32768, and half of -100 is -50.
    EXPECT_EQ(device->processAxis(0, -16384), -50);
    EXPECT_EQ(device->setDeadZone(1, 0.5f), DI_OK);
    // The zone is given as a share of the full deflection: 0.5 puts the limit near 16384, so 16000
    // is dropped and 17000 passes. Axis 1 still has its own range, untouched by the one set on
    // axis 0.
    EXPECT_EQ(device->processAxis(1, 16000), 0);
    EXPECT_EQ(device->processAxis(1, 17000), 17000);
}

TEST_F(PadTest, ATriggerIsAnAnalogButton)
{
    device->acquire();
    XINPUT_GAMEPAD gamepad;
    gamepad.bLeftTrigger = 40;
    // The fields are time, type, control and value; button 10 is the left trigger, and its event
    // carries the raw position instead of 255.
    EXPECT_EQ(report(gamepad), (std::vector<InputEvent>{{0, InputEvent::kButton, 10, 40}}));
    EXPECT_TRUE(device->wasButtonPressed(10));
    EXPECT_TRUE(device->isButtonDown(10));
    // Kind 2 marks an analog button and kind 1 a plain one.
    EXPECT_EQ(device->getButtonKind(10), 2);
    EXPECT_EQ(device->getButtonKind(0), 1);
    gamepad.bLeftTrigger = 20;
    // At 20 the trigger counts as released, yet the event and getButton() still give its position.
    // The press seen by the previous update is gone.
    EXPECT_EQ(report(gamepad), (std::vector<InputEvent>{{0, InputEvent::kButton, 10, 20}}));
    EXPECT_TRUE(device->wasButtonReleased(10));
    EXPECT_FALSE(device->wasButtonPressed(10));
    EXPECT_FALSE(device->isButtonDown(10));
    EXPECT_EQ(device->getButton(10), 20);
}

TEST_F(PadTest, TheDpadIsAPovAndFourButtons)
{
    device->acquire();
    XINPUT_GAMEPAD gamepad;
    gamepad.wButtons = XINPUT_GAMEPAD_DPAD_UP | XINPUT_GAMEPAD_DPAD_RIGHT;
    // One change of the D-pad gives the angle first and then each button that changed, by rising
    // number: 13 is right, 14 is up.
    EXPECT_EQ(report(gamepad), (std::vector<InputEvent>{{0, InputEvent::kPov, 0, 4500},
                                                         {0, InputEvent::kButton, 13, 255},
                                                         {0, InputEvent::kButton, 14, 255}}));
    EXPECT_EQ(device->getPov(), 4500);
    EXPECT_EQ(device->getButton(13), 255);
    EXPECT_TRUE(device->wasButtonPressed(14));

    struct Angle {
        std::uint16_t bits;
        std::int32_t angle;
    };
    // Angles are hundredths of a degree, clockwise from up, with -1 for centred. A pair of
    // opposite directions gives -1 even when a third direction is held with it.
    const Angle angles[] = {
        {0, -1},
        {XINPUT_GAMEPAD_DPAD_UP, 0},
        {XINPUT_GAMEPAD_DPAD_RIGHT, 9000},
        {XINPUT_GAMEPAD_DPAD_DOWN | XINPUT_GAMEPAD_DPAD_RIGHT, 13500},
        {XINPUT_GAMEPAD_DPAD_DOWN, 18000},
        {XINPUT_GAMEPAD_DPAD_DOWN | XINPUT_GAMEPAD_DPAD_LEFT, 22500},
        {XINPUT_GAMEPAD_DPAD_LEFT, 27000},
        {XINPUT_GAMEPAD_DPAD_UP | XINPUT_GAMEPAD_DPAD_LEFT, 31500},
        {XINPUT_GAMEPAD_DPAD_UP | XINPUT_GAMEPAD_DPAD_DOWN, -1},
        {XINPUT_GAMEPAD_DPAD_LEFT | XINPUT_GAMEPAD_DPAD_RIGHT, -1},
        {XINPUT_GAMEPAD_DPAD_UP | XINPUT_GAMEPAD_DPAD_LEFT | XINPUT_GAMEPAD_DPAD_RIGHT, -1},
    };
    for (const Angle& angle : angles) {
        // The A bit is mixed in to show that the other buttons do not disturb the angle.
        EXPECT_EQ(CXInputPad::povAngle(static_cast<std::uint16_t>(angle.bits | XINPUT_GAMEPAD_A)), angle.angle)
            << angle.bits;
    }
    gamepad.wButtons = XINPUT_GAMEPAD_DPAD_UP | XINPUT_GAMEPAD_DPAD_DOWN;
    report(gamepad);
    EXPECT_EQ(device->getPov(), -1);
}

TEST_F(PadTest, AnUnchangedPacketMakesNoEvents)
{
    XINPUT_GAMEPAD gamepad;
    gamepad.wButtons = XINPUT_GAMEPAD_A;
    // Read while the pad is not acquired: stored, no events.
    EXPECT_TRUE(report(gamepad).empty());
    // The pad's state is kept up to date without acquiring; a pressed plain button reads 255.
    EXPECT_EQ(device->getButton(0), 255);
    ASSERT_TRUE(device->acquire());
    // The same packet again, with other contents: still nothing.
    XINPUT_STATE same;
    same.dwPacketNumber = packet;
    same.Gamepad.wButtons = XINPUT_GAMEPAD_B;
    backend.setPadState(0, same);
    manager->stepPoll();
    device->update();
    EXPECT_TRUE(readAll(*device).empty());
    // Button B was in the repeated packet, so a 0 here shows that its contents were not taken
    // over.
    EXPECT_EQ(device->getButton(1), 0);
    // Unplugged: no events, the snapshot stays.
    backend.setPadConnected(0, false);
    manager->stepPoll();
    device->update();
    // The pass noticed that the pad is gone, so acquire() refuses.
    EXPECT_FALSE(device->acquire());
    EXPECT_EQ(device->getButton(0), 255);
    device->unacquire();
    EXPECT_TRUE(report(gamepad).empty());
}

TEST_F(PadTest, NamesKindsAndVibration)
{
    const char16_t* const names[] = {u"A",  u"B",     u"X",     u"Y",    u"LS",   u"RS",    u"LThumb", u"RThumb",
                                     u"START", u"BACK", u"LT", u"RT", u"Left", u"Right", u"Up",     u"Down"};
    ASSERT_EQ(device->getButtonCount(), 16);
    for (int button = 0; button < 16; ++button) {
        EXPECT_EQ(std::u16string(device->getButtonName(button)), names[button]) << button;
        // A pad's buttons have fixed places, so instance and index are the same number in both
        // directions.
        EXPECT_EQ(device->getButtonInstance(button), button);
        EXPECT_EQ(device->findButton(button), button);
    }
    EXPECT_EQ(device->getButtonName(16), nullptr);
    const char16_t* const axes[] = {u"LX", u"LY", u"RX", u"RY"};
    for (int axis = 0; axis < 4; ++axis) {
        EXPECT_EQ(std::u16string(device->getAxisName(axis)), axes[axis]);
    }
    EXPECT_EQ(std::u16string(device->getPovName()), u"DPAD");
    EXPECT_TRUE(device->hasPov());
    // The device gives no product GUID, although the manager can name one for a controller index.
    EXPECT_EQ(device->getProductGuid(), nullptr);

    // The D-pad's left bit reads as button 12, its right bit as 13.
    device->acquire();
    XINPUT_GAMEPAD gamepad;
    gamepad.wButtons = XINPUT_GAMEPAD_DPAD_LEFT;
    report(gamepad);
    EXPECT_EQ(device->getButton(12), 255);
    EXPECT_EQ(device->getButton(13), 0);
    EXPECT_EQ(device->getPov(), 27000);

    EXPECT_EQ(device->getDeviceKind(), CJoystickDevice::kXInputGamepad);
    // The kind follows the pad's subtype when asked: it changes here without a pass or an update.
    backend.setPadSubType(0, 2);
    EXPECT_EQ(device->getDeviceKind(), CJoystickDevice::kGamepad);
    device->setVibration(1.0f, 0.5f);
    EXPECT_EQ(backend.padVibration(0).wLeftMotorSpeed, 65535);
    // Half of 65535 is 32767.5, and the fraction is cut off.
    EXPECT_EQ(backend.padVibration(0).wRightMotorSpeed, 32767);
}

TEST_F(PadTest, AnActionMapReadsThePad)
{
    CActionMap* map = manager->createActionMap("pad");
    // Action 7 is bound to button 0, which is A, and action 8 to axis 1, the left stick's vertical
    // one.
    map->bind(CActionMap::kController, 0, 7, InputEvent::kButton, 0, 0);
    map->bind(CActionMap::kController, 0, 8, InputEvent::kAxis, 1, 0);
    device->acquire();
    XINPUT_STATE state;
    state.dwPacketNumber = 5;
    state.Gamepad.wButtons = XINPUT_GAMEPAD_A;
    state.Gamepad.sThumbLY = 20000;
    backend.setPadState(0, state);
    manager->stepPoll();
    // Updates the bound pad as well: the test does not call the device's own update().
    map->update();
    std::vector<std::pair<std::int32_t, std::int32_t>> actions;
    while (map->hasEvents()) {
        InputEvent event;
        map->popEvent(&event);
        actions.emplace_back(event.control, event.value);
    }
    // An event's control field holds the action number here. The axis comes before the button
    // although it was bound second, and 20000 is outside the dead zone, so it arrives unchanged.
    EXPECT_EQ(actions, (std::vector<std::pair<std::int32_t, std::int32_t>>{{8, 20000}, {7, 255}}));
    map->release();
}

} // namespace
