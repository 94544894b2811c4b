#pragma once
// The devices both backends hand out. A physical device (the keyboard, the mouse, one joystick)
// has a fixed list of objects; whatever happens to them is reported on the main thread and
// reaches every device object opened over it, each with its own data format, cooperative level,
// properties and ring buffer of (offset, value, milliseconds) records under the input lock, from
// which the polling thread takes them with GetDeviceData.

#include "platform/input/DirectInput.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace input {

struct ObjectDescription {
    DWORD type = 0; // DIDFT_ type bits | DIDFT_MAKEINSTANCE(instance)
    std::u16string name;
};

struct DeviceDescription {
    GUID instance;
    GUID product;
    DWORD devType = 0;
    std::u16string name;
    std::vector<ObjectDescription> objects;
    // A polled device answers DI_POLLEDDEVICE when its buffer size is set.
    bool polled = false;
};

class BufferedDevice;

// One physical device; main thread only.
class PhysicalDevice {
public:
    explicit PhysicalDevice(DeviceDescription description);
    PhysicalDevice(const PhysicalDevice&) = delete;
    PhysicalDevice& operator=(const PhysicalDevice&) = delete;
    ~PhysicalDevice();

    const DeviceDescription& description() const { return m_description; }
    // The position in the object list of the object of that type and instance, or -1.
    int findObject(DWORD type) const;
    // The object of that instance among those with a type bit of `typeBits`, or -1.
    int findInstance(DWORD typeBits, DWORD instance) const;

    // A change of one object (its position in the object list): buttons 0x80 (pressed) or 0,
    // relative axes their movement, absolute axes their position from -32768 to 32767, POVs
    // hundredths of degrees clockwise from north or -1 when centred.
    void report(std::size_t object, std::int32_t value, std::uint32_t ms);
    // The last value reported for an object (relative axes: 0).
    std::int32_t value(std::size_t object) const;

    // Unplugged, the device objects lose their input and cannot be acquired until it is back.
    void setAttached(bool attached);
    bool attached() const { return m_attached; }
    // The window lost the input focus: device objects acquired for the foreground lose their input.
    void focusLost();

    // Whether the window has the input focus, for foreground acquisitions (always, when unset).
    std::function<bool(HWND)> foreground;
    // A call log that the device objects append their calls to (the fake backend's), or null.
    std::vector<std::string>* callLog = nullptr;
    // The device objects' name in the call log.
    std::string logName;

private:
    friend class BufferedDevice;

    DeviceDescription m_description;
    std::vector<std::int32_t> m_values;
    bool m_attached = true;
    std::vector<BufferedDevice*> m_opened;
};

// One device object opened over a physical device.
class BufferedDevice final : public IDirectInputDevice8W {
public:
    BufferedDevice(std::shared_ptr<PhysicalDevice> physical, os::CriticalSection& inputLock);

    HRESULT SetProperty(DIPROPID property, const DIPROPHEADER* header) override;
    HRESULT SetCooperativeLevel(HWND window, DWORD flags) override;
    HRESULT EnumObjects(LPDIENUMDEVICEOBJECTSCALLBACKW callback, void* context, DWORD flags) override;
    HRESULT SetDataFormat(const DIDATAFORMAT* format) override;
    HRESULT Acquire() override;
    HRESULT Unacquire() override;
    HRESULT Poll() override;
    HRESULT GetDeviceData(DWORD recordSize, DIDEVICEOBJECTDATA* records, DWORD* count, DWORD flags) override;
    HRESULT GetDeviceState(DWORD size, void* data) override;
    HRESULT GetDeviceInfo(DIDEVICEINSTANCEW* instance) override;
    std::uint32_t Release() override;

    // Records waiting in the ring buffer.
    std::size_t buffered() const;

private:
    friend class PhysicalDevice;

    // Per object: where the data format put it, and its axis properties.
    struct ObjectState {
        bool inFormat = false;
        DWORD offset = 0;
        std::int32_t rangeMin = 0;
        std::int32_t rangeMax = 0xFFFF;
        DWORD deadZone = 0;        // 0 to 10000 of full deflection
        std::int32_t position = 0; // relative axes in absolute mode: the sum; absolute axes: the last value
    };

    ~BufferedDevice() override;

    void log(const std::string& call) const;
    bool isRelativeAxis(std::size_t object) const;
    bool isAbsoluteAxis(std::size_t object) const;
    std::int32_t scaled(std::size_t object, std::int32_t raw) const;
    // Under the input lock.
    void deliver(std::size_t object, std::int32_t value, std::uint32_t ms);
    void loseInput();
    void push(DWORD offset, DWORD data, std::uint32_t ms);

    std::shared_ptr<PhysicalDevice> m_physical;
    os::CriticalSection& m_lock;
    HWND m_window = nullptr;
    DWORD m_cooperative = 0;
    DWORD m_bufferSize = 0;
    bool m_formatSet = false;
    bool m_relativeMode = false;
    DWORD m_dataSize = 0;
    std::vector<ObjectState> m_objects;
    bool m_acquired = false;
    bool m_inputLost = false; // the next GetDeviceData says so once
    // The ring buffer: m_count records from m_head.
    std::vector<DIDEVICEOBJECTDATA> m_ring;
    std::size_t m_head = 0;
    std::size_t m_count = 0;
    bool m_overflow = false;
    DWORD m_sequence = 0;
};

} // namespace input
