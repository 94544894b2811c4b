/*
 * Looks sounds up by the path pointer itself, not its characters.
 */
#include "sound/SoundManager.h"

namespace Sound {

Core::RefPtr<Sound> SoundManager::find(const char* path) const
{
    const auto it = m_sounds.find(path);
    return it != m_sounds.end() ? it->second : Core::RefPtr<Sound>();
}

} // namespace Sound
