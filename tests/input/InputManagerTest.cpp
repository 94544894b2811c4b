/*
 * Runs CInputManager against the fixture's scripted backend, which records its calls as text so
 * that the tests can count and compare them. Except for the last test, polling is stepped: input
 * queued in the backend reaches a device when a test calls stepPoll(), and shows in its getters
 * after the device's update(). The device getters hand out counted references, which the tests
 * release again. A manager that has not started answers release() with kNoDirectInput and stays
 * alive, while one that ends with kOk must not be used afterwards.
 */
#include "InputFixture.h"

#include "platform/input/KeyTables.h"

namespace {

using ManagerTest = InputFixture;

TEST_F(ManagerTest, InitAnswersTheVersionAndTheSecondCallAndSetsTheWindowsKeyFlag)
{
    // Made by hand, because the results of init() itself are under test.
    manager = new CInputManager(CInputManager::Polling::Stepped);
    struct Step {
        std::uint32_t version;
        int result;
        bool blockWinKey;
    };
    const Step steps[] = {
        {65636, CInputManager::kWrongVersion, false},
        {65637, CInputManager::kOk, true},
        {65637, CInputManager::kAlreadyInitialised, true},
    };
    // The rows share one manager and depend on their order: the third gets kAlreadyInitialised
    // because the second succeeded, while the refused first row leaves the flag off and the
    // manager ready to start.
    for (const Step& step : steps) {
        EXPECT_EQ(manager->init(nullptr, &window, step.version), step.result) << step.version;
        EXPECT_EQ(manager->getBlockWinKey(), step.blockWinKey) << step.version;
    }
    // A second initialisation sets the flag again.
    manager->setBlockWinKey(false);
    // The version is checked before the running state, so a wrong version is reported even on a
    // started manager and does not touch the flag.
    EXPECT_EQ(manager->init(nullptr, &window, 65636), CInputManager::kWrongVersion);
    EXPECT_FALSE(manager->getBlockWinKey());
    EXPECT_EQ(manager->init(nullptr, &window, 65637), CInputManager::kAlreadyInitialised);
    EXPECT_TRUE(manager->getBlockWinKey());
    // Five init() calls were made, two of them with a wrong version and two on a running manager;
    // one call created the DirectInput object.
    EXPECT_EQ(countCalls("DirectInput8Create(0x800)"), 1u);
}

TEST_F(ManagerTest, WithoutDevicesTheGettersRefuseAndTheManagerStaysUsable)
{
    // Has to come before start(), since init() is what asks the backend for DirectInput.
    backend.setDirectInputAvailable(false);
    CInputManager& input = start(CInputManager::kNoDirectInput);
    EXPECT_EQ(input.getControllerCount(), 0u);
    EXPECT_EQ(input.getMouse(), nullptr);
    EXPECT_EQ(input.getKeyboard(0), nullptr);
    EXPECT_EQ(input.getController(0), nullptr);
    CActionMap* map = input.createActionMap("ui");
    // An action map can be made without input, but a binding needs its device: neither the
    // modifier nor the button below is stored, and update() copes with the empty map.
    EXPECT_FALSE(map->bindModifier(CActionMap::kKeyboard, 0, 0, 3));
    map->bind(CActionMap::kKeyboard, 0, 1, InputEvent::kButton, 0, 0);
    EXPECT_FALSE(map->firstBinding());
    map->update();
    EXPECT_FALSE(map->hasEvents());
    EXPECT_EQ(map->release(), 0);
    // This release() reports that nothing was started and leaves the object alive, which is why
    // the reference can be used again below.
    EXPECT_EQ(input.release(), CInputManager::kNoDirectInput);

    // Still the same manager: once the backend has input, it starts.
    backend.setDirectInputAvailable(true);
    EXPECT_EQ(input.init(nullptr, &window, CInputManager::kInterfaceVersion), CInputManager::kOk);
    CKeyboardDevice* device = input.getKeyboard(0);
    ASSERT_NE(device, nullptr);
    // The getter's reference is the sole one, so the count drops from 1 to 0 and the device is
    // freed.
    EXPECT_EQ(device->release(), 0);
}

TEST_F(ManagerTest, WithoutABackendThereIsNoInput)
{
    // Keeps the fixture's backend, to be put back at the end of the test.
    input::Backend* const previous = input::installBackend(nullptr);
    manager = new CInputManager(CInputManager::Polling::Stepped);
    EXPECT_EQ(manager->init(nullptr, &window, CInputManager::kInterfaceVersion), CInputManager::kNoDirectInput);
    EXPECT_EQ(manager->getKeyboard(0), nullptr);
    EXPECT_EQ(manager->xinput(), nullptr);
    input::installBackend(previous);
}

TEST_F(ManagerTest, PadsAndControllersTakeIndexesInEnumerationOrder)
{
    // The stick stands between the two pads, so that the controller index and the pad's user index
    // differ for the last one.
    backend.addController(pad(0x028E));
    backend.addController(stick(2, 0, 4));
    backend.addController(pad(0x02A1));
    CInputManager& input = start();
    ASSERT_EQ(input.getControllerCount(), 3u);
    // User indexes count the pads alone: controller 2 is the second pad and gets 1, while the
    // stick gets -1.
    const std::int32_t userIndexes[] = {0, -1, 1};
    for (std::uint32_t i = 0; i < 3; ++i) {
        EXPECT_EQ(input.xinputUserIndex(i), userIndexes[i]) << i;
    }
    EXPECT_EQ(std::u16string(input.getControllerName(1)), u"Stick");
    // Data1 holds the product id in its upper half and the vendor id in its lower half: 0x02A1 and
    // 0x045E give 0x02A1045E.
    EXPECT_EQ(input.getControllerProductGuid(2)->Data1, 0x02A1045Eu);
    EXPECT_EQ(input.getControllerName(3), nullptr);

    CJoystickDevice* other = input.getController(1);
    ASSERT_NE(other, nullptr);
    // The class of the returned device shows which interface it is read through.
    EXPECT_EQ(dynamic_cast<CXInputPad*>(other), nullptr);
    EXPECT_EQ(other->getAxisCount(), 2);
    CJoystickDevice* second = input.getController(2);
    ASSERT_NE(dynamic_cast<CXInputPad*>(second), nullptr);
    EXPECT_EQ(dynamic_cast<CXInputPad*>(second)->userIndex(), 1);
    EXPECT_EQ(input.getController(3), nullptr);
    EXPECT_EQ(input.getController(128), nullptr);
    other->release();
    second->release();
}

TEST_F(ManagerTest, WithoutThePadLibraryEveryControllerIsADirectInputController)
{
    backend.setXInputAvailable(false);
    backend.addController(pad(0x028E));
    CInputManager& input = start();
    // The same kind of pad has user index 0 when XInput is available; without it the controller is
    // treated like the stick above.
    EXPECT_EQ(input.xinputUserIndex(0), -1);
    CJoystickDevice* device = input.getController(0);
    ASSERT_NE(device, nullptr);
    EXPECT_EQ(dynamic_cast<CXInputPad*>(device), nullptr);
    device->release();
}

TEST_F(ManagerTest, AFifthPadIsNeverConnected)
{
    // XInput knows four users, 0 to 3. The fifth pad still gets the next number, 4, which no state
    // can be read for.
    for (std::uint16_t i = 0; i < 5; ++i) {
        backend.addController(pad(static_cast<std::uint16_t>(0x0100 + i)));
    }
    CInputManager& input = start();
    EXPECT_EQ(input.xinputUserIndex(4), 4);
    CJoystickDevice* fifth = input.getController(4);
    CJoystickDevice* first = input.getController(0);
    input.stepPoll();
    EXPECT_FALSE(fifth->acquire());
    EXPECT_TRUE(first->acquire());
    // Another pass makes no difference: the fifth pad does not become available later.
    input.stepPoll();
    EXPECT_FALSE(fifth->acquire());
    fifth->release();
    first->release();
}

TEST_F(ManagerTest, AGetterSharesItsDeviceAndAFreedSlotIsTakenAgain)
{
    CInputManager& input = start();
    CKeyboardDevice* first = input.getKeyboard(0);
    CKeyboardDevice* again = input.getKeyboard(0);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first, again);
    // Two getter calls and this addRef() make three references to one object.
    EXPECT_EQ(first->addRef(), 3);
    EXPECT_EQ(first->release(), 2);
    EXPECT_EQ(first->release(), 1);
    EXPECT_EQ(countCalls("keyboard.Release"), 0u);
    EXPECT_EQ(again->release(), 0);
    // The native device is released with the last reference, not with the earlier ones.
    EXPECT_EQ(countCalls("keyboard.Release"), 1u);
    CKeyboardDevice* fresh = input.getKeyboard(0);
    // The slot was emptied, so the getter creates a second native device instead of returning the
    // freed one.
    EXPECT_EQ(countCalls("keyboard.CreateDevice"), 2u);
    EXPECT_EQ(fresh->release(), 0);
    EXPECT_EQ(input.getKeyboard(128), nullptr);
}

