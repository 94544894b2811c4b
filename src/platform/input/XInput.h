#pragma once
// The pad seam: the XInput-1.1-shaped calls and records that the input library's pads use. The
// installed input backend (input/Backend.h) answers them for up to four pads by user index.
//
// Every record here lives in memory only; nothing writes one to a file or the wire.

#include <cstdint>

using DWORD = std::uint32_t;

constexpr DWORD ERROR_SUCCESS = 0;
constexpr DWORD ERROR_DEVICE_NOT_CONNECTED = 1167;

// The user indexes a backend serves: 0 to 3.
constexpr DWORD XUSER_MAX_COUNT = 4;

constexpr std::uint16_t XINPUT_GAMEPAD_DPAD_UP = 0x0001;
constexpr std::uint16_t XINPUT_GAMEPAD_DPAD_DOWN = 0x0002;
constexpr std::uint16_t XINPUT_GAMEPAD_DPAD_LEFT = 0x0004;
constexpr std::uint16_t XINPUT_GAMEPAD_DPAD_RIGHT = 0x0008;
constexpr std::uint16_t XINPUT_GAMEPAD_START = 0x0010;
constexpr std::uint16_t XINPUT_GAMEPAD_BACK = 0x0020;
constexpr std::uint16_t XINPUT_GAMEPAD_LEFT_THUMB = 0x0040;
constexpr std::uint16_t XINPUT_GAMEPAD_RIGHT_THUMB = 0x0080;
constexpr std::uint16_t XINPUT_GAMEPAD_LEFT_SHOULDER = 0x0100;
constexpr std::uint16_t XINPUT_GAMEPAD_RIGHT_SHOULDER = 0x0200;
constexpr std::uint16_t XINPUT_GAMEPAD_A = 0x1000;
constexpr std::uint16_t XINPUT_GAMEPAD_B = 0x2000;
constexpr std::uint16_t XINPUT_GAMEPAD_X = 0x4000;
constexpr std::uint16_t XINPUT_GAMEPAD_Y = 0x8000;

constexpr DWORD XINPUT_FLAG_GAMEPAD = 1;
constexpr std::uint8_t XINPUT_DEVTYPE_GAMEPAD = 1;
constexpr std::uint8_t XINPUT_DEVSUBTYPE_GAMEPAD = 1;

struct XINPUT_GAMEPAD {
    std::uint16_t wButtons = 0;
    std::uint8_t bLeftTrigger = 0;
    std::uint8_t bRightTrigger = 0;
    std::int16_t sThumbLX = 0;
    std::int16_t sThumbLY = 0;
    std::int16_t sThumbRX = 0;
    std::int16_t sThumbRY = 0;

    friend bool operator==(const XINPUT_GAMEPAD&, const XINPUT_GAMEPAD&) = default;
};

struct XINPUT_STATE {
    DWORD dwPacketNumber = 0; // changes whenever the pad's state does
    XINPUT_GAMEPAD Gamepad;
};

struct XINPUT_VIBRATION {
    std::uint16_t wLeftMotorSpeed = 0;
    std::uint16_t wRightMotorSpeed = 0;
};

struct XINPUT_CAPABILITIES {
    std::uint8_t Type = 0;
    std::uint8_t SubType = 0;
    std::uint16_t Flags = 0;
    XINPUT_GAMEPAD Gamepad;
    XINPUT_VIBRATION Vibration;
};

// The entry points of the loaded pad library. XInputGetState is called on the input polling
// thread, the others on the main thread.
class XInputLibrary {
public:
    XInputLibrary() = default;
    XInputLibrary(const XInputLibrary&) = delete;
    XInputLibrary& operator=(const XInputLibrary&) = delete;
    virtual ~XInputLibrary() = default;

    virtual DWORD XInputGetState(DWORD userIndex, XINPUT_STATE* state) = 0;
    virtual DWORD XInputSetState(DWORD userIndex, XINPUT_VIBRATION* vibration) = 0;
    virtual DWORD XInputGetCapabilities(DWORD userIndex, DWORD flags, XINPUT_CAPABILITIES* capabilities) = 0;
};
