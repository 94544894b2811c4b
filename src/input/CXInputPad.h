#pragma once
// A game controller read as an XInput pad by its user index: four thumb axes through a dead
// zone, inversion and range, sixteen buttons (the triggers analog) and the D-pad as a POV.

#include "input/CJoystickDevice.h"
#include "platform/input/XInput.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <vector>

class CXInputPad final : public CJoystickDevice {
public:
    static constexpr int kAxisCount = 4;
    static constexpr int kButtonCount = 16;
    static constexpr int kLeftTrigger = 10;
    static constexpr int kRightTrigger = 11;
    // A trigger above this is down.
    static constexpr std::uint8_t kTriggerThreshold = 30;

    static DevicePtr<CXInputPad> create(CInputManager& manager, std::uint32_t controllerIndex, std::int32_t userIndex);

    void poll() override;
    void update() override;
    const GUID* getProductGuid() override;
    HRESULT buildDataFormat() override;
    bool acquire() override;
    HRESULT unacquire() override;
    int getAxisCount() override;
    std::int32_t getAxis(int axis) override;
    const char16_t* getAxisName(int axis) override;
    int getAxisInstance(int axis) override;
    void setAxisInverted(int axis, bool inverted) override;
    bool isAxisInverted(int axis) override;
    int getButtonCount() override;
    std::uint8_t getButton(int button) override;
    const char16_t* getButtonName(int button) override;
    int getButtonInstance(int button) override;
    int findButton(int instance) override;
    bool wasButtonPressed(int button) override;
    bool isButtonDown(int button) override;
    bool wasButtonReleased(int button) override;
    int getButtonKind(int button) override;
    void applyVibration(float left, float right) override;
    HRESULT setAxisRange(int axis, std::int32_t minimum, std::int32_t maximum) override;
    HRESULT setDeadZone(int axis, float fraction) override;
    bool hasPov() override;
    std::int32_t getPov() override;
    const char16_t* getPovName() override;
    int getDeviceKind() override;

    std::int32_t userIndex() const { return m_userIndex; }
    // A raw thumb value through the axis's dead zone, inversion and range.
    std::int32_t processAxis(int axis, std::int16_t raw) const;
    // The POV angle of the D-pad bits of a buttons word.
    static std::int32_t povAngle(std::uint16_t buttons);

private:
    CXInputPad(CInputManager& manager, std::uint32_t controllerIndex, std::int32_t userIndex);
    ~CXInputPad() override;

    static std::int16_t thumb(const XINPUT_GAMEPAD& pad, int axis);
    XInputLibrary* library() const;

    // Main thread.
    XINPUT_STATE m_snapshot;
    std::array<std::uint8_t, kButtonCount> m_buttonFlags{};
    // Polling thread, under the input lock (the update takes them over under it too).
    XINPUT_STATE m_latest;
    std::vector<InputEvent> m_pending;
    // Set on the main thread, read by the polling thread.
    std::array<std::atomic<bool>, kAxisCount> m_inverted{};
    std::array<std::atomic<std::int16_t>, kAxisCount> m_minimum{};
    std::array<std::atomic<std::int16_t>, kAxisCount> m_maximum{};
    std::array<std::atomic<float>, kAxisCount> m_deadZone{};
    // Written by the polling thread, read by acquire.
    std::atomic<bool> m_notConnected{true};
    std::int32_t m_userIndex;
};
