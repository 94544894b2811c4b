#pragma once
// A device of axes and buttons: their states, names and instance numbers, and the flags of the
// buttons pressed and released during the last update. Axis i is object i; button i is object
// (first button index + i).

#include "input/CDataDevice.h"

#include <cstdint>

class CButtonAxisDevice : public CDataDevice {
public:
    void update() override;
    bool translateOffset(DWORD offset, std::int32_t& kind, std::int32_t& control) override;
    HRESULT buildDataFormat() override;
    // An event that is neither an axis's nor a button's.
    virtual void onOtherEvent(std::uint32_t time, std::int32_t kind, std::int32_t control, std::int32_t value);
    virtual int getAxisCount();
    virtual std::int32_t getAxis(int axis);
    virtual const char16_t* getAxisName(int axis);
    virtual int getAxisInstance(int axis);
    virtual void setAxisInverted(int axis, bool inverted);
    virtual bool isAxisInverted(int axis);
    // 1 absolute, 0 relative; rebuilds the format (and acquires again when the device was kept acquired).
    virtual HRESULT setAxisMode(int mode);
    virtual int getButtonCount();
    virtual std::uint8_t getButton(int button);
    virtual const char16_t* getButtonName(int button);
    // On the keyboard, the scan code.
    virtual int getButtonInstance(int button);
    // The lowest button number with that instance number, -1 when none.
    virtual int findButton(int instance);
    virtual bool wasButtonPressed(int button);
    virtual bool isButtonDown(int button);
    virtual bool wasButtonReleased(int button);
    // 1 digital, 2 analog.
    virtual int getButtonKind(int button);

protected:
    using CDataDevice::CDataDevice;
    ~CButtonAxisDevice() override;

    bool isButton(int button) const { return button >= 0 && button < m_buttonCount; }
    bool isAxis(int axis) const { return axis >= 0 && axis < m_axisCount; }
    DIDEVICEOBJECTINSTANCEW& buttonObject(int button);

    int m_axisCount = 0;
    int m_buttonCount = 0;
    std::int32_t m_firstButtonOffset = -1;
    int m_firstButtonIndex = 0;
};
