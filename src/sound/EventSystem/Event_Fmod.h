/*
 * Declares the wrappers that put a kit event and its parameters behind the layer's Event and
 * EventParameter interfaces. An Event_Fmod owns its kit instance and creates EventParameter_Fmod
 * objects on request, sharing its mutex pointer with them. The kit types are only
 * forward-declared, so including this header does not pull in the kit's own.
 */
#pragma once
#include "sound/EventSystem/Event.h"
#include "sound/EventSystem/EventParameter.h"

#include <mutex>

namespace sndkit {
class Event;
class EventParameter;
} // namespace sndkit

namespace Sound {

// An event instance of the layer; every operation but getProperty holds the sound lock.
class Event_Fmod : public Event {
public:
    // Takes over the kit instance; releases it (without freeing the event data) at the end.
    Event_Fmod(sndkit::Event* kit, const char* path, int serial, std::recursive_mutex* lock);
    ~Event_Fmod() override;

    void setVolume(float volume) override;
    float getVolume() override;
    void setPitch(float pitch) override;
    float getPitch() override;
    void setPaused(bool paused) override;
    bool getPaused() override;
    void setMute(bool mute) override;
    bool getMute() override;
    void get3DAttributes(Vector4& position, Vector4& velocity, Vector4& orientation) override;
    void get3DOcclusion(float& direct, float& reverb) override;
    void setPropertyByIndex(int index, float value) override;
    void setProperty(const char* name, float value) override;
    std::optional<float> getPropertyByIndex(int index) override;
    std::optional<float> getProperty(const char* name) override;
    Core::RefPtr<EventCategory> getCategory() override;
    Core::RefPtr<ChannelGroup> getChannelGroup() override;
    int getNumParameters() override;
    int getNumProperties() override;
    Core::RefPtr<EventParameter> getParameterByIndex(int index) override;
    Core::RefPtr<EventParameter> getParameter(const char* name) override;
    void set3DAttributes(const Vector4& position, const Vector4& velocity, const Vector4& orientation) override;
    void set3DOcclusion(float direct, float reverb) override;
    void getMemoryInfo(MemoryInfo& info) override;
    // The serial and path accessors touch only this object's members, not the kit, and do not take
    // the lock.
    int serial() override { return m_serial; }
    const char* path() override { return m_path; }
    int length() override;
    bool isUsable() override;
    void start() override;
    void stop() override;
    bool isPlaying() override;
    void setSerial(int serial) override { m_serial = serial; }

    // Ownership stays here: the pointer is good only while this wrapper lives, and calls made
    // through it are not locked by this class.
    sndkit::Event* kit() const { return m_kit; }

private:
    std::recursive_mutex& lock() const { return *m_lock; }
    sndkit::Event* m_kit;
    const char* m_path;
    int m_serial;
    // Shared, not owned, and must outlive the event. Being recursive, it lets a thread that
    // already holds it call these methods without deadlocking itself.
    std::recursive_mutex* m_lock;
};

// A parameter of an event; every operation holds the sound lock.
class EventParameter_Fmod : public EventParameter {
public:
    EventParameter_Fmod(sndkit::EventParameter* kit, std::recursive_mutex* lock) : m_kit(kit), m_lock(lock) {}

    void setValue(float value) override;
    float getValue() override;
    void getRange(float& minimum, float& maximum) override;
    void getMemoryInfo(MemoryInfo& info) override;

private:
    // Borrowed from the event: this class has no destructor that releases it.
    sndkit::EventParameter* m_kit;
    std::recursive_mutex* m_lock;
};

} // namespace Sound
