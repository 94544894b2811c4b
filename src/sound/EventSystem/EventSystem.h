#pragma once
#include "core/RefPtr.h"
#include "core/ReferencedObject.h"
#include "sound/EventSystem/Types.h"

#include <cstdint>

namespace Core {
class MessageQueue;
} // namespace Core

namespace Sound {

class Event;
class EventCategory;
class EventGroup;
class MusicSystem;
class Sound;
class System;

// The kit's event system: projects, events, groups, categories, music and its low-level system.
class EventSystem : public Core::ReferencedObject {
public:
    // 0 or one of the service's start-up results.
    virtual int init(int maxChannels, int speakerModeCap, bool profiling) = 0;
    virtual void setMessageQueue(Core::MessageQueue* queue) = 0;
    virtual void setMediaPath(const char* path) = 0;
    virtual void setPluginPath(const char* path) = 0;
    // From memory when a size is given, else by name.
    virtual bool load(const char* nameOrData, std::uint32_t size) = 0;
    virtual bool unload() = 0;
    virtual void preloadFSB(const char* path, Sound* sound) = 0;
    virtual void preloadFSBFile(const char* path) = 0;
    virtual bool unloadFSB(const char* path) = 0;
    // A new instance of the interned path, or none.
    virtual Core::RefPtr<Event> getEvent(const char* path) = 0;
    virtual bool hasEvent(const char* path) = 0;
    virtual Core::RefPtr<EventGroup> getGroup(const char* name) = 0;
    virtual Core::RefPtr<EventCategory> getMusicCategory() = 0;
    virtual Core::RefPtr<EventCategory> getCategoryByIndex(int index) = 0;
    virtual Core::RefPtr<EventCategory> getCategory(const char* name) = 0;
    virtual int getNumCategories() = 0;
    virtual int getNumEvents() = 0;
    virtual int getNumProjects() = 0;
    virtual int getNumReverbPresets() = 0;
    virtual Core::RefPtr<MusicSystem> getMusicSystem() = 0;
    // The event system's own low-level system (the event system owns it).
    virtual Core::RefPtr<System> getSystem() = 0;
    virtual void getMemoryInfo(MemoryInfo& info) = 0;
    virtual void update() = 0;
    virtual void stopAllEvents(bool immediate) = 0;
};

} // namespace Sound
