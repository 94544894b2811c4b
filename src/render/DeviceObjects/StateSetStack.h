#pragma once
#include "core/ReferencedObject.h"

#include <cstdint>
#include <vector>

namespace Render {

class BaseParameter;
class Device;
class StateSet;

// Answers parameter look-ups from several state sets, the most recently pushed first. The
// sets are not counted: they outlive their stay on the stack. Made through the device (type
// "Render::StateSetStack"). Main thread only.
class StateSetStack : public Core::ReferencedObject {
public:
    static constexpr const char* kTypeName = "Render::StateSetStack";

    // The device factory's creator: a new empty stack.
    static Core::ReferencedObject* create(Device* device, std::uint32_t argument);

    void push(StateSet* set);
    // Drops the top set; false on an empty stack, otherwise whether sets remain.
    bool pop();
    // The first parameter of the interned name, asking the sets from the top down; null when
    // none holds it.
    BaseParameter* find(const char* name) const;
    std::size_t size() const { return m_sets.size(); }

private:
    std::vector<StateSet*> m_sets;
};

} // namespace Render
