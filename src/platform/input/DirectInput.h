#pragma once
// The device-input seam: the DirectInput-8-shaped interfaces, records and constants that the
// input library uses, and nothing else. The devices behind it are ours: the installed input
// backend (input/Backend.h) makes them, the SDL backend for players and the fake backend for
// tests. Values that the library does not rely on are our own.
//
// Every record here lives in memory only; nothing writes one to a file or the wire.

#include "platform/window/Window.h"

#include <cstdint>

namespace os {
class CriticalSection;
} // namespace os

using HRESULT = std::int32_t;
using DWORD = std::uint32_t;

struct GUID {
    std::uint32_t Data1 = 0;
    std::uint16_t Data2 = 0;
    std::uint16_t Data3 = 0;
    std::uint8_t Data4[8] = {};

    friend bool operator==(const GUID&, const GUID&) = default;
};

constexpr DWORD DIRECTINPUT_VERSION = 0x0800;

// The object asked of DirectInput8Create, and the system devices.
constexpr GUID IID_IDirectInput8W{0x494E5038u, 0x0001, 0x0000, {'m', 'e', 'r', 'c', 'h', 'a', 'n', 't'}};
constexpr GUID GUID_SysMouse{0x4D4F5553u, 0x0001, 0x0000, {'m', 'e', 'r', 'c', 'h', 'a', 'n', 't'}};
constexpr GUID GUID_SysKeyboard{0x4B455942u, 0x0001, 0x0000, {'m', 'e', 'r', 'c', 'h', 'a', 'n', 't'}};

// Results. A negative result is a failure.
constexpr HRESULT DI_OK = 0;
constexpr HRESULT DI_BUFFEROVERFLOW = 1;
constexpr HRESULT DI_NOEFFECT = 1;
constexpr HRESULT DI_POLLEDDEVICE = 2;
constexpr HRESULT DIERR_NOTACQUIRED = static_cast<HRESULT>(0x8007000Cu);
constexpr HRESULT DIERR_INPUTLOST = static_cast<HRESULT>(0x8007001Eu);
constexpr HRESULT DIERR_OTHERAPPHASPRIO = static_cast<HRESULT>(0x80070005u);
constexpr HRESULT DIERR_INVALIDPARAM = static_cast<HRESULT>(0x80070057u);
constexpr HRESULT DIERR_NOINTERFACE = static_cast<HRESULT>(0x80004002u);
constexpr HRESULT DIERR_UNSUPPORTED = static_cast<HRESULT>(0x80004001u);
constexpr HRESULT DIERR_DEVICENOTREG = static_cast<HRESULT>(0x80040154u);
constexpr HRESULT DIERR_UNPLUGGED = static_cast<HRESULT>(0x80040209u);
constexpr HRESULT DIERR_ACQUIRED = static_cast<HRESULT>(0x800700AAu);
constexpr HRESULT DIERR_GENERIC = static_cast<HRESULT>(0x80004005u);

constexpr bool diFailed(HRESULT result) { return result < 0; }

// Object types (dwType): the type bits in the low byte, the instance number in bits 8-23.
constexpr DWORD DIDFT_ALL = 0x00;
constexpr DWORD DIDFT_RELAXIS = 0x01;
constexpr DWORD DIDFT_ABSAXIS = 0x02;
constexpr DWORD DIDFT_AXIS = 0x03;
constexpr DWORD DIDFT_PSHBUTTON = 0x04;
constexpr DWORD DIDFT_TGLBUTTON = 0x08;
constexpr DWORD DIDFT_BUTTON = 0x0C;
constexpr DWORD DIDFT_POV = 0x10;
constexpr DWORD DIDFT_GETINSTANCE(DWORD type) { return (type >> 8) & 0xFFFFu; }
constexpr DWORD DIDFT_MAKEINSTANCE(DWORD instance) { return (instance & 0xFFFFu) << 8; }

// Data formats.
constexpr DWORD DIDF_ABSAXIS = 1;
constexpr DWORD DIDF_RELAXIS = 2;

