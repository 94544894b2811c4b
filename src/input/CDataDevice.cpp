/*
 * Lays out a device's objects as a DirectInput data format and turns the raw records into events.
 * buildDataFormat has to run first: it gives each object the offset that records and state bytes
 * are later addressed by. On each update the device is acquired again if it was lost, the state is
 * read afresh when needed, and m_raw is translated into m_events. readEvents then hands those
 * events out until the next update discards the rest.
 */
#include "input/CDataDevice.h"

#include <algorithm>
#include <cstring>

namespace {

// Axes first, then POVs, then buttons.
int classOf(DWORD type)
{
    if ((type & DIDFT_AXIS) != 0) {
        return 0;
    }
    if ((type & DIDFT_POV) != 0) {
        return 1;
    }
    if ((type & DIDFT_BUTTON) != 0) {
        return 2;
    }
    return 0;
}

} // namespace

CDataDevice::~CDataDevice() = default;

int CDataDevice::onEnumObject(const DIDEVICEOBJECTINSTANCEW* object, void* context)
{
    auto* device = static_cast<CDataDevice*>(context);
    DIOBJECTDATAFORMAT format;
    format.dwType = object->dwType;
    // Both lists grow together, so one index names the same object in each; the sort below depends
    // on it.
    device->m_formats.push_back(format);
    device->m_objects.push_back(*object);
    return DIENUM_CONTINUE;
}

HRESULT CDataDevice::buildDataFormat()
{
    m_headerObjects.clear();
    m_header = DIDATAFORMAT{};
    m_formats.clear();
    m_objects.clear();
    if (m_device == nullptr) {
        return DIERR_NOTACQUIRED;
    }
    m_device->EnumObjects(&CDataDevice::onEnumObject, this, m_objectFlags);

    // Both lists in the same order: by class, then by instance number.
    std::vector<std::size_t> order(m_objects.size());
    for (std::size_t i = 0; i < order.size(); ++i) {
        order[i] = i;
    }
    // Axes and POVs before buttons keeps all 4-byte values in front, so an object's index there
    // equals its offset / 4. The sort is stable, so equal keys keep the order of enumeration.
    std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
        const DWORD typeA = m_objects[a].dwType;
        const DWORD typeB = m_objects[b].dwType;
        if (classOf(typeA) != classOf(typeB)) {
            return classOf(typeA) < classOf(typeB);
        }
        return DIDFT_GETINSTANCE(typeA) < DIDFT_GETINSTANCE(typeB);
    });
    std::vector<DIDEVICEOBJECTINSTANCEW> objects;
    std::vector<DIOBJECTDATAFORMAT> formats;
    objects.reserve(order.size());
    formats.reserve(order.size());
    for (const std::size_t i : order) {
        objects.push_back(m_objects[i]);
        formats.push_back(m_formats[i]);
    }
    m_objects = std::move(objects);
    m_formats = std::move(formats);

    DWORD offset = 0;
    for (std::size_t i = 0; i < m_formats.size(); ++i) {
        m_formats[i].dwOfs = offset;
        m_objects[i].dwOfs = offset;
        m_objects[i].wReportId = 0;
        // Two axes, one POV and three buttons get the offsets 0, 4, 8, 12, 13 and 14.
        offset += classOf(m_formats[i].dwType) == 2 ? 1 : 4;
    }
    if (offset != 0) {
        // DirectInput wants a data size that is a multiple of 4: the 15 bytes of that example
        // become 16.
        offset = (offset + 3u) & ~3u;
        m_state.assign(offset, 0);
    }
    m_dataSize = offset;

    m_header.dwFlags = m_absoluteAxes ? DIDF_ABSAXIS : DIDF_RELAXIS;
    m_header.dwDataSize = m_dataSize;
    m_header.dwNumObjs = static_cast<DWORD>(m_formats.size());
    // The header only points to its object array, so the copy lives in a member beside it.
    m_headerObjects = m_formats;
    m_header.rgodf = m_headerObjects.data();
    return m_device->SetDataFormat(&m_header);
}

bool CDataDevice::acquire()
{
    if (m_device == nullptr) {
        m_lost = true;
        return false;
    }
    const HRESULT result = m_device->Acquire();
    m_lost = result != DI_OK;
    // Changes made while the device was not acquired never reach the buffer, so the next update
    // has to read the whole state.
    m_refreshState = true;
    // Set even when Acquire fails, so each later update tries again until unacquire is called.
    m_keepAcquired = true;
    return result == DI_OK;
}

HRESULT CDataDevice::unacquire()
{
    m_keepAcquired = false;
    return m_device != nullptr ? m_device->Unacquire() : DI_NOEFFECT;
}

void CDataDevice::update()
{
    // Events that nobody read since the last update are dropped here, even when the device turns
    // out to be lost.
    m_events.clear();
    if (m_lost) {
        if (!m_keepAcquired || !acquire()) {
            return;
        }
    }
    if (m_refreshState && m_device != nullptr) {
        if (!m_state.empty()) {
            m_device->GetDeviceState(m_dataSize, m_state.data());
        }
        m_refreshState = false;
    }
    // The polling thread appends to m_raw under this lock. Copying and clearing within one scope
    // means no record can arrive in between and be lost.
    const LockGuard guard(*this);
    for (const DIDEVICEOBJECTDATA& record : m_raw) {
        InputEvent event;
        event.time = record.dwTimeStamp;
        translateOffset(record.dwOfs, event.kind, event.control);
        event.value = static_cast<std::int32_t>(record.dwData);
        m_events.push_back(event);
    }
    m_raw.clear();
}

bool CDataDevice::readEvents(InputEvent* events, std::uint32_t* count)
{
    if (count == nullptr) {
        return false;
    }
    // Without a buffer or room the call only reports how many events wait, and returns false.
    if (events == nullptr || *count == 0 || m_events.empty()) {
        *count = static_cast<std::uint32_t>(m_events.size());
        return false;
    }
    // With 5 events waiting and room for 3, the first call gives 3 and the second 2; a third sets
    // the count to 0 and returns false.
    const std::size_t given = std::min<std::size_t>(*count, m_events.size());
    std::copy_n(m_events.begin(), given, events);
    m_events.erase(m_events.begin(), m_events.begin() + static_cast<std::ptrdiff_t>(given));
    *count = static_cast<std::uint32_t>(given);
    return true;
}

std::int32_t CDataDevice::stateValue(DWORD offset) const
{
    std::int32_t value = 0;
    // The offset is compared first so that the subtraction cannot wrap. With 16 state bytes,
    // offset 12 is the last that fits; beyond it the result is 0.
    if (offset <= m_state.size() && m_state.size() - offset >= sizeof value) {
        std::memcpy(&value, m_state.data() + offset, sizeof value);
    }
    return value;
}

void CDataDevice::setStateValue(DWORD offset, std::int32_t value)
{
    if (offset <= m_state.size() && m_state.size() - offset >= sizeof value) {
        std::memcpy(m_state.data() + offset, &value, sizeof value);
    }
}

std::uint8_t CDataDevice::stateByte(DWORD offset) const { return offset < m_state.size() ? m_state[offset] : 0; }

void CDataDevice::setStateByte(DWORD offset, std::uint8_t value)
{
    if (offset < m_state.size()) {
        m_state[offset] = value;
    }
}
