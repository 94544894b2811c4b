#pragma once
// Stand-in for a sound event of the sound system until it exists: its pause state and its
// handle; pausing is logged ("Sound::EventBase::setPaused(7, 0)" with the handle).

#include "core/ReferencedObject.h"

#include <cstdint>

namespace Sound {

class EventBase : public Core::ReferencedObject {
public:
    explicit EventBase(std::uint32_t handle) : m_handle(handle) {}

    void setPaused(bool paused);
    bool isPaused() const { return m_paused; }
    std::uint32_t handle() const { return m_handle; }

private:
    std::uint32_t m_handle;
    bool m_paused = false;
};

} // namespace Sound
