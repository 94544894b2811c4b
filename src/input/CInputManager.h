#pragma once
// The input device library's manager as the GUI input handler drives it: one process-wide
// manager that reads the keyboard for the GUI through an action map. Nothing implements it yet;
// the GUI's stand-in reads no devices.

#include "platform/window/Window.h"

#include <cstdint>

class CActionMap;
class CKeyboardDevice;

class CInputManager {
public:
    // The only interface version init accepts.
    static constexpr std::uint32_t kInterfaceVersion = 65637;
    // Results of init.
    static constexpr int kOk = 0;
    static constexpr int kNoDirectInput = 2;
    static constexpr int kAlreadyInitialised = 3;
    static constexpr int kWrongVersion = 4;

    virtual ~CInputManager() = default;

    virtual int init(void* moduleInstance, HWND window, std::uint32_t interfaceVersion) = 0;
    // Keyboard 0 is the one keyboard; the caller receives one reference.
    virtual CKeyboardDevice* getKeyboard(std::uint32_t index) = 0;
    // A new map with one reference for the caller; the manager keeps no list of maps.
    virtual CActionMap* createActionMap(const char* name) = 0;
    // 2 when the manager was never initialised, else 0 after it is destroyed.
    virtual int release() = 0;
};
