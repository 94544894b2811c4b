/*
 * Files an object's sound entries under groups with interned names, so adding and lookup compare
 * name pointers instead of text and scan the groups in the order they were made.
 */
#include "components/SoundComponent.h"

namespace Components {

void SoundComponent::addSound(const char* groupName, int kind, const char* first, const char* second)
{
    const char* name = internName(groupName);
    Group* group = nullptr;
    for (const auto& each : m_groups) {
        if (each->name == name) {
            group = each.get();
            break;
        }
    }
    if (group == nullptr) {
        // Each group has its own allocation, so a pointer from findGroup stays good when the
        // vector grows.
        m_groups.push_back(std::make_unique<Group>());
        group = m_groups.back().get();
        group->name = name;
    }
    if (kind == kEvent) {
        group->events.push_back({first, second});
    } else if (kind == kSound) {
        group->sounds.push_back({first, second});
    }
}

const SoundComponent::Group* SoundComponent::findGroup(const char* groupName) const
{
    const char* name = internName(groupName);
    for (const auto& each : m_groups) {
        if (each->name == name) {
            return each.get();
        }
    }
    return nullptr;
}

} // namespace Components
