/*
 * Checks the device classes directly, without an action map between them and the test. Input is
 * scripted on the fake backend, a stepped pass lets the manager's polling collect it, and the
 * device's update() turns it into current state, per-update flags and buffered events. State
 * answers what holds after the update, while the events keep each change with its time, so the two
 * can differ. Devices obtained from the manager are released at the end of each test.
 */
#include "InputFixture.h"

#include "platform/input/KeyTables.h"
#include "platform/input/SystemDevices.h"

namespace {

using DeviceTest = InputFixture;

// A tap shorter than an update leaves the key up in the current state, so only the flags and the
// events can show that it happened.
TEST_F(DeviceTest, AKeyPressedAndReleasedBetweenUpdatesGivesTwoEventsAndBothFlags)
{
    start();
    CKeyboardDevice* keys = keyboard();
    const int space = keys->findButton(input::DIK_SPACE);
    ASSERT_GE(space, 0);
    // Both reports come before the one pass and so fall into the same update.
    backend.key(input::DIK_SPACE, true, 100);
    backend.key(input::DIK_SPACE, false, 120);
    manager->stepPoll();
    keys->update();
    EXPECT_TRUE(keys->wasButtonPressed(space));
    EXPECT_TRUE(keys->wasButtonReleased(space));
    EXPECT_FALSE(keys->isButtonDown(space));
    EXPECT_EQ(keys->getButton(space), 0);
    EXPECT_EQ(readAll(*keys), (std::vector<InputEvent>{{100, InputEvent::kButton, space, 0x80},
                                                        {120, InputEvent::kButton, space, 0}}));
    // The flags hold for one update.
    keys->update();
    EXPECT_FALSE(keys->wasButtonPressed(space));
    EXPECT_FALSE(keys->wasButtonReleased(space));
    keys->release();
}

// findButton() and getButtonInstance() are inverse to each other: scan code to button index and
// back.
TEST_F(DeviceTest, TheKeyboardsButtonsAreItsScanCodes)
{
    start();
    CKeyboardDevice* keys = keyboard();
    struct Row {
        int scanCode;
        const char16_t* name;
    };
    const Row rows[] = {{157, u"Right Ctrl"}, {42, u"Shift"}, {54, u"Right Shift"}, {0x43, u"F9"}, {0xC8, u"Up"}};
    for (const Row& row : rows) {
        const int button = keys->findButton(row.scanCode);
        ASSERT_GE(button, 0) << row.scanCode;
        EXPECT_EQ(keys->getButtonInstance(button), row.scanCode);
        EXPECT_EQ(std::u16string(keys->getButtonName(button)), row.name);
    }
    // Codes without a key give -1, which callers have to check before using the result as an
    // index.
    EXPECT_EQ(keys->findButton(0), -1);
    EXPECT_EQ(keys->findButton(0x54), -1);
    EXPECT_EQ(keys->getAxisCount(), 0);
    // One past the last button gives null instead of a name.
    EXPECT_EQ(keys->getButtonName(keys->getButtonCount()), nullptr);
    keys->release();
}

// Twelve events read through a buffer of five come out as 5, 5 and 2, oldest first.
TEST_F(DeviceTest, ReadEventsHandsOutTheOldestInBatches)
{
    start();
    CKeyboardDevice* keys = keyboard();
    for (std::uint32_t i = 0; i < 12; ++i) {
        // The time equals the running number, so it identifies the event when read back. Even
        // numbers press the key and odd ones release it.
        backend.key(input::DIK_A, i % 2 == 0, i);
    }
    manager->stepPoll();
    keys->update();
    InputEvent events[5];
    const std::uint32_t handedOut[] = {5, 5, 2};
    std::uint32_t time = 0;
    for (const std::uint32_t expected : handedOut) {
        // The count goes in as the room in the buffer and comes back as the number delivered, so
        // it is set again for each call.
        std::uint32_t count = 5;
        ASSERT_TRUE(keys->readEvents(events, &count));
        ASSERT_EQ(count, expected);
        for (std::uint32_t i = 0; i < count; ++i) {
            // The expected time runs on from batch to batch, which shows that none is lost or
            // repeated between calls.
            EXPECT_EQ(events[i].time, time++);
        }
    }
    std::uint32_t count = 5;
    // An empty buffer is told by false together with a count of 0.
    EXPECT_FALSE(keys->readEvents(events, &count));
    EXPECT_EQ(count, 0u);
    keys->release();
}

// Relative reports within one update are summed: 5 + 7 = 12 across, -2 + 0 = -2 down, 120 + 120 =
// 240 on the wheel. Without new movement the next update gives 0, while a held button stays down.
TEST_F(DeviceTest, TheMousesRelativeAxesStartAtZeroEachUpdate)
{
    start();
    CMouseDevice* mouse = manager->getMouse();
    ASSERT_NE(mouse, nullptr);
    mouse->acquire();
    ASSERT_EQ(mouse->getAxisCount(), 3);
    backend.mouseMove(5, -2, 10);
    backend.mouseMove(7, 0, 11);
    backend.mouseWheel(120, 12);
    backend.mouseWheel(120, 13);
    backend.mouseButton(input::kMouseLeft, true, 14);
    manager->stepPoll();
    mouse->update();
    EXPECT_EQ(mouse->getAxis(0), 12);
    EXPECT_EQ(mouse->getAxis(1), -2);
    EXPECT_EQ(mouse->getAxis(2), 240);
    EXPECT_TRUE(mouse->isButtonDown(0));
    EXPECT_EQ(std::u16string(mouse->getButtonName(0)), u"Left Button");
    manager->stepPoll();
    mouse->update();
    for (int axis = 0; axis < 3; ++axis) {
        EXPECT_EQ(mouse->getAxis(axis), 0) << axis;
    }
    EXPECT_TRUE(mouse->isButtonDown(0));

    // In absolute mode the backend sums the movement itself.
    EXPECT_EQ(mouse->setAxisMode(1), DI_OK);
    backend.mouseMove(4, 0, 20);
    backend.mouseMove(4, 0, 21);
    manager->stepPoll();
    mouse->update();
    // The device has to take the last absolute report as it stands; adding up the reports 4 and 8
    // would give 12.
    EXPECT_EQ(mouse->getAxis(0), 8);
    mouse->release();
}

// Inversion applies when the axis is asked for, not when it is reported: the raw 32767 becomes
// 1000 in the chosen range, getAxis() answers -1000 and the event keeps 1000.
TEST_F(DeviceTest, AnInvertedAxisAnswersTheNegatedValueAndItsEventTheReportedOne)
{
    backend.addController(stick(2, 0, 2));
    start();
    CJoystickDevice* stick = manager->getController(0);
    ASSERT_NE(stick, nullptr);
    EXPECT_EQ(stick->setAxisRange(0, -1000, 1000), DI_OK);
    stick->acquire();
    stick->setAxisInverted(0, true);
    EXPECT_TRUE(stick->isAxisInverted(0));
    EXPECT_FALSE(stick->isAxisInverted(1));
    backend.controller(0).report(0, 32767, 50);
    manager->stepPoll();
    stick->update();
    EXPECT_EQ(stick->getAxis(0), -1000);
    EXPECT_EQ(readAll(*stick), (std::vector<InputEvent>{{50, InputEvent::kAxis, 0, 1000}}));
    stick->release();
}

// Only one POV can be served as such, and it is the last one listed; the other must not disturb
// its value.
TEST_F(DeviceTest, OfTwoPovsTheLaterServesAndTheOtherArrivesAsAnAxis)
{
    backend.addController(stick(3, 2, 4));
    start();
    CJoystickDevice* stick = manager->getController(0);
    ASSERT_NE(stick, nullptr);
    EXPECT_EQ(stick->getAxisCount(), 3);
    EXPECT_EQ(stick->getButtonCount(), 4);
    ASSERT_TRUE(stick->hasPov());
    EXPECT_EQ(std::u16string(stick->getPovName()), u"POV 2");
    stick->acquire();
    manager->stepPoll();
    stick->update();
    // Before any report the POV reads -1, its centred position.
    EXPECT_EQ(stick->getPov(), -1);
    // Objects are numbered in the order stick() lists them: axes 0 to 2, POVs 3 and 4, buttons
    // from 5. The angles are in hundredths of a degree, so 9000 is 90 degrees.
    backend.controller(0).report(4, 9000, 1);  // the second POV
    backend.controller(0).report(3, 18000, 2); // the first
    backend.controller(0).report(5, 0x80, 3);  // button 0
    manager->stepPoll();
    stick->update();
    EXPECT_EQ(stick->getPov(), 9000);
    EXPECT_TRUE(stick->isButtonDown(0));
    // The first POV arrives as axis 3, one past the real axes, although getAxisCount() stays 3.
    EXPECT_EQ(readAll(*stick), (std::vector<InputEvent>{{1, InputEvent::kPov, 0, 9000},
                                                         {2, InputEvent::kAxis, 3, 18000},
                                                         {3, InputEvent::kButton, 0, 0x80}}));
    EXPECT_EQ(stick->getDeviceKind(), CJoystickDevice::kJoystick);
    stick->release();
}

TEST_F(DeviceTest, SetExclusiveCallsTheBackendOnlyOnAChange)
{
    start();
    // Taken straight from the manager, since keyboard() would already have switched it to
    // non-exclusive.
    CKeyboardDevice* keys = manager->getKeyboard(0);
    const std::size_t calls = backend.calls.size();
    EXPECT_TRUE(keys->isExclusive());
    keys->setExclusive(true);
    EXPECT_EQ(backend.calls.size(), calls);
    keys->setExclusive(false);
    keys->setExclusive(false);
    // Two calls with false add one backend call, because the second finds the mode already set.
    EXPECT_EQ(backend.calls.size(), calls + 1);
    keys->release();
}

// After a loss, buffered events cannot tell which keys are down, so update() acquires the device
// again and reads the complete state.
TEST_F(DeviceTest, ALostDeviceIsAcquiredAgainAndReadsItsWholeState)
{
    start();
    CKeyboardDevice* keys = keyboard();
    const int space = keys->findButton(input::DIK_SPACE);
    backend.setForeground(false);
    manager->stepPoll(); // finds the input lost
    backend.key(input::DIK_SPACE, true, 5);
    keys->update();
    EXPECT_FALSE(keys->isButtonDown(space));
    backend.setForeground(true);
    // Pressed before the device is acquired again, so the key can only be seen through the state
    // read.
    backend.key(input::DIK_SPACE, true, 6);
    backend.calls.clear();
    keys->update();
    // The state size is the key count rounded up to a multiple of 4, as DirectInput requires of a
    // data format: 101 keys would give 104.
    const std::string stateRead = "keyboard.GetDeviceState(" + std::to_string((input::keyboardDiks().size() + 3) / 4 * 4) + ")";
    EXPECT_EQ(backend.calls, (std::vector<std::string>{"keyboard.Acquire", stateRead}));
    EXPECT_TRUE(keys->isButtonDown(space));
    // Not kept acquired: no more attempts.
    keys->unacquire();
    // Drops what unacquire() itself logged, so that the list shows the calls of the next update
    // only.
    backend.calls.clear();
    keys->update();
    EXPECT_EQ(backend.calls, (std::vector<std::string>{}));
    keys->release();
}

// A failed open must leave index 0 free, so that the same request succeeds once the controller is
// attached.
TEST_F(DeviceTest, AControllerThatCannotBeOpenedTakesNoSlot)
{
    backend.addController(stick(1, 0, 1));
    start();
    backend.controller(0).setAttached(false);
    EXPECT_EQ(manager->getController(0), nullptr);
    backend.controller(0).setAttached(true);
    CJoystickDevice* stick = manager->getController(0);
    ASSERT_NE(stick, nullptr);
    EXPECT_NE(stick->getProductGuid(), nullptr);
    // The product id fills the high word and the vendor id the low word: 0x0001 and 0x1234 give
    // 0x00011234.
    EXPECT_EQ(stick->getProductGuid()->Data1, 0x00011234u);
    stick->release();
}

} // namespace