// Cooperative levels.
constexpr DWORD DISCL_EXCLUSIVE = 0x01;
constexpr DWORD DISCL_NONEXCLUSIVE = 0x02;
constexpr DWORD DISCL_FOREGROUND = 0x04;
constexpr DWORD DISCL_BACKGROUND = 0x08;
constexpr DWORD DISCL_NOWINKEY = 0x10;

// Properties and how they name their object.
using DIPROPID = std::uint32_t;
constexpr DIPROPID DIPROP_BUFFERSIZE = 1;
constexpr DIPROPID DIPROP_AXISMODE = 2;
constexpr DIPROPID DIPROP_RANGE = 4;
constexpr DIPROPID DIPROP_DEADZONE = 5;
constexpr DWORD DIPH_DEVICE = 0;
constexpr DWORD DIPH_BYOFFSET = 1;
constexpr DWORD DIPH_BYID = 2;
constexpr DWORD DIPROPAXISMODE_ABS = 0;
constexpr DWORD DIPROPAXISMODE_REL = 1;

// Device enumeration.
constexpr DWORD DI8DEVCLASS_ALL = 0;
constexpr DWORD DI8DEVCLASS_GAMECTRL = 4;
constexpr DWORD DIEDFL_ATTACHEDONLY = 1;
constexpr int DIENUM_STOP = 0;
constexpr int DIENUM_CONTINUE = 1;

// Device types (dwDevType): the type in the low byte, the subtype in the second.
constexpr DWORD DI8DEVTYPE_MOUSE = 0x12;
constexpr DWORD DI8DEVTYPE_KEYBOARD = 0x13;
constexpr DWORD DI8DEVTYPE_JOYSTICK = 0x14;
constexpr DWORD DI8DEVTYPE_GAMEPAD = 0x15;
constexpr DWORD DI8DEVTYPE_DRIVING = 0x16;
constexpr DWORD DI8DEVTYPEGAMEPAD_LIMITED = 1;
constexpr DWORD DI8DEVTYPEGAMEPAD_STANDARD = 2;

constexpr std::size_t kDirectInputNameLength = 260;

// One buffered change of one object.
struct DIDEVICEOBJECTDATA {
    DWORD dwOfs = 0;       // the object's offset in the data format
    DWORD dwData = 0;      // its new value
    DWORD dwTimeStamp = 0; // milliseconds of the tick count
    DWORD dwSequence = 0;
    std::uintptr_t uAppData = 0;
};

// One object (axis, button, POV) of a device, as enumerated.
struct DIDEVICEOBJECTINSTANCEW {
    DWORD dwSize = sizeof(DIDEVICEOBJECTINSTANCEW);
    DWORD dwOfs = 0;
    DWORD dwType = 0;
    DWORD dwFlags = 0;
    char16_t tszName[kDirectInputNameLength] = {};
    std::uint16_t wReportId = 0;
};

// One device, as enumerated or read with GetDeviceInfo.
struct DIDEVICEINSTANCEW {
    DWORD dwSize = sizeof(DIDEVICEINSTANCEW);
    GUID guidInstance;
    GUID guidProduct;
    DWORD dwDevType = 0;
    char16_t tszInstanceName[kDirectInputNameLength] = {};
    char16_t tszProductName[kDirectInputNameLength] = {};
    GUID guidFFDriver;
    std::uint16_t wUsagePage = 0;
    std::uint16_t wUsage = 0;
};

struct DIOBJECTDATAFORMAT {
    const GUID* pguid = nullptr;
    DWORD dwOfs = 0;
    DWORD dwType = 0;
    DWORD dwFlags = 0;
};

// The sizes a data format states for itself and for each object entry.
constexpr DWORD DIDATAFORMAT_SIZE = 24;
constexpr DWORD DIOBJECTDATAFORMAT_SIZE = 16;

