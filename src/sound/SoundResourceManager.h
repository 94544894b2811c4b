#pragma once
// The resource manager of sound files: a loaded resource is a low-level sound made from the
// file's bytes. Registered under its own id; nothing asks it for a resource yet.
#include "core/RefPtr.h"
#include "core/Vfs/ResourceManagerBase.h"
#include "sound/EventSystem/Sound.h"

#include <cstdint>

namespace Sound {

class EventSystem;
class System;

class SoundResourceManager : public Core::ResourceManagerBase {
public:
    static constexpr std::uint32_t kManagerId = 0xFF80000Eu;

    class SoundData : public ResourceData {
    public:
        using ResourceData::ResourceData;
        const Core::RefPtr<Sound>& sound() const { return m_sound; }

    private:
        friend class SoundResourceManager;
        Core::RefPtr<Sound> m_sound;
    };

    SoundResourceManager(EventSystem* eventSystem, System* system);

    Core::RefPtr<Core::ResourceBase> createResource(ResourceData& data) override;
    std::unique_ptr<ResourceData> createData(std::uint32_t id) override;
    bool loadData(ResourceData& data, Core::Buffer& buffer) override;
    bool unloadData(ResourceData& data) override;

private:
    EventSystem* m_eventSystem; // not counted
    System* m_system;           // not counted
};

} // namespace Sound
