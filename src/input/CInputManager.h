#pragma once
// The input device library's manager: one process-wide manager (GetInputManager) that finds the
// attached game controllers once, tells pads from other controllers, makes the devices on request
// in its 128 slots and the action maps, and runs the polling thread that collects the devices'
// data every poll interval under the input lock.

#include "platform/input/DirectInput.h"
#include "platform/input/XInput.h"
#include "platform/os/CriticalSection.h"
#include "platform/os/Thread.h"
#include "platform/window/Window.h"

#include <array>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <vector>

class CActionMap;
class CBaseDevice;
class CJoystickDevice;
class CKeyboardDevice;
class CMouseDevice;

class CInputManager {
public:
    // The only interface version init accepts.
    static constexpr std::uint32_t kInterfaceVersion = 65637;
    // Results of init and release.
    static constexpr int kOk = 0;
    static constexpr int kNoDirectInput = 2;
    static constexpr int kAlreadyInitialised = 3;
    static constexpr int kWrongVersion = 4;

    static constexpr std::size_t kSlotCount = 128;
    static constexpr std::uint32_t kDefaultPollInterval = 20; // milliseconds
    static constexpr const char* kThreadName = "input";

    // Timed: the polling thread passes every poll interval. Stepped (tests): it passes only
    // when stepPoll asks.
    enum class Polling { Timed, Stepped };

    // Starts the polling thread with nothing to poll; the pad library is loaded from the
    // installed backend when there is one.
    explicit CInputManager(Polling polling = Polling::Timed);
    CInputManager(const CInputManager&) = delete;
    CInputManager& operator=(const CInputManager&) = delete;
    // Stops the polling thread and waits for it.
    virtual ~CInputManager();

    virtual int init(void* moduleInstance, HWND window, std::uint32_t interfaceVersion);
    // The devices with one reference for the caller; none when the device cannot be had.
    virtual CMouseDevice* getMouse();
    virtual std::uint32_t getKeyboardCount();
    // Keyboard indexes 0 to 127.
    virtual CKeyboardDevice* getKeyboard(std::uint32_t index);
    virtual bool getBlockWinKey();
    // Re-applies every device's cooperative level.
    virtual void setBlockWinKey(bool block);
    virtual std::uint32_t getControllerCount();
    // Of an enumerated controller; null for another index.
    virtual const char16_t* getControllerName(std::uint32_t index);
    virtual const GUID* getControllerProductGuid(std::uint32_t index);
    // A CXInputPad for a pad, else a CJoystickDevice; null for an index outside the list.
    virtual CJoystickDevice* getController(std::uint32_t index);
    // Milliseconds; the polling thread uses it from its next pass on.
    virtual void setPollInterval(std::uint32_t milliseconds);
    // A new map with one reference for the caller; the manager keeps no list of maps.
    virtual CActionMap* createActionMap(const char* name);
    virtual void setUserValue(void* value);
    // Releases a reference of every device still in a slot; then 2 when the manager was never
    // initialised (it stays), else 0 after the manager is destroyed.
    virtual int release();

    // Called by the devices.
    void forgetMouse();
    void forgetKeyboard(std::uint32_t index);
    void forgetController(std::uint32_t index);
    HWND getWindow() const { return m_window; }
    os::CriticalSection& inputLock() { return m_inputLock; }
    IDirectInput8W* directInput() const { return m_directInput; }
    XInputLibrary* xinput() const { return m_xinputAvailable ? m_xinput : nullptr; }

    // The pad user index of a controller, -1 for a DirectInput controller.
    std::int32_t xinputUserIndex(std::uint32_t index) const;
    // Tests: runs one pass of the polling thread and returns when it is done (stepped polling).
    void stepPoll();
    // Tests: waits until the polling thread has made `passes` passes in all.
    void waitForPasses(std::uint64_t passes);
    std::uint64_t pollPasses() const;
    // Tests: the process-wide pad user index counter back to its start.
    static void resetXInputUserIndexes();

private:
    enum class Kind { Mouse, Keyboard, Controller };

    static int onEnumDevice(const DIDEVICEINSTANCEW* device, void* context);
    bool findXInputDevices(std::uint32_t vendorProduct);
    void addController(const DIDEVICEINSTANCEW& device, bool xinputPad);
    // The lowest free slot, or -1 when all are taken.
    int registerDevice(CBaseDevice* device, Kind kind, std::uint32_t index);
    // The device kept in the slot the number names, made by `make` and registered on first use;
    // one more reference for the caller, or none when it cannot be made or no slot is free.
    template <class Device, class Make>
    Device* sharedDevice(std::int32_t& slotNumber, Kind kind, std::uint32_t index, Make make);
    void forgetSlot(std::int32_t& slot);
    void pollThread();
    void pass();

    IDirectInput8W* m_directInput = nullptr;
    std::vector<DIDEVICEINSTANCEW> m_controllers;
    void* m_userValue = nullptr;
    std::array<std::int32_t, kSlotCount> m_xinputUserIndexes;
    // Written under the input lock; the main thread also reads it without.
    std::array<CBaseDevice*, kSlotCount> m_slots{};
    std::int32_t m_mouseSlot = -1;
    std::array<std::int32_t, kSlotCount> m_keyboardSlots;
    std::array<std::int32_t, kSlotCount> m_controllerSlots;
    std::uint32_t m_controllerCount = 0;
    void* m_moduleInstance = nullptr;
    HWND m_window = nullptr;
    bool m_xinputAvailable = false;
    XInputLibrary* m_xinput = nullptr;
    std::atomic<std::uint32_t> m_pollInterval{kDefaultPollInterval};
    bool m_blockWinKey = false;
    os::CriticalSection m_inputLock;

    // The polling thread and its wake-ups.
    Polling m_polling;
    mutable std::mutex m_threadLock;
    std::condition_variable m_threadChanged;
    bool m_running = true;            // under m_threadLock
    std::uint64_t m_stepsAsked = 0;   // under m_threadLock
    std::uint64_t m_passes = 0;       // under m_threadLock
    os::Thread m_thread;
};

// The process's manager, made by the first call; a later call after its release makes a new one.
// Main thread only.
CInputManager* GetInputManager();