TEST_F(ManagerTest, WithEverySlotTakenTheGetterRefusesUntilOneIsFree)
{
    CInputManager& input = start();
    std::vector<CKeyboardDevice*> keyboards;
    // Distinct keyboard indexes give distinct devices, so each call takes a slot of its own.
    for (std::uint32_t i = 0; i < CInputManager::kSlotCount; ++i) {
        keyboards.push_back(input.getKeyboard(i));
        ASSERT_NE(keyboards.back(), nullptr) << i;
        EXPECT_EQ(keyboards.back()->keyboardIndex(), i);
    }
    EXPECT_EQ(input.getMouse(), nullptr);
    // The refused mouse was made and freed again; it took no slot.
    EXPECT_EQ(countCalls("mouse.Release"), 1u);
    keyboards[5]->release();
    CMouseDevice* mouse = input.getMouse();
    ASSERT_NE(mouse, nullptr);
    // The mouse sits in slot 5: a pass polls it with the other devices.
    mouse->acquire();
    backend.mouseMove(3, 0, 10);
    input.stepPoll();
    mouse->update();
    EXPECT_EQ(mouse->getAxis(0), 3);
    mouse->release();
    for (std::size_t i = 0; i < keyboards.size(); ++i) {
        // Keyboard 5 was released above to make room for the mouse; a second release would use a
        // freed object.
        if (i != 5) {
            keyboards[i]->release();
        }
    }
}

