#pragma once
// An action map turns device input into the caller's actions: bindings in layers (contexts),
// modifier buttons that set bits of a context's modifier state, and a queue of translated events
// in time order. Main thread only.

#include "input/InputEvent.h"

#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <string>
#include <vector>

class CButtonAxisDevice;
class CDataDevice;
class CInputManager;

class CActionMap {
public:
    // Device types of a binding.
    static constexpr std::int32_t kMouse = 1;
    static constexpr std::int32_t kKeyboard = 2;
    static constexpr std::int32_t kController = 3;
    // Events read from a device at a time.
    static constexpr std::uint32_t kReadBatch = 1024;

    struct ActionBinding {
        std::int32_t deviceType = 0;
        std::int32_t deviceIndex = 0;
        std::int32_t action = 0;
        std::int32_t kind = 0;
        std::int32_t control = 0;
        std::int32_t modifiers = 0;

        friend bool operator==(const ActionBinding&, const ActionBinding&) = default;
    };

    CActionMap(CInputManager& manager, const char* name);
    CActionMap(const CActionMap&) = delete;
    CActionMap& operator=(const CActionMap&) = delete;

    virtual int addRef();
    // Destroys the map when the count reaches 0.
    virtual int release();
    virtual const char* getName();
    // Adds a binding to the current context; a key bound already keeps its action. A device
    // that cannot be had takes no binding.
    virtual void bind(std::int32_t deviceType, std::int32_t deviceIndex, std::int32_t action, std::int32_t kind,
                      std::int32_t control, std::int32_t modifiers);
    // Makes a button a modifier of the current context; false when the device cannot be had.
    virtual bool bindModifier(std::int32_t deviceType, std::int32_t deviceIndex, std::int32_t control,
                              std::uint32_t mask);
    virtual void unbindModifier(std::int32_t deviceType, std::int32_t deviceIndex, std::int32_t control);
    virtual void clearModifiers();
    virtual std::uint32_t getModifiers();
    // Releases the devices and empties the device list and the current context's bindings.
    virtual void unbindAll();
    virtual bool firstBinding();
    virtual bool nextBinding();
    // All zero when the iterator is not valid.
    virtual void getBinding(ActionBinding* binding);
    virtual void eraseBinding();
    virtual bool getPressCounting();
    virtual void setPressCounting(bool counting);
    virtual bool addContext(std::uint32_t id, std::int32_t priority);
    virtual bool removeContext(std::uint32_t id);
    virtual bool removeAllContexts();
    virtual bool selectContext(std::uint32_t id);
    virtual bool selectDefaultContext();
    virtual bool disableContext();
    virtual bool enableContext();
    // Updates every device of the map and queues their translated events.
    virtual void update();
    virtual void clearEvents();
    virtual bool hasEvents();
    // The queue must not be empty.
    virtual void popEvent(InputEvent* event);
    virtual const InputEvent& peekEvent();
    virtual std::uint32_t getEventCount();

protected:
    virtual ~CActionMap();

private:
    struct BindingKey {
        std::int32_t device = 0; // device entry number
        std::int32_t kind = 0;
        std::int32_t control = 0;
        std::int32_t modifiers = 0;

        friend auto operator<=>(const BindingKey&, const BindingKey&) = default;
    };

    struct ModifierEntry {
        std::int32_t device = 0;
        std::int32_t kind = InputEvent::kButton;
        std::int32_t control = 0;
        std::uint32_t mask = 0;
    };

    struct ActionContext {
        std::uint32_t id = 0;
        std::int32_t priority = 0;
        std::uint32_t modifiers = 0;
        bool disabled = false;
        std::map<BindingKey, ActionBinding> bindings;
        std::map<std::int32_t, std::int32_t> pressCounts;
        std::vector<ModifierEntry> modifierEntries;
    };

    struct DeviceEntry {
        std::int32_t type = 0;
        std::int32_t index = 0;
        CDataDevice* device = nullptr; // one counted reference
    };

    // The entry number of the device, taking it from the manager when the map has none; -1 when
    // it cannot be had.
    int findDevice(std::int32_t type, std::int32_t index);
    int lookupDevice(std::int32_t type, std::int32_t index) const;
    ModifierEntry* findModifier(ActionContext& context, std::int32_t device, std::int32_t control);
    ActionContext* context(std::uint32_t id);
    ActionContext& current();

    CInputManager& m_manager;
    int m_references = 0;
    std::uint32_t m_current = 0;
    // Highest priority first.
    std::vector<std::unique_ptr<ActionContext>> m_contexts;
    std::string m_name;
    std::vector<DeviceEntry> m_devices;
    std::deque<InputEvent> m_queue;
    std::map<BindingKey, ActionBinding>::iterator m_iterator;
    bool m_iteratorValid = false;
    bool m_pressCounting = false;
    bool m_selected = false;
    // Reused by every update.
    std::vector<InputEvent> m_batch;
    std::vector<InputEvent> m_step;
};
