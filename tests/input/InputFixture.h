/*
 * Gives a test a real input manager on top of a scripted backend and a recording window. A test
 * calls start(), takes devices from the manager, scripts reports on the backend, lets one polling
 * pass through with stepPoll() and updates the device or map before reading it. The backend is
 * installed for the fixture's whole life, and the manager is taken down before it.
 */
#pragma once
// A manager over the fake backend whose polling thread passes only when a test steps it.

#include "input/CActionMap.h"
#include "input/CInputManager.h"
#include "input/CJoystickDevice.h"
#include "input/CKeyboardDevice.h"
#include "input/CMouseDevice.h"
#include "input/CXInputPad.h"
#include "platform/input/FakeBackend.h"
#include "platform/window/Window.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

class InputFixture : public ::testing::Test {
protected:
    // The XInput user indexes outlast a manager, so they are reset to keep one test from affecting
    // the next.
    InputFixture() { CInputManager::resetXInputUserIndexes(); }

    // The destructor body runs before the members are destroyed, so the manager goes while backend
    // and window still exist.
    ~InputFixture() override { finish(); }

    // Makes the manager (stepped polling) and initialises it.
    CInputManager& start(int expected = CInputManager::kOk)
    {
        manager = new CInputManager(CInputManager::Polling::Stepped);
        EXPECT_EQ(manager->init(nullptr, &window, CInputManager::kInterfaceVersion), expected);
        return *manager;
    }

    // Releases the manager (or deletes it when it was never initialised).
    void finish()
    {
        // A manager that was never initialised answers kNoDirectInput and does not delete itself.
        if (manager != nullptr && manager->release() == CInputManager::kNoDirectInput) {
            delete manager;
        }
        // Lets finish() run again, as the destructor does after a test has called it.
        manager = nullptr;
    }

    // Keyboard 0, acquired non-exclusively, as the GUI uses it.
    CKeyboardDevice* keyboard()
    {
        CKeyboardDevice* device = manager->getKeyboard(0);
        if (device != nullptr) {
            // Set before acquiring, as DirectInput refuses to change the cooperative level of an
            // acquired device.
            device->setExclusive(false);
            device->acquire();
        }
        return device;
    }

    // Empties the device's buffer in batches of up to 16: 20 events come as 16 and 4, then false
    // ends the loop.
    std::vector<InputEvent> readAll(CDataDevice& device)
    {
        std::vector<InputEvent> events;
        InputEvent batch[16];
        std::uint32_t count = 16;
        while (device.readEvents(batch, &count)) {
            events.insert(events.end(), batch, batch + count);
            count = 16;
        }
        return events;
    }

    // Compares whole entries, arguments included.
    std::size_t countCalls(const std::string& call) const
    {
        return static_cast<std::size_t>(std::count(backend.calls.begin(), backend.calls.end(), call));
    }

    static input::FakeController pad(std::uint16_t product)
    {
        input::FakeController controller;
        controller.name = u"Pad";
        controller.vendor = 0x045E;
        controller.product = product;
        controller.pad = true;
        controller.devType = DI8DEVTYPE_GAMEPAD;
        return controller;
    }

    // A DirectInput controller: `axes` absolute axes, `povs` POVs and `buttons` buttons.
    static input::FakeController stick(int axes, int povs, int buttons)
    {
        input::FakeController controller;
        controller.name = u"Stick";
        controller.vendor = 0x1234;
        controller.product = 0x0001;
        for (int i = 0; i < axes; ++i) {
            // The order of these pushes fixes the object numbers used by report(): axes, then
            // POVs, then buttons.
            controller.objects.push_back({DIDFT_ABSAXIS | DIDFT_MAKEINSTANCE(static_cast<DWORD>(i)), u"Axis"});
        }
        for (int i = 0; i < povs; ++i) {
            controller.objects.push_back({DIDFT_POV | DIDFT_MAKEINSTANCE(static_cast<DWORD>(i)),
                                          i == 0 ? u"POV 1" : u"POV 2"});
        }
        for (int i = 0; i < buttons; ++i) {
            controller.objects.push_back({DIDFT_PSHBUTTON | DIDFT_MAKEINSTANCE(static_cast<DWORD>(i)), u"Button"});
        }
        return controller;
    }

    input::FakeBackend backend;
    // Declared after the backend, so it is uninstalled before the backend is destroyed.
    input::ScopedBackend installed{backend};
    window::RecordingWindow window;
    CInputManager* manager = nullptr;
};
