#pragma once
// A table of low-level sounds by interned path over the low-level system; nothing fills it yet.
#include "core/RefPtr.h"
#include "core/ReferencedObject.h"
#include "sound/EventSystem/Sound.h"

#include <unordered_map>

namespace Sound {

class System;

class SoundManager : public Core::ReferencedObject {
public:
    explicit SoundManager(System* system) : m_system(system) {}

    // The sound of the interned path, or none.
    Core::RefPtr<Sound> find(const char* path) const;
    std::size_t size() const { return m_sounds.size(); }
    System* system() const { return m_system; }

private:
    std::unordered_map<const char*, Core::RefPtr<Sound>> m_sounds;
    System* m_system;
};

} // namespace Sound
