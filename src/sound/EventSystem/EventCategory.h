#pragma once
#include "core/RefPtr.h"
#include "core/ReferencedObject.h"
#include "sound/EventSystem/Types.h"

namespace Sound {

class ChannelGroup;

// A category of events (master, music, atmo, fx, speech, voice).
class EventCategory : public Core::ReferencedObject {
public:
    virtual Core::RefPtr<EventCategory> getCategoryByIndex(int index) = 0;
    virtual Core::RefPtr<EventCategory> getCategory(const char* name) = 0;
    virtual Core::RefPtr<ChannelGroup> getChannelGroup() = 0;
    // Its index and name (none without a kit category).
    virtual void getInfo(int& index, const char*& name) = 0;
    virtual void setMute(bool mute) = 0;
    virtual bool getMute() = 0;
    virtual int getNumCategories() = 0; // -1 without a kit category
    virtual int getNumEvents() = 0;     // -1 without a kit category
    virtual void setPaused(bool paused) = 0;
    virtual bool getPaused() = 0;
    virtual void setPitch(float pitch) = 0; // raw units
    virtual float getPitch() = 0;           // 0.0 without
    virtual void setVolume(float volume) = 0;
    virtual float getVolume() = 0; // -1.0 without
    virtual void stopAllEvents() = 0;
    virtual void getMemoryInfo(MemoryInfo& info) = 0;
};

} // namespace Sound
