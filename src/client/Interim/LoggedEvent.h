/*
 * Plays no sound: an event here is a record of what callers set, kept so that they can read it
 * back. Volume, pause state, serial and the 3-D vectors are stored; pitch, mute, occlusion and
 * properties are accepted and dropped, and their getters answer fixed neutral values. Starting and
 * stopping only flip a flag that isPlaying reports. The class derives from the event interface, so
 * code that holds an event through its base can stop it like any other.
 */
#pragma once
// Stand-in for the sound events the client's sound front end plays until the front end plays
// them through the sound service: its serial, path, pause state, 3-D attributes and whether it
// plays; pausing is logged ("Sound::EventBase::setPaused(7, 0)" with the serial).

#include "sound/EventSystem/ChannelGroup.h"
#include "sound/EventSystem/Event.h"
#include "sound/EventSystem/EventCategory.h"
#include "sound/EventSystem/EventParameter.h"

#include <string>

namespace Client::Interim {

class LoggedEvent : public ::Sound::Event {
public:
    // Log lines name the event by its serial; the path may be left out, and path() then gives an
    // empty string.
    explicit LoggedEvent(int serial, std::string path = {}) : m_serial(serial), m_path(std::move(path)) {}

    void setVolume(float volume) override { m_volume = volume; }
    float getVolume() override { return m_volume; }
    void setPitch(float) override {}
    float getPitch() override { return 0.0f; }
    void setPaused(bool paused) override;
    bool getPaused() override { return m_paused; }
    void setMute(bool) override {}
    bool getMute() override { return false; }
    void get3DAttributes(::Sound::Vector4& position, ::Sound::Vector4& velocity, ::Sound::Vector4& orientation) override;
    void get3DOcclusion(float& direct, float& reverb) override { direct = reverb = 0.0f; }
    void setPropertyByIndex(int, float) override {}
    void setProperty(const char*, float) override {}
    // No value rather than 0, so a caller can tell an unknown property from one set to zero.
    std::optional<float> getPropertyByIndex(int) override { return std::nullopt; }
    std::optional<float> getProperty(const char*) override { return std::nullopt; }
    Core::RefPtr<::Sound::EventCategory> getCategory() override { return {}; }
    Core::RefPtr<::Sound::ChannelGroup> getChannelGroup() override { return {}; }
    int getNumParameters() override { return 0; }
    int getNumProperties() override { return 0; }
    Core::RefPtr<::Sound::EventParameter> getParameterByIndex(int) override { return {}; }
    Core::RefPtr<::Sound::EventParameter> getParameter(const char*) override { return {}; }
    void set3DAttributes(const ::Sound::Vector4& position, const ::Sound::Vector4& velocity,
                         const ::Sound::Vector4& orientation) override;
    void set3DOcclusion(float, float) override {}
    void getMemoryInfo(::Sound::MemoryInfo&) override {}
    int serial() override { return m_serial; }
    // The pointer belongs to the event and lasts no longer than it does.
    const char* path() override { return m_path.c_str(); }
    int length() override { return -1; }
    bool isUsable() override { return true; }
    // Leaves the pause flag alone: an event can be playing and paused at once.
    void start() override { m_playing = true; }
    void stop() override { m_playing = false; }
    void setSerial(int serial) override { m_serial = serial; }

    bool isPlaying() const { return m_playing; }
    const ::Sound::Vector4& position() const { return m_position; }
    const ::Sound::Vector4& velocity() const { return m_velocity; }

private:
    int m_serial;
    std::string m_path;
    float m_volume = 1.0f;
    bool m_paused = false;
    bool m_playing = false;
    ::Sound::Vector4 m_position;
    ::Sound::Vector4 m_velocity;
    ::Sound::Vector4 m_orientation;
};

} // namespace Client::Interim
