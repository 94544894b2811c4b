#pragma once
#include "components/Component.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace Components {

// The interface of the components that keep an object's sounds.
class SoundInterface : public Component {
protected:
    SoundInterface() : Component("SoundInterface") {}
};

// The sound entries of an object's asset, by sound group; it receives no messages.
class SoundComponent : public SoundInterface {
public:
    // The interned "name" and "value" texts of one "Event" or "Sound" element of the asset.
    struct Entry {
        const char* first = nullptr;
        const char* second = nullptr;
    };
    struct Group {
        const char* name = nullptr; // interned
        std::vector<Entry> events;  // kind 1
        std::vector<Entry> sounds;  // kind 0
    };
    static constexpr int kSound = 0;
    static constexpr int kEvent = 1;

    SoundComponent() = default;

    void getSubscriptions(std::vector<std::uint32_t>&) override {}
    void onMessage(const Core::Message&) override {}

    // Appends the entry to the named group (made on first use, even for an unknown kind, which
    // adds nothing else).
    void addSound(const char* groupName, int kind, const char* first, const char* second);

    const std::vector<std::unique_ptr<Group>>& groups() const { return m_groups; }
    // The group of the name (interned or not), or null.
    const Group* findGroup(const char* groupName) const;

private:
    std::vector<std::unique_ptr<Group>> m_groups;
};

} // namespace Components
