/*
 * Turns device events into action events. A binding maps a device entry, event kind, control and
 * modifier state to an action; update() reads the devices in m_devices, looks their events up in
 * each enabled context and queues the hits in time order until they are popped. Binding, modifier
 * and iteration calls work on the current context alone. That is context 0 until selectContext()
 * picks one, and contexts can be added or removed only while none is selected.
 */
#include "input/CActionMap.h"

#include "input/CButtonAxisDevice.h"
#include "input/CInputManager.h"
#include "input/CJoystickDevice.h"
#include "input/CKeyboardDevice.h"
#include "input/CMouseDevice.h"

#include <algorithm>

CActionMap::CActionMap(CInputManager& manager, const char* name)
    : m_manager(manager), m_name(name != nullptr ? name : "")
{
    // Context 0 must exist from the start and is refused by both removal methods, because
    // current() dereferences its lookup without a test.
    addContext(0, 0);
    m_current = 0;
}

CActionMap::~CActionMap()
{
    unbindAll();
    m_contexts.clear();
}

int CActionMap::addRef() { return ++m_references; }

int CActionMap::release()
{
    // Copied to a local because the member is gone after the delete, while the count is still to
    // be returned.
    const int references = --m_references;
    if (references == 0) {
        delete this;
    }
    return references;
}

const char* CActionMap::getName() { return m_name.c_str(); }

CActionMap::ActionContext* CActionMap::context(std::uint32_t id)
{
    for (const std::unique_ptr<ActionContext>& context : m_contexts) {
        if (context->id == id) {
            return context.get();
        }
    }
    return nullptr;
}

CActionMap::ActionContext& CActionMap::current() { return *context(m_current); }