struct DIDATAFORMAT {
    DWORD dwSize = DIDATAFORMAT_SIZE;
    DWORD dwObjSize = DIOBJECTDATAFORMAT_SIZE;
    DWORD dwFlags = 0;
    DWORD dwDataSize = 0;
    DWORD dwNumObjs = 0;
    const DIOBJECTDATAFORMAT* rgodf = nullptr;
};

struct DIPROPHEADER {
    DWORD dwSize = 0;
    DWORD dwHeaderSize = 16;
    DWORD dwObj = 0;
    DWORD dwHow = DIPH_DEVICE;
};

struct DIPROPDWORD {
    DIPROPHEADER diph{20, 16, 0, DIPH_DEVICE};
    DWORD dwData = 0;
};

struct DIPROPRANGE {
    DIPROPHEADER diph{24, 16, 0, DIPH_BYID};
    std::int32_t lMin = 0;
    std::int32_t lMax = 0;
};

using LPDIENUMDEVICEOBJECTSCALLBACKW = int (*)(const DIDEVICEOBJECTINSTANCEW* object, void* context);
using LPDIENUMDEVICESCALLBACKW = int (*)(const DIDEVICEINSTANCEW* device, void* context);

// One opened device. Poll and GetDeviceData are called on the input polling thread under the
// input lock, everything else on the main thread.
class IDirectInputDevice8W {
public:
    IDirectInputDevice8W() = default;
    IDirectInputDevice8W(const IDirectInputDevice8W&) = delete;
    IDirectInputDevice8W& operator=(const IDirectInputDevice8W&) = delete;

    virtual HRESULT SetProperty(DIPROPID property, const DIPROPHEADER* header) = 0;
    virtual HRESULT SetCooperativeLevel(HWND window, DWORD flags) = 0;
    // Calls back for each object with a type bit of `flags` (every object for DIDFT_ALL).
    virtual HRESULT EnumObjects(LPDIENUMDEVICEOBJECTSCALLBACKW callback, void* context, DWORD flags) = 0;
    virtual HRESULT SetDataFormat(const DIDATAFORMAT* format) = 0;
    virtual HRESULT Acquire() = 0;
    virtual HRESULT Unacquire() = 0;
    virtual HRESULT Poll() = 0;
    // Hands out up to *count of the oldest buffered records and sets *count to the number given.
    virtual HRESULT GetDeviceData(DWORD recordSize, DIDEVICEOBJECTDATA* records, DWORD* count, DWORD flags) = 0;
    // The current value of every object of the data format, laid out as the format says.
    virtual HRESULT GetDeviceState(DWORD size, void* data) = 0;
    virtual HRESULT GetDeviceInfo(DIDEVICEINSTANCEW* instance) = 0;
    // Frees the device; answers 0.
    virtual std::uint32_t Release() = 0;

protected:
    virtual ~IDirectInputDevice8W() = default;
};

// The DirectInput object: makes devices and lists the attached game controllers (main thread).
class IDirectInput8W {
public:
    IDirectInput8W() = default;
    IDirectInput8W(const IDirectInput8W&) = delete;
    IDirectInput8W& operator=(const IDirectInput8W&) = delete;

    virtual HRESULT CreateDevice(const GUID& instance, IDirectInputDevice8W** device, void* outer) = 0;
    virtual HRESULT EnumDevices(DWORD deviceClass, LPDIENUMDEVICESCALLBACKW callback, void* context, DWORD flags) = 0;
    // Frees the object; its devices must be released before. Answers 0.
    virtual std::uint32_t Release() = 0;

protected:
    virtual ~IDirectInput8W() = default;
};

// Makes the DirectInput object of the installed backend. The backend's devices guard their
// buffers with `inputLock`, which the caller keeps alive until the object and every device made
// over it are released. Fails (DIERR_DEVICENOTREG) without a backend or where it has no input.
HRESULT DirectInput8Create(void* moduleInstance, DWORD version, const GUID& interfaceId, IDirectInput8W** object,
                           os::CriticalSection& inputLock);
