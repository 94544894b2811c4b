/*
 * Resolves a parameter name through a stack of borrowed state sets, where a later push hides the
 * same name in the sets beneath it.
 */
#include "render/DeviceObjects/StateSetStack.h"

#include "render/DeviceObjects/StateSet.h"

namespace Render {

Core::ReferencedObject* StateSetStack::create(Device*, std::uint32_t) { return new StateSetStack(); }

void StateSetStack::push(StateSet* set) { m_sets.push_back(set); }

bool StateSetStack::pop()
{
    if (m_sets.empty()) {
        return false;
    }
    m_sets.pop_back();
    return !m_sets.empty();
}

BaseParameter* StateSetStack::find(const char* name) const
{
    for (auto it = m_sets.rbegin(); it != m_sets.rend(); ++it) {
        // push accepts null, so an entry without a set is passed over.
        if (*it == nullptr) {
            continue;
        }
        if (BaseParameter* parameter = (*it)->find(name)) {
            return parameter;
        }
    }
    return nullptr;
}

} // namespace Render
