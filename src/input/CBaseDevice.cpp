/*
 * Opens a DirectInput device, gathers its buffered records in m_raw, and handles its cooperative
 * level, its lifetime and its parting from the manager. After open, poll appends records to m_raw,
 * or sets m_lost when the input is lost. The manager's input lock covers m_raw and the release of
 * m_device. When the manager goes first, detach leaves an object without a backend device that its
 * holders can still release.
 */
#include "input/CBaseDevice.h"

#include "input/CInputManager.h"

#include <mutex>

void CBaseDevice::Deleter::operator()(CBaseDevice* device) const { delete device; }

// Keeps its own copy of the manager pointer, so the destructor unlocks the same lock that was
// taken here, whatever happens to the device's pointer within the scope.
CBaseDevice::LockGuard::LockGuard(const CBaseDevice& device) : m_manager(device.m_manager)
{
    if (m_manager != nullptr) {
        m_manager->inputLock().lock();
    }
}

CBaseDevice::LockGuard::~LockGuard()
{
    if (m_manager != nullptr) {
        m_manager->inputLock().unlock();
    }
}

CBaseDevice::CBaseDevice(CInputManager& manager, DWORD objectFlags) : m_objectFlags(objectFlags), m_manager(&manager) {}

CBaseDevice::~CBaseDevice()
{
    // The backend's device goes inside the input lock.
    const LockGuard guard(*this);
    if (m_device != nullptr) {
        m_device->Release();
        m_device = nullptr;
    }
}

bool CBaseDevice::open(const GUID& instance, bool polledAccepted)
{
    constexpr DWORD kBufferSize = 64;
    IDirectInput8W* directInput = m_manager != nullptr ? m_manager->directInput() : nullptr;
    if (directInput == nullptr || diFailed(directInput->CreateDevice(instance, &m_device, nullptr)) ||
        m_device == nullptr) {
        return false;
    }
    // DirectInput's default buffer size is 0, which would leave GetDeviceData without buffered
    // records to return.
    DIPROPDWORD buffer;
    buffer.dwData = kBufferSize;
    const HRESULT result = m_device->SetProperty(DIPROP_BUFFERSIZE, &buffer.diph);
    // Not every success code passes: DI_POLLEDDEVICE is one too, but needs the caller's consent.
    // After a refused buffer m_device stays set, and the destructor releases it.
    return result == DI_OK || (polledAccepted && result == DI_POLLEDDEVICE);
}

void CBaseDevice::leaveTables()
{
    if (m_manager == nullptr || m_table == Table::None) {
        return;
    }
    const Table table = m_table;
    // Cleared before the manager is called, so a second call finds None and returns.
    m_table = Table::None;
    switch (table) {
    case Table::Mouse: m_manager->forgetMouse(); break;
    case Table::Keyboard: m_manager->forgetKeyboard(m_tableIndex); break;
    case Table::Controller: m_manager->forgetController(m_tableIndex); break;
    case Table::None: break;
    }
}

void CBaseDevice::detach()
{
    {
        const LockGuard guard(*this);
        if (m_device != nullptr) {
            m_device->Release();
            m_device = nullptr;
        }
        m_raw.clear();
    }
    m_table = Table::None;
    m_lost = true;
    // Goes last because the guard above needs the manager for its lock. From here on guards lock
    // nothing.
    m_manager = nullptr;
}

void CBaseDevice::poll()
{
    if (m_device == nullptr || m_lost) {
        return;
    }
    m_device->Poll();
    // Room for as many records as open's buffer holds, so one call can empty it. The count goes in
    // as the room and comes back as the number read.
    DIDEVICEOBJECTDATA records[64];
    DWORD count = 64;
    const HRESULT result = m_device->GetDeviceData(sizeof(DIDEVICEOBJECTDATA), records, &count, 0);
    if (result == DIERR_INPUTLOST || result == DIERR_NOTACQUIRED) {
        m_lost = true;
        return;
    }
    // Other errors cost only this pass; m_lost stays false, so the next poll tries again.
    if (diFailed(result)) {
        return;
    }
    m_raw.insert(m_raw.end(), records, records + count);
}

void CBaseDevice::applyCooperativeLevel()
{
    if (m_device == nullptr || m_manager == nullptr) {
        return;
    }
    DWORD flags = DISCL_FOREGROUND | (m_exclusive ? DISCL_EXCLUSIVE : DISCL_NONEXCLUSIVE);
    if (m_manager->getBlockWinKey()) {
        flags |= DISCL_NOWINKEY;
    }
    m_device->SetCooperativeLevel(m_manager->getWindow(), flags);
}

int CBaseDevice::addRef() { return ++m_references; }

int CBaseDevice::release()
{
    // Held in a local because the member must not be read after the object is deleted.
    const int references = --m_references;
    if (references == 0) {
        delete this;
    }
    return references;
}

const GUID* CBaseDevice::getProductGuid()
{
    if (m_device == nullptr) {
        return nullptr;
    }
    if (!m_informationRead) {
        m_instance = DIDEVICEINSTANCEW{};
        if (diFailed(m_device->GetDeviceInfo(&m_instance))) {
            return nullptr;
        }
        // Set only on success, so a failed read is tried again at the next call.
        m_informationRead = true;
    }
    return &m_instance.guidProduct;
}

bool CBaseDevice::isExclusive() const { return m_exclusive; }

void CBaseDevice::setExclusive(bool exclusive)
{
    if (exclusive == m_exclusive) {
        return;
    }
    m_exclusive = exclusive;
    applyCooperativeLevel();
}
