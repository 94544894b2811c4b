/*
 * Maps a text name to its object and remembers the owning client; adding and releasing are logged,
 * lookups are not.
 */
#include "client/Interim/MissionTextRegistry.h"

#include "client/Interim/CallLog.h"

#include <utility>

namespace Client {

void MissionTextRegistry::registerTexts(ClientData* owner)
{
    Interim::logCall("MissionTextRegistry::registerTexts");
    m_owner = owner;
}

void MissionTextRegistry::add(std::string_view name, Core::RefPtr<MissionText> text)
{
    Interim::logCall("MissionTextRegistry::add(" + std::string(name) + ")");
    m_texts.insert_or_assign(std::string(name), std::move(text));
}

// The map's transparent comparison takes the view without building a string. The pointer is
// borrowed: the map's own reference goes when the entry is replaced or released.
MissionText* MissionTextRegistry::find(std::string_view name) const
{
    const auto found = m_texts.find(name);
    return found != m_texts.end() ? found->second.get() : nullptr;
}

void MissionTextRegistry::releaseAll()
{
    Interim::logCall("MissionTextRegistry::releaseAll");
    m_texts.clear();
    m_owner = nullptr;
}

} // namespace Client
