/*
 * Owns the input devices and shares them between the calling thread and a polling thread that the
 * constructor starts. init opens DirectInput and fills the controller list once; the get functions
 * then create a device on first request, keep it in a slot and hand out further references to it.
 * The polling thread walks the slots under m_inputLock, so filling or emptying a slot takes that
 * lock too. m_threadLock is separate and covers the run flag and the pass counters. release gives
 * up the slots' devices and, once DirectInput was opened, deletes the manager, whose destructor
 * ends the thread first.
 */
#include "input/CInputManager.h"

#include "input/CActionMap.h"
#include "input/CJoystickDevice.h"
#include "input/CKeyboardDevice.h"
#include "input/CMouseDevice.h"
#include "input/CXInputPad.h"
#include "platform/input/Backend.h"

#include <chrono>

namespace {

// The process's manager (main thread only).
CInputManager* g_manager = nullptr;
// Advanced by one before each use: the first pad gets user index 0, the next 1, and so on for
// the life of the process.
std::int32_t g_xinputUserIndex = -1;

} // namespace

CInputManager* GetInputManager()
{
    if (g_manager == nullptr) {
        g_manager = new CInputManager();
    }
    return g_manager;
}

void CInputManager::resetXInputUserIndexes() { g_xinputUserIndex = -1; }

CInputManager::CInputManager(Polling polling) : m_polling(polling)
{
    // 0 is a valid user index and a valid slot number, so -1 marks an entry that has none.
    m_xinputUserIndexes.fill(-1);
    m_keyboardSlots.fill(-1);
    m_controllerSlots.fill(-1);
    if (input::Backend* backend = input::installedBackend()) {
        m_xinput = backend->loadXInput();
        m_xinputAvailable = m_xinput != nullptr;
    }
    // Started last: the thread may look at the slots at once, and by now they are null and the
    // locks and counters it uses are constructed.
    m_thread = os::Thread(kThreadName, [this] { pollThread(); });
}

CInputManager::~CInputManager()
{
    {
        // Changed under the lock, so the thread cannot test m_running, miss the wake-up below and
        // go on waiting.
        const std::lock_guard guard(m_threadLock);
        m_running = false;
    }
    m_threadChanged.notify_all();
    // The thread is waited for to its end before the input lock goes with this object.
    m_thread.join();
    // Devices still held elsewhere stop using the manager.
    for (CBaseDevice* device : m_slots) {
        if (device != nullptr) {
            device->leaveTables();
            device->detach();
        }
    }
    if (m_directInput != nullptr) {
        m_directInput->Release();
        m_directInput = nullptr;
    }
    // A manager constructed directly, not through GetInputManager, leaves the process's manager in
    // place.
    if (g_manager == this) {
        g_manager = nullptr;
    }
}

int CInputManager::init(void* moduleInstance, HWND window, std::uint32_t interfaceVersion)
{
    if (interfaceVersion != kInterfaceVersion) {
        return kWrongVersion;
    }
    m_blockWinKey = true;
    if (m_directInput != nullptr) {
        return kAlreadyInitialised;
    }
    if (diFailed(DirectInput8Create(moduleInstance, DIRECTINPUT_VERSION, IID_IDirectInput8W, &m_directInput,
                                    m_inputLock)) ||
        m_directInput == nullptr) {
        // With the pointer null again, a failed init can be repeated; the controller list has not
        // been touched yet.
        m_directInput = nullptr;
        return kNoDirectInput;
    }
    m_moduleInstance = moduleInstance;
    m_window = window;
    m_directInput->EnumDevices(DI8DEVCLASS_GAMECTRL, &CInputManager::onEnumDevice, this, DIEDFL_ATTACHEDONLY);
    // The list is not enumerated again after this, so controller indexes keep their meaning for
    // the manager's life.
    m_controllerCount = static_cast<std::uint32_t>(m_controllers.size());
    return kOk;
}

int CInputManager::onEnumDevice(const DIDEVICEINSTANCEW* device, void* context)
{
    auto* manager = static_cast<CInputManager*>(context);
    // The tables hold 128 controllers.
    if (manager->m_controllers.size() >= kSlotCount) {
        return DIENUM_STOP;
    }
    // Data1 of a DirectInput product GUID carries the vendor and product numbers. Without the pad
    // library the test is skipped and the controller is treated as a DirectInput one.
    const bool xinputPad = manager->m_xinputAvailable && manager->findXInputDevices(device->guidProduct.Data1);
    manager->addController(*device, xinputPad);
    return DIENUM_CONTINUE;
}

