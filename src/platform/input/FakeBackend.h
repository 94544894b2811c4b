#pragma once
// The backend of the tests: a keyboard, a mouse and the game controllers a test adds, whose
// input the test reports by hand, and the pad library over four pads whose states the test sets.
// The calls made on the main thread are logged in `calls`; the polling thread's reads are not.

#include "platform/input/Backend.h"
#include "platform/input/BufferedDevice.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace input {

struct FakeController {
    std::u16string name = u"Controller";
    std::uint16_t vendor = 0;
    std::uint16_t product = 0;
    // Served by the pad library: the manager makes it a pad.
    bool pad = false;
    DWORD devType = DI8DEVTYPE_JOYSTICK;
    // Its objects as a DirectInput controller.
    std::vector<ObjectDescription> objects;
};

class FakeBackend final : public Backend {
public:
    // A keyboard and a mouse, the pad library present, the window in the foreground.
    FakeBackend();
    ~FakeBackend() override;

    HRESULT createDirectInput(DWORD version, os::CriticalSection& inputLock, IDirectInput8W** object) override;
    XInputLibrary* loadXInput() override;
    bool isXInputProduct(std::uint32_t vendorProduct) override;

    // Without DirectInput, creating the object fails; without the pad library there is none.
    void setDirectInputAvailable(bool available) { m_directInputAvailable = available; }
    void setXInputAvailable(bool available) { m_xinputAvailable = available; }
    // Attaches a game controller after those added before; answers its position. Pads take the
    // pad library's user indexes 0, 1, ... in the order they are added.
    std::size_t addController(FakeController controller);
    // The window's input focus: losing it makes devices acquired for the foreground lose their input.
    void setForeground(bool foreground);

    PhysicalDevice& keyboard() { return *m_keyboard; }
    PhysicalDevice& mouse() { return *m_mouse; }
    PhysicalDevice& controller(std::size_t index) { return *m_controllers.at(index); }

    // A key of the keyboard (by scan code) going down or up at `ms`.
    void key(std::uint8_t dik, bool down, std::uint32_t ms);
    // The mouse moving, its wheel turning, a button (kMouseLeft ...) going down or up.
    void mouseMove(std::int32_t dx, std::int32_t dy, std::uint32_t ms);
    void mouseWheel(std::int32_t delta, std::uint32_t ms);
    void mouseButton(std::size_t object, bool down, std::uint32_t ms);

    // A pad's state as the pad library reads it; a pad is connected once it is set (or when
    // enough pads were added), until it is disconnected.
    void setPadState(DWORD userIndex, const XINPUT_STATE& state);
    void setPadConnected(DWORD userIndex, bool connected);
    // The subtype the pad's capabilities give (XINPUT_DEVSUBTYPE_GAMEPAD unless set).
    void setPadSubType(DWORD userIndex, std::uint8_t subType);
    XINPUT_VIBRATION padVibration(DWORD userIndex) const;
    // How often the pad library read a pad's state (the polling thread's reads included).
    std::uint64_t padReads(DWORD userIndex) const;

    // The DirectInput objects alive.
    int directInputObjects() const { return m_objects; }

    std::vector<std::string> calls;

private:
    class Pads;

    std::shared_ptr<PhysicalDevice> makeDevice(DeviceDescription description, std::string logName);

    bool m_directInputAvailable = true;
    bool m_xinputAvailable = true;
    bool m_foreground = true;
    int m_objects = 0;
    std::shared_ptr<PhysicalDevice> m_keyboard;
    std::shared_ptr<PhysicalDevice> m_mouse;
    std::vector<std::shared_ptr<PhysicalDevice>> m_controllers;
    std::vector<bool> m_controllerIsPad;
    std::unique_ptr<Pads> m_pads;
};

} // namespace input
