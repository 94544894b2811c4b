#pragma once
// Stand-in for a sound event of the sound system until it exists: its path, pause state, 3-D
// attributes, whether it plays, and its handle; pausing is logged ("Sound::EventBase::setPaused(7, 0)"
// with the handle).

#include "core/ReferencedObject.h"

#include <cstdint>
#include <string>
#include <utility>

namespace Sound {

// A position or velocity in the listener's space.
struct Vector3 {
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;

    bool operator==(const Vector3&) const = default;
};

class EventBase : public Core::ReferencedObject {
public:
    explicit EventBase(std::uint32_t handle, std::string path = {}) : m_handle(handle), m_path(std::move(path)) {}

    void setPaused(bool paused);
    bool isPaused() const { return m_paused; }
    std::uint32_t handle() const { return m_handle; }
    const std::string& path() const { return m_path; }

    void set3dAttributes(const Vector3& position, const Vector3& velocity);
    const Vector3& position() const { return m_position; }
    const Vector3& velocity() const { return m_velocity; }
    void start();
    void stop();
    bool isPlaying() const { return m_playing; }

private:
    std::uint32_t m_handle;
    std::string m_path;
    bool m_paused = false;
    bool m_playing = false;
    Vector3 m_position;
    Vector3 m_velocity;
};

} // namespace Sound