bool CInputManager::findXInputDevices(std::uint32_t vendorProduct)
{
    input::Backend* backend = input::installedBackend();
    return backend != nullptr && backend->isXInputProduct(vendorProduct);
}

void CInputManager::addController(const DIDEVICEINSTANCEW& device, bool xinputPad)
{
    DIDEVICEINSTANCEW copy = device;
    copy.wUsagePage = 0;
    copy.wUsage = 0;
    m_controllers.push_back(copy);
    if (xinputPad && m_xinputAvailable) {
        // User indexes count pads only, while the table is indexed by controller. If the first pad
        // found is the third controller, entry 2 gets user index 0 and entries 0 and 1 stay -1.
        m_xinputUserIndexes[m_controllers.size() - 1] = ++g_xinputUserIndex;
    }
}

int CInputManager::registerDevice(CBaseDevice* device, Kind kind, std::uint32_t index)
{
    for (std::size_t slot = 0; slot < kSlotCount; ++slot) {
        if (m_slots[slot] == nullptr) {
            {
                // Only the write needs the lock: slots are filled on the calling thread, and the
                // polling thread just reads them.
                const std::lock_guard guard(m_inputLock);
                m_slots[slot] = device;
            }
            switch (kind) {
            case Kind::Mouse: device->m_table = CBaseDevice::Table::Mouse; break;
            case Kind::Keyboard: device->m_table = CBaseDevice::Table::Keyboard; break;
            case Kind::Controller: device->m_table = CBaseDevice::Table::Controller; break;
            }
            device->m_tableIndex = index;
            return static_cast<int>(slot);
        }
    }
    return -1;
}

// slotNumber refers to the manager's own table entry, so storing the slot there makes later calls
// skip `make`. A failed creation or registration leaves it at -1, and the next call tries again.
template <class Device, class Make>
Device* CInputManager::sharedDevice(std::int32_t& slotNumber, Kind kind, std::uint32_t index, Make make)
{
    if (slotNumber == -1) {
        DevicePtr<Device> device = make();
        if (!device) {
            return nullptr;
        }
        const int slot = registerDevice(device.get(), kind, index);
        if (slot < 0) {
            return nullptr;
        }
        slotNumber = slot;
        // The pointer gives up the device so that it stays alive in its slot; release() later
        // drops one reference per filled slot. The addRef below is the caller's own.
        device.release();
    }
    CBaseDevice* device = m_slots[static_cast<std::size_t>(slotNumber)];
    device->addRef();
    return static_cast<Device*>(device);
}

CMouseDevice* CInputManager::getMouse()
{
    return sharedDevice<CMouseDevice>(m_mouseSlot, Kind::Mouse, 0, [this] { return CMouseDevice::create(*this); });
}

std::uint32_t CInputManager::getKeyboardCount() { return 1; }

CKeyboardDevice* CInputManager::getKeyboard(std::uint32_t index)
{
    // The index only picks a table entry: every keyboard made here opens the same system keyboard,
    // so two indexes give two separate device objects for it.
    if (index >= kSlotCount) {
        return nullptr;
    }
    return sharedDevice<CKeyboardDevice>(m_keyboardSlots[index], Kind::Keyboard, index,
                                         [this, index] { return CKeyboardDevice::create(*this, index); });
}

bool CInputManager::getBlockWinKey() { return m_blockWinKey; }

void CInputManager::setBlockWinKey(bool block)
{
    // Stored before the loop, so that a device asking getBlockWinKey while it re-applies its level
    // gets the new value.
    m_blockWinKey = block;
    for (CBaseDevice* device : m_slots) {
        if (device != nullptr) {
            device->applyCooperativeLevel();
        }
    }
}

std::uint32_t CInputManager::getControllerCount() { return m_controllerCount; }

const char16_t* CInputManager::getControllerName(std::uint32_t index)
{
    // The pointer leads into the controller list, so it must not be used after the manager is
    // destroyed.
    return index < m_controllers.size() ? m_controllers[index].tszInstanceName : nullptr;
}

const GUID* CInputManager::getControllerProductGuid(std::uint32_t index)
{
    return index < m_controllers.size() ? &m_controllers[index].guidProduct : nullptr;
}

std::int32_t CInputManager::xinputUserIndex(std::uint32_t index) const
{
    return index < kSlotCount ? m_xinputUserIndexes[index] : -1;
}

