#pragma once
// A sound file as a resource of the sound resource manager.
#include "core/Vfs/ResourceBase.h"

#include <cstdint>

namespace Sound {

class SoundResource : public Core::ResourceBase {
public:
    using Core::ResourceBase::ResourceBase;

    std::int32_t kind() const { return m_kind; }
    const char* name() const { return m_name; }
    bool isRegistered() const { return m_registered; }

private:
    std::int32_t m_kind = 0;
    const char* m_name = nullptr; // interned
    bool m_registered = false;
};

} // namespace Sound
