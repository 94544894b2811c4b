#pragma once
// A game controller read as a DirectInput controller: axes, buttons and one POV (the last in
// layout order), axis ranges and dead zones, and stored vibration speeds.

#include "input/CButtonAxisDevice.h"

#include <cstdint>

class CJoystickDevice : public CButtonAxisDevice {
public:
    // Device kinds.
    static constexpr int kUnknownKind = 0;
    static constexpr int kJoystick = 1;
    static constexpr int kGamepad = 2;
    static constexpr int kXInputGamepad = 3;
    static constexpr int kOtherKind = 5;

    // None when the device cannot be had.
    static DevicePtr<CJoystickDevice> create(CInputManager& manager, const GUID& instance, std::uint32_t controllerIndex);

    bool translateOffset(DWORD offset, std::int32_t& kind, std::int32_t& control) override;
    HRESULT buildDataFormat() override;
    bool acquire() override;
    HRESULT unacquire() override;
    void onOtherEvent(std::uint32_t time, std::int32_t kind, std::int32_t control, std::int32_t value) override;
    // Speeds 0 to 1; no effect on a DirectInput controller.
    virtual void applyVibration(float left, float right);
    virtual HRESULT setAxisRange(int axis, std::int32_t minimum, std::int32_t maximum);
    // A fraction of full deflection.
    virtual HRESULT setDeadZone(int axis, float fraction);
    virtual bool hasPov();
    // Hundredths of degrees clockwise from north, -1 centred or without a POV.
    virtual std::int32_t getPov();
    virtual const char16_t* getPovName();
    // Stores the speeds, then applies them.
    virtual void setVibration(float left, float right);
    virtual int getDeviceKind();

    std::uint32_t controllerIndex() const { return m_controllerIndex; }

protected:
    CJoystickDevice(CInputManager& manager, std::uint32_t controllerIndex);
    ~CJoystickDevice() override;

    std::uint32_t m_controllerIndex;
    int m_povIndex = -1;
    float m_leftSpeed = 0.0f;
    float m_rightSpeed = 0.0f;
};
