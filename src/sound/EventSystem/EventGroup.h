#pragma once
#include "core/RefPtr.h"
#include "core/ReferencedObject.h"
#include "sound/EventSystem/Types.h"

namespace Sound {

// A group of events whose sample data is loaded and freed together.
class EventGroup : public Core::ReferencedObject {
public:
    // Resource kinds of loadEventData.
    static constexpr int kResourceStreamsAndSamples = 0;
    static constexpr int kResourceStreams = 1;
    static constexpr int kResourceSamples = 2;

    virtual void loadEventData(int resource, int mode) = 0;
    // Frees every event's data, waiting until ready.
    virtual void freeEventData() = 0;
    virtual Core::RefPtr<EventGroup> getGroupByIndex(int index) = 0;
    virtual Core::RefPtr<EventGroup> getGroup(const char* name) = 0;
    virtual bool hasEvent(const char* name) = 0;
    virtual void eventInfoByIndex(int index) = 0;
    virtual int getPropertyByIndex(int index) = 0;
    virtual int getProperty(const char* name) = 0;
    virtual int getState() = 0; // 4 without a kit group
    virtual int getNumEvents() = 0;
    virtual int getNumGroups() = 0;
    virtual int getNumProperties() = 0;
    virtual void getMemoryInfo(MemoryInfo& info) = 0;
};

} // namespace Sound