// Searches without adding, so that unbindModifier() does not bring in a device nobody has bound.
int CActionMap::lookupDevice(std::int32_t type, std::int32_t index) const
{
    for (std::size_t i = 0; i < m_devices.size(); ++i) {
        if (m_devices[i].type == type && m_devices[i].index == index) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

int CActionMap::findDevice(std::int32_t type, std::int32_t index)
{
    const int found = lookupDevice(type, index);
    if (found >= 0) {
        return found;
    }
    CDataDevice* device = nullptr;
    switch (type) {
    case kMouse: device = m_manager.getMouse(); break;
    case kKeyboard:
        // A negative index would turn into a huge unsigned one, so it counts as no device.
        device = index >= 0 ? m_manager.getKeyboard(static_cast<std::uint32_t>(index)) : nullptr;
        break;
    case kController:
        device = index >= 0 ? m_manager.getController(static_cast<std::uint32_t>(index)) : nullptr;
        break;
    default: break;
    }
    if (device == nullptr) {
        return -1;
    }
    // The position is the device's identity in binding keys and modifier entries: the first device
    // is 0, the next 1. Entries are therefore only appended, and dropped all at once in
    // unbindAll().
    m_devices.push_back(DeviceEntry{type, index, device});
    return static_cast<int>(m_devices.size() - 1);
}

void CActionMap::bind(std::int32_t deviceType, std::int32_t deviceIndex, std::int32_t action, std::int32_t kind,
                      std::int32_t control, std::int32_t modifiers)
{
    const int device = findDevice(deviceType, deviceIndex);
    if (device < 0) {
        return;
    }
    // An existing binding with the same key wins: binding the same control and modifiers to
    // another action changes nothing until the old binding is erased.
    current().bindings.try_emplace(BindingKey{device, kind, control, modifiers},
                                   ActionBinding{deviceType, deviceIndex, action, kind, control, modifiers});
}

CActionMap::ModifierEntry* CActionMap::findModifier(ActionContext& context, std::int32_t device, std::int32_t control)
{
    for (ModifierEntry& entry : context.modifierEntries) {
        if (entry.device == device && entry.control == control) {
            return &entry;
        }
    }
    return nullptr;
}

bool CActionMap::bindModifier(std::int32_t deviceType, std::int32_t deviceIndex, std::int32_t control, std::uint32_t mask)
{
    const int device = findDevice(deviceType, deviceIndex);
    if (device < 0) {
        return false;
    }
    ActionContext& context = current();
    if (ModifierEntry* entry = findModifier(context, device, control)) {
        // The old bits must go before the mask changes. If mask 1 is held and becomes 2, the
        // release clears only 2, and bit 1 would stay set.
        context.modifiers &= ~entry->mask;
        entry->mask = mask;
    } else {
        context.modifierEntries.push_back(ModifierEntry{device, InputEvent::kButton, control, mask});
    }
    return true;
}

void CActionMap::unbindModifier(std::int32_t deviceType, std::int32_t deviceIndex, std::int32_t control)
{
    const int device = lookupDevice(deviceType, deviceIndex);
    if (device < 0) {
        return;
    }
    ActionContext& context = current();
    ModifierEntry* entry = findModifier(context, device, control);
    if (entry == nullptr) {
        return;
    }
    // Once the entry is gone no release can clear its bits, so they are cleared now, even if the
    // control is still held.
    context.modifiers &= ~entry->mask;
    *entry = context.modifierEntries.back();
    // The last entry has been copied over the removed one, which saves shifting the rest; their
    // order carries no meaning.
    context.modifierEntries.pop_back();
}

void CActionMap::clearModifiers() { current().modifiers = 0; }

std::uint32_t CActionMap::getModifiers() { return current().modifiers; }

void CActionMap::unbindAll()
{
    for (DeviceEntry& entry : m_devices) {
        entry.device->release();
    }
    m_devices.clear();
    if (ActionContext* context = this->context(m_current)) {
        context->bindings.clear();
    }
    m_iteratorValid = false;
}

bool CActionMap::firstBinding()
{
    ActionContext& context = current();
    m_iterator = context.bindings.begin();
    m_iteratorValid = m_iterator != context.bindings.end();
    return m_iteratorValid;
}

bool CActionMap::nextBinding()
{
    if (!m_iteratorValid) {
        return false;
    }
    ++m_iterator;
    m_iteratorValid = m_iterator != current().bindings.end();
    return m_iteratorValid;
}

void CActionMap::getBinding(ActionBinding* binding)
{
    // Without a valid position the caller gets a default binding, not its old contents.
    if (binding != nullptr) {
        *binding = m_iteratorValid ? m_iterator->second : ActionBinding{};
    }
}

void CActionMap::eraseBinding()
{
    if (m_iteratorValid) {
        // Erasing invalidates the iterator, so nextBinding() returns false afterwards and a walk
        // has to restart with firstBinding().
        current().bindings.erase(m_iterator);
        m_iteratorValid = false;
    }
}

bool CActionMap::getPressCounting() { return m_pressCounting; }

void CActionMap::setPressCounting(bool counting) { m_pressCounting = counting; }

bool CActionMap::addContext(std::uint32_t id, std::int32_t priority)
{
    if (m_selected || context(id) != nullptr) {
        return false;
    }
    auto made = std::make_unique<ActionContext>();
    made->id = id;
    made->priority = priority;
    m_contexts.push_back(std::move(made));
    // Highest priority first; equal priorities keep the order in which they were added. Priorities
    // 0, 5, 5 end up as the two fives in order, then 0.
    std::stable_sort(m_contexts.begin(), m_contexts.end(),
                     [](const std::unique_ptr<ActionContext>& a, const std::unique_ptr<ActionContext>& b) {
                         return a->priority > b->priority;
                     });
    return true;
}

bool CActionMap::removeContext(std::uint32_t id)
{
    if (m_selected || id == 0 || id == m_current || context(id) == nullptr) {
        return false;
    }
    std::erase_if(m_contexts, [id](const std::unique_ptr<ActionContext>& context) { return context->id == id; });
    return true;
}

bool CActionMap::removeAllContexts()
{
    if (m_selected) {
        return false;
    }
    // Context 0 is spared, and with none selected it is also the current one, so current() stays
    // valid.
    std::erase_if(m_contexts, [](const std::unique_ptr<ActionContext>& context) { return context->id != 0; });
    return true;
}

bool CActionMap::selectContext(std::uint32_t id)
{
    // There is no direct switch between two contexts: selectDefaultContext() has to come first.
    if (m_selected || context(id) == nullptr) {
        return false;
    }
    m_current = id;
    m_selected = true;
    // The iterator points into the previous context's bindings.
    m_iteratorValid = false;
    return true;
}

bool CActionMap::selectDefaultContext()
{
    if (!m_selected) {
        return false;
    }
    m_current = 0;
    m_selected = false;
    m_iteratorValid = false;
    return true;
}

bool CActionMap::disableContext()
{
    // Context 0 can be selected like the others, but never disabled.
    if (!m_selected || m_current == 0) {
        return false;
    }
    current().disabled = true;
    return true;
}

bool CActionMap::enableContext()
{
    if (!m_selected || m_current == 0) {
        return false;
    }
    current().disabled = false;
    return true;
}

void CActionMap::update()
{
    m_step.clear();
    m_batch.resize(kReadBatch);
    for (std::size_t e = 0; e < m_devices.size(); ++e) {
        CDataDevice* device = m_devices[e].device;
        device->update();
        const auto entry = static_cast<std::int32_t>(e);
        std::uint32_t count = kReadBatch;
        while (device->readEvents(m_batch.data(), &count)) {
            for (std::uint32_t i = 0; i < count; ++i) {
                const InputEvent& event = m_batch[i];
                for (const std::unique_ptr<ActionContext>& context : m_contexts) {
                    if (context->disabled) {
                        continue;
                    }
                    if (event.kind == InputEvent::kButton) {
                        // The modifier state changes before the lookup, so a modifier's own press
                        // is looked up with its bit already set and its release with the bit
                        // cleared. Values from 128 up count as pressed.
                        if (ModifierEntry* modifier = findModifier(*context, entry, event.control)) {
                            if (event.value > 127) {
                                context->modifiers |= modifier->mask;
                            } else {
                                context->modifiers &= ~modifier->mask;
                            }
                        }
                    }
                    const auto& bindings = context->bindings;
                    auto found = bindings.find(
                        BindingKey{entry, event.kind, event.control, static_cast<std::int32_t>(context->modifiers)});
                    if (found == bindings.end()) {
                        // With no exact match for the held modifiers, the plain binding applies.
                        // With modifiers 3 held, a binding for 1 is not considered, but one for 0
                        // is.
                        found = bindings.find(BindingKey{entry, event.kind, event.control, 0});
                    }
                    if (found != bindings.end()) {
                        // The action takes the control's place in the event. The search goes on,
                        // so one device event can give an action in several contexts.
                        m_step.push_back(InputEvent{event.time, event.kind, found->second.action, event.value});
                    }
                }
            }
            // The read overwrote count with the number of events delivered; it must state the full
            // room again before the next read.
            count = kReadBatch;
        }
    }
    if (!m_pressCounting) {
        m_queue.insert(m_queue.end(), m_step.begin(), m_step.end());
    } else {
        // Events arrive device by device, but the counting below needs presses and releases in the
        // order they happened.
        std::stable_sort(m_step.begin(), m_step.end(),
                         [](const InputEvent& a, const InputEvent& b) { return a.time < b.time; });
        for (const InputEvent& event : m_step) {
            for (const std::unique_ptr<ActionContext>& context : m_contexts) {
                if (event.kind != InputEvent::kButton) {
                    m_queue.push_back(event);
                    continue;
                }
                // Keyed by action, since control now holds it. Two keys on one action take a
                // context's count 0, 1, 2 and back to 0, so only the first press and the last
                // release pass.
                std::int32_t& count = context->pressCounts[event.control];
                if (event.value > 127) {
                    if (count == 0) {
                        m_queue.push_back(event);
                    }
                    ++count;
                } else if (count > 0) {
                    --count;
                    if (count == 0) {
                        m_queue.push_back(event);
                    }
                } else {
                    // A release of an action this map never saw pressed (held before the map
                    // read the device): it passes, and the count stays at 0.
                    m_queue.push_back(event);
                }
            }
        }
    }
    // Merges the new events with those left from earlier updates; events of equal time keep their
    // order.
    std::stable_sort(m_queue.begin(), m_queue.end(), [](const InputEvent& a, const InputEvent& b) { return a.time < b.time; });
}

void CActionMap::clearEvents() { m_queue.clear(); }

bool CActionMap::hasEvents() { return !m_queue.empty(); }

void CActionMap::popEvent(InputEvent* event)
{
    // An empty queue leaves the caller's event untouched; a null pointer just discards the front
    // one.
    if (m_queue.empty()) {
        return;
    }
    if (event != nullptr) {
        *event = m_queue.front();
    }
    m_queue.pop_front();
}

// Needs a queue that is not empty, so hasEvents() comes first; the reference is good only until
// that event is popped or cleared.
const InputEvent& CActionMap::peekEvent() { return m_queue.front(); }

std::uint32_t CActionMap::getEventCount() { return static_cast<std::uint32_t>(m_queue.size()); }
