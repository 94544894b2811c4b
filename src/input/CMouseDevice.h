#pragma once
// The system mouse: relative axes (movement and wheel, summed over each update) and its buttons.

#include "input/CButtonAxisDevice.h"

class CMouseDevice final : public CButtonAxisDevice {
public:
    // None when the device cannot be had.
    static DevicePtr<CMouseDevice> create(CInputManager& manager);

private:
    explicit CMouseDevice(CInputManager& manager);
    ~CMouseDevice() override;
};
