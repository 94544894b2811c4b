/*
 * Makes a low-level sound from a file's bytes when the resource loads, keeps it in the resource's
 * data, and lets it go on unload.
 */
#include "sound/SoundResourceManager.h"

#include "core/Vfs/Buffer.h"
#include "sound/EventSystem/System.h"
#include "sound/SoundResource.h"

namespace Sound {

SoundResourceManager::SoundResourceManager(EventSystem* eventSystem, System* system)
    : m_eventSystem(eventSystem), m_system(system)
{
    setManagerId(kManagerId);
}

Core::RefPtr<Core::ResourceBase> SoundResourceManager::createResource(ResourceData& data)
{
    return Core::RefPtr<Core::ResourceBase>::adopt(new SoundResource(data, *this));
}

std::unique_ptr<Core::ResourceManagerBase::ResourceData> SoundResourceManager::createData(std::uint32_t id)
{
    return createDataOf<SoundData>(id);
}

// An empty buffer or an absent low-level system still counts as loaded: the result is true and
// m_sound stays as it was, so users must expect none.
bool SoundResourceManager::loadData(ResourceData& data, Core::Buffer& buffer)
{
    auto& record = static_cast<SoundData&>(data);
    if (m_system != nullptr && buffer.size() != 0) {
        record.m_sound = m_system->createSound(buffer.data(), buffer.size(), false);
    }
    return true;
}

bool SoundResourceManager::unloadData(ResourceData& data)
{
    static_cast<SoundData&>(data).m_sound.reset();
    return true;
}

} // namespace Sound
