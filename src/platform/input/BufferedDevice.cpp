/*
 * Turns reported changes of a device's objects into per-opener records and state. A report stores
 * the raw value, then visits each opened device under its lock, where the value is scaled, turned
 * into a position or a movement and pushed into a ring that GetDeviceData drains. A device must be
 * given a data format before it can be acquired, and only an acquired one gets records. Losing the
 * focus or the plug ends the acquisition and leaves a flag that tells the reader why; the owner
 * has to acquire again.
 */
#include "platform/input/BufferedDevice.h"

#include "platform/os/CriticalSection.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <mutex>

namespace input {

namespace {

std::string hex(DWORD value)
{
    char text[16];
    std::snprintf(text, sizeof text, "0x%X", value);
    return text;
}

// Bytes the object takes in the caller's state block: one for a pure button, four for anything
// with an axis or POV bit. SetDataFormat checks the room with it and GetDeviceState writes by it,
// so both must agree.
DWORD objectSize(DWORD type) { return (type & DIDFT_BUTTON) != 0 && (type & (DIDFT_AXIS | DIDFT_POV)) == 0 ? 1 : 4; }

} // namespace

// The values are sized from the member, not from the parameter, which has been moved from by then.
// This relies on m_description being declared before m_values.
PhysicalDevice::PhysicalDevice(DeviceDescription description) : m_description(std::move(description)), m_values(m_description.objects.size(), 0)
{
    for (std::size_t i = 0; i < m_description.objects.size(); ++i) {
        // A POV rests at -1, since 0 would mean that it points north.
        if ((m_description.objects[i].type & DIDFT_POV) != 0) {
            m_values[i] = -1;
        }
    }
}

PhysicalDevice::~PhysicalDevice() = default;

// Matches the whole type word, type bits and instance together: push button 3 is found only as
// 0x304.
int PhysicalDevice::findObject(DWORD type) const
{
    for (std::size_t i = 0; i < m_description.objects.size(); ++i) {
        if (m_description.objects[i].type == type) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

// Looser than findObject: one shared type bit is enough, so DIDFT_BUTTON with instance 3 finds
// 0x304 as well as 0x308, whichever is listed first.
int PhysicalDevice::findInstance(DWORD typeBits, DWORD instance) const
{
    for (std::size_t i = 0; i < m_description.objects.size(); ++i) {
        const DWORD type = m_description.objects[i].type;
        if ((type & typeBits) != 0 && DIDFT_GETINSTANCE(type) == instance) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

void PhysicalDevice::report(std::size_t object, std::int32_t value, std::uint32_t ms)
{
    if (object >= m_values.size() || !m_attached) {
        return;
    }
    // Relative axes carry movement, which has no last value worth keeping; each opened device sums
    // it for itself if it needs to.
    if ((m_description.objects[object].type & DIDFT_RELAXIS) == 0) {
        m_values[object] = value;
    }
    for (BufferedDevice* device : m_opened) {
        // The polling thread reads the ring under this same lock, so it must be held around
        // deliver, which takes none itself.
        const std::lock_guard guard(device->m_lock);
        device->deliver(object, value, ms);
    }
}

std::int32_t PhysicalDevice::value(std::size_t object) const
{
    return object < m_values.size() && (m_description.objects[object].type & DIDFT_RELAXIS) == 0 ? m_values[object] : 0;
}

void PhysicalDevice::setAttached(bool attached)
{
    m_attached = attached;
    // Plugging back in only sets the flag: the devices stay unacquired until Acquire is called on
    // them.
    if (!attached) {
        for (BufferedDevice* device : m_opened) {
            const std::lock_guard guard(device->m_lock);
            device->loseInput();
        }
    }
}

void PhysicalDevice::focusLost()
{
    for (BufferedDevice* device : m_opened) {
        const std::lock_guard guard(device->m_lock);
        // Devices set to the background level keep their acquisition when the focus goes.
        if ((device->m_cooperative & DISCL_FOREGROUND) != 0) {
            device->loseInput();
        }
    }
}

// The object count is read through m_physical because the parameter is already moved from;
// m_physical must therefore stay declared ahead of m_objects.
BufferedDevice::BufferedDevice(std::shared_ptr<PhysicalDevice> physical, os::CriticalSection& inputLock)
    : m_physical(std::move(physical)), m_lock(inputLock), m_objects(m_physical->m_description.objects.size())
{
    m_physical->m_opened.push_back(this);
    log("CreateDevice");
}

BufferedDevice::~BufferedDevice()
{
    // The physical device holds plain pointers, so this one has to leave the list before it dies
    // or the next report would reach freed memory. The shared pointer keeps the list itself alive
    // until then.
    std::erase(m_physical->m_opened, this);
}

std::uint32_t BufferedDevice::Release()
{
    log("Release");
    delete this;
    return 0;
}

void BufferedDevice::log(const std::string& call) const
{
    if (m_physical->callLog != nullptr) {
        m_physical->callLog->push_back(m_physical->logName + "." + call);
    }
}

bool BufferedDevice::isRelativeAxis(std::size_t object) const
{
    return (m_physical->m_description.objects[object].type & DIDFT_RELAXIS) != 0;
}

bool BufferedDevice::isAbsoluteAxis(std::size_t object) const
{
    return (m_physical->m_description.objects[object].type & DIDFT_ABSAXIS) != 0;
}

// Maps a raw position from -32768..32767 onto the object's range, with the dead zone taken as
// ten-thousandths of full deflection. With a range of -1000..1000 and a dead zone of 1000, a raw
// 3276 counts as centre and gives 0, while 3277 gives 100: the output jumps at the edge of the
// zone instead of starting again from 0. The 64-bit arithmetic keeps the products from
// overflowing.
std::int32_t BufferedDevice::scaled(std::size_t object, std::int32_t raw) const
{
    const ObjectState& state = m_objects[object];
    std::int64_t position = std::clamp(raw, -32768, 32767);
    if (static_cast<std::int64_t>(position < 0 ? -position : position) * 10000 <
        static_cast<std::int64_t>(state.deadZone) * 32768) {
        position = 0;
    }
    const std::int64_t span = static_cast<std::int64_t>(state.rangeMax) - state.rangeMin;
    return static_cast<std::int32_t>(state.rangeMin + (position + 32768) * span / 65535);
}

HRESULT BufferedDevice::SetProperty(DIPROPID property, const DIPROPHEADER* header)
{
    // The header is checked first because every case below reads its other fields, and dwSize is
    // checked before each cast to the larger record.
    if (header == nullptr || header->dwHeaderSize != sizeof(DIPROPHEADER)) {
        return DIERR_INVALIDPARAM;
    }
    const std::lock_guard guard(m_lock);
    switch (property) {
    case DIPROP_BUFFERSIZE: {
        if (header->dwSize != sizeof(DIPROPDWORD) || header->dwHow != DIPH_DEVICE) {
            return DIERR_INVALIDPARAM;
        }
        if (m_acquired) {
            return DIERR_ACQUIRED;
        }
        const DWORD size = reinterpret_cast<const DIPROPDWORD*>(header)->dwData;
        log("SetProperty(BUFFERSIZE, " + std::to_string(size) + ")");
        // Bounded: a ring of more than a few thousand records is a caller's mistake.
        if (size > 4096) {
            return DIERR_INVALIDPARAM;
        }
        // A size of 0 turns buffering off, as push then returns at once. Any new size drops the
        // waiting records and the overflow flag, since the old head and count mean nothing in the
        // new ring.
        m_bufferSize = size;
        m_ring.assign(size, DIDEVICEOBJECTDATA{});
        m_head = 0;
        m_count = 0;
        m_overflow = false;
        return m_physical->m_description.polled ? DI_POLLEDDEVICE : DI_OK;
    }
    case DIPROP_AXISMODE: {
        if (header->dwSize != sizeof(DIPROPDWORD) || header->dwHow != DIPH_DEVICE) {
            return DIERR_INVALIDPARAM;
        }
        if (m_acquired) {
            return DIERR_ACQUIRED;
        }
        const DWORD mode = reinterpret_cast<const DIPROPDWORD*>(header)->dwData;
        log("SetProperty(AXISMODE, " + std::to_string(mode) + ")");
        // SetDataFormat sets this mode too, from its flags, so an axis mode chosen before the
        // format is overwritten by it.
        m_relativeMode = mode == DIPROPAXISMODE_REL;
        return DI_OK;
    }
    case DIPROP_RANGE:
    case DIPROP_DEADZONE: {
        if (header->dwHow != DIPH_BYID) {
            return DIERR_UNSUPPORTED;
        }
        const int object = m_physical->findObject(header->dwObj);
        if (object < 0 || !isAbsoluteAxis(static_cast<std::size_t>(object))) {
            return DIERR_INVALIDPARAM;
        }
        ObjectState& state = m_objects[static_cast<std::size_t>(object)];
        if (property == DIPROP_RANGE) {
            if (header->dwSize != sizeof(DIPROPRANGE)) {
                return DIERR_INVALIDPARAM;
            }
            const auto* range = reinterpret_cast<const DIPROPRANGE*>(header);
            log("SetProperty(RANGE, " + hex(header->dwObj) + ", " + std::to_string(range->lMin) + ", " +
                std::to_string(range->lMax) + ")");
            // An empty or reversed range is refused, so the span in scaled is always positive.
            if (range->lMin >= range->lMax) {
                return DIERR_INVALIDPARAM;
            }
            state.rangeMin = range->lMin;
            state.rangeMax = range->lMax;
        } else {
            if (header->dwSize != sizeof(DIPROPDWORD)) {
                return DIERR_INVALIDPARAM;
            }
            const DWORD zone = reinterpret_cast<const DIPROPDWORD*>(header)->dwData;
            log("SetProperty(DEADZONE, " + hex(header->dwObj) + ", " + std::to_string(zone) + ")");
            if (zone > 10000) {
                return DIERR_INVALIDPARAM;
            }
            state.deadZone = zone;
        }
        // The stored position is in the old scale. It is recomputed from the last raw value, or
        // the next movement in relative mode would include the change of scale.
        state.position = scaled(static_cast<std::size_t>(object), m_physical->m_values[static_cast<std::size_t>(object)]);
        return DI_OK;
    }
    default: return DIERR_UNSUPPORTED;
    }
}

HRESULT BufferedDevice::SetCooperativeLevel(HWND window, DWORD flags)
{
    log("SetCooperativeLevel(" + hex(flags) + ")");
    // Exactly one flag of each pair must be set: 0x06 (nonexclusive, foreground) passes, while
    // 0x03 fails on both counts.
    const bool oneAccess = ((flags & DISCL_EXCLUSIVE) != 0) != ((flags & DISCL_NONEXCLUSIVE) != 0);
    const bool oneGround = ((flags & DISCL_FOREGROUND) != 0) != ((flags & DISCL_BACKGROUND) != 0);
    if (!oneAccess || !oneGround) {
        return DIERR_INVALIDPARAM;
    }
    const std::lock_guard guard(m_lock);
    m_window = window;
    m_cooperative = flags;
    return DI_OK;
}

HRESULT BufferedDevice::EnumObjects(LPDIENUMDEVICEOBJECTSCALLBACKW callback, void* context, DWORD flags)
{
    if (callback == nullptr) {
        return DIERR_INVALIDPARAM;
    }
    const std::vector<ObjectDescription>& objects = m_physical->m_description.objects;
    for (std::size_t i = 0; i < objects.size(); ++i) {
        // Only the low byte holds type bits; without the mask, instance bits in the flags could
        // match too. DIDFT_ALL is 0 and would match nothing, hence its own test.
        if (flags != DIDFT_ALL && (objects[i].type & flags & 0xFFu) == 0) {
            continue;
        }
        DIDEVICEOBJECTINSTANCEW record;
        record.dwType = objects[i].type;
        record.dwOfs = static_cast<DWORD>(i) * 4;
        // Cut to 259 characters: the record starts zeroed, so the last element stays as the
        // terminator.
        const std::size_t length = std::min(objects[i].name.size(), kDirectInputNameLength - 1);
        std::copy_n(objects[i].name.begin(), length, record.tszName);
        if (callback(&record, context) == DIENUM_STOP) {
            break;
        }
    }
    return DI_OK;
}

HRESULT BufferedDevice::SetDataFormat(const DIDATAFORMAT* format)
{
    if (format == nullptr || format->dwSize != DIDATAFORMAT_SIZE || format->dwObjSize != DIOBJECTDATAFORMAT_SIZE ||
        (format->dwNumObjs != 0 && format->rgodf == nullptr)) {
        return DIERR_INVALIDPARAM;
    }
    const std::lock_guard guard(m_lock);
    log("SetDataFormat(" + std::to_string(format->dwNumObjs) + " objects, " + std::to_string(format->dwDataSize) +
        " bytes)");
    if (m_acquired) {
        return DIERR_ACQUIRED;
    }
    // The entries are applied to a copy, so a format refused halfway leaves the current one in
    // force. Copying also carries the ranges and dead zones over to the new format.
    std::vector<ObjectState> objects = m_objects;
    for (ObjectState& object : objects) {
        object.inFormat = false;
    }
    for (DWORD i = 0; i < format->dwNumObjs; ++i) {
        const DIOBJECTDATAFORMAT& entry = format->rgodf[i];
        const int object = m_physical->findObject(entry.dwType);
        // The offset is compared first so that the unsigned subtraction cannot wrap. With 16 data
        // bytes a button fits at 15 and an axis at 12, but not at 13. An object named twice is
        // refused as well.
        if (object < 0 || entry.dwOfs > format->dwDataSize ||
            format->dwDataSize - entry.dwOfs < objectSize(entry.dwType) || objects[static_cast<std::size_t>(object)].inFormat) {
            return DIERR_INVALIDPARAM;
        }
        objects[static_cast<std::size_t>(object)].inFormat = true;
        objects[static_cast<std::size_t>(object)].offset = entry.dwOfs;
    }
    m_objects = std::move(objects);
    m_dataSize = format->dwDataSize;
    m_relativeMode = (format->dwFlags & DIDF_RELAXIS) != 0;
    m_formatSet = true;
    for (std::size_t i = 0; i < m_objects.size(); ++i) {
        // Runs after the new states are in place, since scaled reads them. Absolute axes start
        // from their last raw value, while the sums of relative axes start again at 0.
        m_objects[i].position = isAbsoluteAxis(i) ? scaled(i, m_physical->m_values[i]) : 0;
    }
    // Waiting records carry offsets of the old format, so they are dropped.
    m_head = 0;
    m_count = 0;
    m_overflow = false;
    return DI_OK;
}

HRESULT BufferedDevice::Acquire()
{
    const std::lock_guard guard(m_lock);
    log("Acquire");
    if (!m_formatSet) {
        return DIERR_INVALIDPARAM;
    }
    if (!m_physical->m_attached) {
        return DIERR_UNPLUGGED;
    }
    if (m_acquired) {
        return DI_OK;
    }
    // Without a foreground callback the window counts as focused.
    if ((m_cooperative & DISCL_FOREGROUND) != 0 && m_physical->foreground && !m_physical->foreground(m_window)) {
        return DIERR_OTHERAPPHASPRIO;
    }
    m_acquired = true;
    m_inputLost = false;
    return DI_OK;
}

HRESULT BufferedDevice::Unacquire()
{
    const std::lock_guard guard(m_lock);
    log("Unacquire");
    if (!m_acquired) {
        return DI_NOEFFECT;
    }
    m_acquired = false;
    m_inputLost = false;
    return DI_OK;
}

void BufferedDevice::loseInput()
{
    // Only an acquired device can lose its input; one that was released by its owner keeps
    // answering DIERR_NOTACQUIRED.
    if (m_acquired) {
        m_acquired = false;
        m_inputLost = true;
    }
}

HRESULT BufferedDevice::Poll()
{
    const std::lock_guard guard(m_lock);
    if (!m_acquired) {
        // Leaves the lost flag set, unlike GetDeviceData, so polling first does not hide the loss
        // from the read that follows.
        return m_inputLost ? DIERR_INPUTLOST : DIERR_NOTACQUIRED;
    }
    return m_physical->m_description.polled ? DI_OK : DI_NOEFFECT;
}

// Appends one record to the ring. The sequence number also counts records that are later
// overwritten, so a reader sees a gap where some were dropped.
void BufferedDevice::push(DWORD offset, DWORD data, std::uint32_t ms)
{
    if (m_bufferSize == 0) {
        return;
    }
    DIDEVICEOBJECTDATA record;
    record.dwOfs = offset;
    record.dwData = data;
    record.dwTimeStamp = ms;
    record.dwSequence = ++m_sequence;
    if (m_count == m_bufferSize) {
        // Full: the oldest record makes room.
        m_head = (m_head + 1) % m_bufferSize;
        --m_count;
        m_overflow = true;
    }
    m_ring[(m_head + m_count) % m_bufferSize] = record;
    ++m_count;
}

void BufferedDevice::deliver(std::size_t object, std::int32_t value, std::uint32_t ms)
{
    ObjectState& state = m_objects[object];
    if (!m_acquired || !state.inFormat) {
        // Absolute positions are followed even while nothing is recorded, so the first movement
        // after acquiring is measured from where the axis stands. Relative movement is simply lost
        // here.
        if (isAbsoluteAxis(object)) {
            state.position = scaled(object, value);
        }
        return;
    }
    const DWORD type = m_physical->m_description.objects[object].type;
    if (isRelativeAxis(object)) {
        if (m_relativeMode) {
            push(state.offset, static_cast<DWORD>(value), ms);
        } else {
            // Absolute mode reports the running sum: movements of 5 and -2 are recorded as 5 and
            // 3.
            state.position += value;
            push(state.offset, static_cast<DWORD>(state.position), ms);
        }
    } else if (isAbsoluteAxis(object)) {
        const std::int32_t position = scaled(object, value);
        // Taken between scaled positions, before the stored one is replaced, so movement is in
        // units of the caller's range.
        const std::int32_t movement = position - state.position;
        state.position = position;
        if (m_relativeMode) {
            push(state.offset, static_cast<DWORD>(movement), ms);
        } else {
            push(state.offset, static_cast<DWORD>(position), ms);
        }
    } else if ((type & DIDFT_POV) != 0) {
        // A centred POV, -1, is recorded as 0xFFFFFFFF, which is why it skips the byte mask used
        // for buttons.
        push(state.offset, static_cast<DWORD>(value), ms);
    } else {
        push(state.offset, static_cast<DWORD>(value) & 0xFFu, ms);
    }
}

HRESULT BufferedDevice::GetDeviceData(DWORD recordSize, DIDEVICEOBJECTDATA* records, DWORD* count, DWORD flags)
{
    if (recordSize != sizeof(DIDEVICEOBJECTDATA) || count == nullptr || flags != 0) {
        return DIERR_INVALIDPARAM;
    }
    const std::lock_guard guard(m_lock);
    if (!m_acquired) {
        *count = 0;
        if (m_inputLost) {
            // Cleared once told: the next call answers DIERR_NOTACQUIRED until the device is
            // acquired again.
            m_inputLost = false;
            return DIERR_INPUTLOST;
        }
        return DIERR_NOTACQUIRED;
    }
    // A null array takes no records. The count is limited to what waits, so with buffering off the
    // loop never runs and its modulo never divides by 0.
    const std::size_t given = records == nullptr ? 0 : std::min<std::size_t>(*count, m_count);
    for (std::size_t i = 0; i < given; ++i) {
        records[i] = m_ring[m_head];
        m_head = (m_head + 1) % m_bufferSize;
    }
    m_count -= given;
    *count = static_cast<DWORD>(given);
    // Reported once per overflow, even when this call takes no records.
    const bool overflowed = m_overflow;
    m_overflow = false;
    return overflowed ? DI_BUFFEROVERFLOW : DI_OK;
}

HRESULT BufferedDevice::GetDeviceState(DWORD size, void* data)
{
    const std::lock_guard guard(m_lock);
    log("GetDeviceState(" + std::to_string(size) + ")");
    // The size must equal the format's dwDataSize exactly; the writes below rely on it, as
    // SetDataFormat checked each offset against that size.
    if (data == nullptr || size != m_dataSize) {
        return DIERR_INVALIDPARAM;
    }
    if (!m_acquired) {
        return m_inputLost ? DIERR_INPUTLOST : DIERR_NOTACQUIRED;
    }
    auto* bytes = static_cast<std::uint8_t*>(data);
    // Bytes that no object of the format covers read as 0.
    std::memset(bytes, 0, size);
    for (std::size_t i = 0; i < m_objects.size(); ++i) {
        const ObjectState& state = m_objects[i];
        if (!state.inFormat) {
            continue;
        }
        const DWORD type = m_physical->m_description.objects[i].type;
        std::int32_t value = 0;
        if (isRelativeAxis(i) || (isAbsoluteAxis(i) && m_relativeMode)) {
            // In relative mode an axis has no position: its movement travels in the records only.
            value = m_relativeMode ? 0 : state.position;
        } else if (isAbsoluteAxis(i)) {
            value = state.position;
        } else {
            // Buttons and POVs have no per-device position, so they come straight from the
            // physical device's last report.
            value = m_physical->m_values[i];
        }
        if (objectSize(type) == 1) {
            bytes[state.offset] = static_cast<std::uint8_t>(value & 0xFF);
        } else {
            // Copied bytewise because the format may place a value at an unaligned offset.
            std::memcpy(bytes + state.offset, &value, sizeof value);
        }
    }
    return DI_OK;
}

HRESULT BufferedDevice::GetDeviceInfo(DIDEVICEINSTANCEW* instance)
{
    if (instance == nullptr || instance->dwSize != sizeof(DIDEVICEINSTANCEW)) {
        return DIERR_INVALIDPARAM;
    }
    const DeviceDescription& description = m_physical->m_description;
    *instance = DIDEVICEINSTANCEW{};
    instance->guidInstance = description.instance;
    instance->guidProduct = description.product;
    instance->dwDevType = description.devType;
    // Both name fields get the same text, cut to leave the zeroed last element as terminator.
    const std::size_t length = std::min(description.name.size(), kDirectInputNameLength - 1);
    std::copy_n(description.name.begin(), length, instance->tszInstanceName);
    std::copy_n(description.name.begin(), length, instance->tszProductName);
    return DI_OK;
}

std::size_t BufferedDevice::buffered() const
{
    const std::lock_guard guard(m_lock);
    return m_count;
}

} // namespace input
