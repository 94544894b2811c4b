#pragma once
// A device with a data format: its objects laid out in a state buffer (axes, then POVs, then
// buttons), acquisition, and the step's events made from the raw records.

#include "input/CBaseDevice.h"
#include "input/InputEvent.h"

#include <cstdint>
#include <deque>
#include <vector>

class CDataDevice : public CBaseDevice {
public:
    // Takes the collected records over as the step's events (see CButtonAxisDevice for the states).
    void update() override;
    // A state-buffer offset as the kind and number of its object.
    virtual bool translateOffset(DWORD offset, std::int32_t& kind, std::int32_t& control) = 0;
    // Enumerates the objects, lays them out and hands the format to the device.
    virtual HRESULT buildDataFormat();
    virtual bool acquire();
    virtual HRESULT unacquire();
    // Hands out up to *count of the oldest waiting events and removes them: true, *count the
    // number given. Without an array or events: false, *count the number waiting.
    virtual bool readEvents(InputEvent* events, std::uint32_t* count);

protected:
    using CBaseDevice::CBaseDevice;
    ~CDataDevice() override;

    // The state buffer's value at an offset: 32 bits for axes and POVs, a byte for buttons.
    std::int32_t stateValue(DWORD offset) const;
    void setStateValue(DWORD offset, std::int32_t value);
    std::uint8_t stateByte(DWORD offset) const;
    void setStateByte(DWORD offset, std::uint8_t value);
    // The enumerated objects in layout order; wReportId is the object's flag word (axes: 1
    // inverted; buttons: bit 0 pressed, bit 1 released during the last update).
    std::vector<DIDEVICEOBJECTINSTANCEW> m_objects;
    std::vector<DIOBJECTDATAFORMAT> m_formats;
    DWORD m_dataSize = 0;
    std::vector<std::uint8_t> m_state;
    DIDATAFORMAT m_header;
    std::vector<DIOBJECTDATAFORMAT> m_headerObjects;
    std::deque<InputEvent> m_events;
    bool m_absoluteAxes = true;
    bool m_refreshState = false;
    bool m_keepAcquired = false;

private:
    static int onEnumObject(const DIDEVICEOBJECTINSTANCEW* object, void* context);
};
