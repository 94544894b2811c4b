#pragma once
// The base of the input devices: one device of the DirectInput-shaped seam, its reference
// count, its cooperative level and the raw records the polling thread collects for it.

#include "platform/input/DirectInput.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

class CInputManager;

class CBaseDevice {
public:
    // Frees a device that never reached the manager's tables (a refused creation).
    struct Deleter {
        void operator()(CBaseDevice* device) const;
    };

    CBaseDevice(const CBaseDevice&) = delete;
    CBaseDevice& operator=(const CBaseDevice&) = delete;

    // Polling thread only, under the input lock: collects the device's buffered records.
    virtual void poll();
    virtual void applyCooperativeLevel();
    virtual int addRef();
    // Destroys the device when the count reaches 0.
    virtual int release();
    // Main thread, once per step.
    virtual void update() = 0;
    // The product GUID, read from the device once; null without a device.
    virtual const GUID* getProductGuid();
    virtual bool isExclusive() const;
    // Re-applies the cooperative level only when the flag changes.
    virtual void setExclusive(bool exclusive);

protected:
    // The object flags of the device's objects (DIDFT_ bits).
    CBaseDevice(CInputManager& manager, DWORD objectFlags);
    virtual ~CBaseDevice();

    // Makes the backend's device and gives it a buffer of 64 records; false when either is
    // refused (`polledAccepted`: a polled device's answer to the buffer counts as accepted).
    bool open(const GUID& instance, bool polledAccepted);
    // The most derived destructor calls this first: the device leaves the manager's tables once,
    // so the polling thread no longer sees it.
    void leaveTables();
    // The input lock, or null once the manager is gone.
    class LockGuard;

    DIDEVICEINSTANCEW m_instance;
    IDirectInputDevice8W* m_device = nullptr;
    bool m_informationRead = false;
    DWORD m_objectFlags;
    int m_references = 0;
    // Written by the polling thread and by the main thread's acquire.
    std::atomic<bool> m_lost{true};
    bool m_exclusive = true;
    // Under the input lock.
    std::vector<DIDEVICEOBJECTDATA> m_raw;
    CInputManager* m_manager;

private:
    friend class CInputManager;

    enum class Table { None, Mouse, Keyboard, Controller };

    // The manager is going while the device is still held: the device drops its backend device
    // and from then on serves nothing.
    void detach();

    Table m_table = Table::None;
    std::uint32_t m_tableIndex = 0;
};

// Enters the manager's input lock for a scope; nothing once the device is detached.
class CBaseDevice::LockGuard {
public:
    explicit LockGuard(const CBaseDevice& device);
    LockGuard(const LockGuard&) = delete;
    LockGuard& operator=(const LockGuard&) = delete;
    ~LockGuard();

private:
    CInputManager* m_manager;
};

template <class Device>
using DevicePtr = std::unique_ptr<Device, CBaseDevice::Deleter>;