TEST_F(ManagerTest, ClearingTheWindowsKeyFlagReappliesEveryCooperativeLevel)
{
    CInputManager& input = start();
    CKeyboardDevice* keys = input.getKeyboard(0);
    CMouseDevice* mouse = input.getMouse();
    // Created exclusive, in the foreground, without the Windows key.
    EXPECT_EQ(countCalls("keyboard.SetCooperativeLevel(0x15)"), 1u);
    // Drops the calls made during creation, so that the comparison below sees just those caused by
    // the setter.
    backend.calls.clear();
    input.setBlockWinKey(false);
    EXPECT_EQ(backend.calls,
              (std::vector<std::string>{"keyboard.SetCooperativeLevel(0x5)", "mouse.SetCooperativeLevel(0x5)"}));
    keys->setExclusive(false);
    // The level is a sum of flags: exclusive 1 or non-exclusive 2, foreground 4, no Windows key
    // 0x10. Created as 0x15, the keyboard went to 0x5 with the flag off and now to 2 + 4 = 0x6.
    EXPECT_EQ(backend.calls.back(), "keyboard.SetCooperativeLevel(0x6)");
    keys->release();
    mouse->release();
}

TEST_F(ManagerTest, ReleaseFreesTheDevicesTheBackendAndTheManager)
{
    CInputManager& input = start();
    CKeyboardDevice* keys = input.getKeyboard(0);
    keys->addRef();
    // The keyboard is still held twice: the release drops one reference and the keyboard
    // outlives the manager without using it.
    EXPECT_EQ(input.release(), CInputManager::kOk);
    // The manager is finished after kOk, so the fixture must not see the pointer any more.
    manager = nullptr;
    EXPECT_EQ(backend.directInputObjects(), 0);
    // The native keyboard went with the manager; what remains is an object whose update() does
    // nothing harmful and whose acquire() refuses.
    EXPECT_EQ(countCalls("keyboard.Release"), 1u);
    keys->update();
    EXPECT_FALSE(keys->acquire());
    EXPECT_EQ(keys->release(), 0);
}

TEST_F(ManagerTest, GetInputManagerKeepsOneManagerUntilItIsReleased)
{
    CInputManager* first = GetInputManager();
    EXPECT_EQ(GetInputManager(), first);
    EXPECT_EQ(first->init(nullptr, &window, CInputManager::kInterfaceVersion), CInputManager::kOk);
    EXPECT_EQ(first->release(), CInputManager::kOk);
    CInputManager* second = GetInputManager();
    ASSERT_NE(second, nullptr);
    // This manager was not initialised, so release() leaves it alive and the test has to delete
    // it.
    EXPECT_EQ(second->release(), CInputManager::kNoDirectInput);
    delete second;
}

// The polling thread on its own clock: what a key reports reaches the next update after a pass.
TEST_F(ManagerTest, TheTimedPollingThreadCollectsTheRecords)
{
    manager = new CInputManager(CInputManager::Polling::Timed);
    ASSERT_EQ(manager->init(nullptr, &window, CInputManager::kInterfaceVersion), CInputManager::kOk);
    manager->setPollInterval(1);
    CKeyboardDevice* keys = keyboard();
    backend.key(input::DIK_SPACE, true, 5);
    // Takes an absolute pass count. Two more passes are awaited because one may already have been
    // under way when the key was queued; the second surely begins after it.
    manager->waitForPasses(manager->pollPasses() + 2);
    keys->update();
    EXPECT_TRUE(keys->isButtonDown(keys->findButton(input::DIK_SPACE)));
    keys->release();
}

} // namespace