CJoystickDevice* CInputManager::getController(std::uint32_t index)
{
    // m_controllerCount is 0 until init has succeeded, so no controller can be had before that.
    if (index >= kSlotCount || index >= m_controllerCount) {
        return nullptr;
    }
    return sharedDevice<CJoystickDevice>(m_controllerSlots[index], Kind::Controller, index,
                                         [this, index]() -> DevicePtr<CJoystickDevice> {
                                             if (m_xinputUserIndexes[index] == -1) {
                                                 return CJoystickDevice::create(*this, m_controllers[index].guidInstance,
                                                                                index);
                                             }
                                             return CXInputPad::create(*this, index, m_xinputUserIndexes[index]);
                                         });
}

// A wait already under way keeps its old length, since the interval is read when a wait begins and
// nothing wakes the thread here.
void CInputManager::setPollInterval(std::uint32_t milliseconds) { m_pollInterval = milliseconds; }

CActionMap* CInputManager::createActionMap(const char* name)
{
    auto* map = new CActionMap(*this, name);
    map->addRef();
    return map;
}

void CInputManager::setUserValue(void* value) { m_userValue = value; }

// pass holds the input lock for its whole round, so once the lock is obtained here no poll of this
// device is running and none can start. The -1 makes the next request create a new device.
void CInputManager::forgetSlot(std::int32_t& slot)
{
    if (slot >= 0) {
        const std::lock_guard guard(m_inputLock);
        m_slots[static_cast<std::size_t>(slot)] = nullptr;
    }
    slot = -1;
}

void CInputManager::forgetMouse() { forgetSlot(m_mouseSlot); }

void CInputManager::forgetKeyboard(std::uint32_t index)
{
    if (index < kSlotCount) {
        forgetSlot(m_keyboardSlots[index]);
    }
}

void CInputManager::forgetController(std::uint32_t index)
{
    if (index < kSlotCount) {
        forgetSlot(m_controllerSlots[index]);
    }
}

int CInputManager::release()
{
    for (std::size_t slot = 0; slot < kSlotCount; ++slot) {
        CBaseDevice* device = m_slots[slot];
        if (device == nullptr) {
            continue;
        }
        // Destroying a device runs leaveTables in its destructor, which empties the slot. A slot
        // that still holds the same pointer afterwards means that someone else has a reference.
        device->release();
        // A device that is still held elsewhere outlives the slot: it leaves the tables and
        // stops using the manager, so that nothing reaches the manager once it is gone.
        if (m_slots[slot] == device) {
            device->leaveTables();
            device->detach();
        }
    }
    if (m_directInput == nullptr) {
        return kNoDirectInput;
    }
    m_directInput->Release();
    // Cleared so that the destructor does not release DirectInput a second time. No member may be
    // touched after the delete.
    m_directInput = nullptr;
    delete this;
    return kOk;
}

void CInputManager::pass()
{
    const std::lock_guard guard(m_inputLock);
    for (CBaseDevice* device : m_slots) {
        if (device != nullptr) {
            device->poll();
        }
    }
}

void CInputManager::pollThread()
{
    std::unique_lock lock(m_threadLock);
    std::uint64_t stepsDone = 0;
    while (m_running) {
        if (m_polling == Polling::Timed) {
            // The wait stands for the sleep between passes; a release ends it at once.
            m_threadChanged.wait_for(lock, std::chrono::milliseconds(m_pollInterval.load()), [this] { return !m_running; });
        } else {
            // Counting the requests keeps them from merging: with 3 asked and 1 done, the thread
            // makes two more passes without sleeping.
            m_threadChanged.wait(lock, [&] { return !m_running || m_stepsAsked > stepsDone; });
        }
        if (!m_running) {
            break;
        }
        // m_threadLock is not held during the pass, so stepPoll can post a request and the
        // destructor can clear m_running while devices are being polled.
        lock.unlock();
        pass();
        lock.lock();
        ++stepsDone;
        ++m_passes;
        m_threadChanged.notify_all();
    }
}

void CInputManager::stepPoll()
{
    std::unique_lock lock(m_threadLock);
    // Taken before the request is posted and under the same lock: with 4 passes made it waits for
    // the fifth. Testing m_running as well lets the wait end at shutdown.
    const std::uint64_t target = m_passes + 1;
    ++m_stepsAsked;
    m_threadChanged.notify_all();
    m_threadChanged.wait(lock, [&] { return m_passes >= target || !m_running; });
}

void CInputManager::waitForPasses(std::uint64_t passes)
{
    // The number counts from the manager's construction, so the call returns at once when that
    // many passes are already made.
    std::unique_lock lock(m_threadLock);
    m_threadChanged.wait(lock, [&] { return m_passes >= passes || !m_running; });
}

std::uint64_t CInputManager::pollPasses() const
{
    const std::lock_guard guard(m_threadLock);
    return m_passes;
}
