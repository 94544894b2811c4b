#pragma once
// The system keyboard: one button per key, its instance number the key's scan code.

#include "input/CButtonAxisDevice.h"

#include <cstdint>

class CKeyboardDevice final : public CButtonAxisDevice {
public:
    // None when the device cannot be had.
    static DevicePtr<CKeyboardDevice> create(CInputManager& manager, std::uint32_t keyboardIndex);

    std::uint32_t keyboardIndex() const { return m_keyboardIndex; }

private:
    CKeyboardDevice(CInputManager& manager, std::uint32_t keyboardIndex);
    ~CKeyboardDevice() override;

    std::uint32_t m_keyboardIndex;
};
