/*
 * Declares the interface for steering several channels as one; groups can nest, so a tree is
 * walked with getNumGroups and getGroup.
 */
#pragma once
#include "core/RefPtr.h"
#include "core/ReferencedObject.h"

#include <cstddef>

namespace Sound {

// A group of low-level channels.
class ChannelGroup : public Core::ReferencedObject {
public:
    virtual void setVolume(float volume) = 0;
    virtual float getVolume() = 0; // -1.0 without a kit group
    virtual void setPaused(bool paused) = 0;
    virtual bool getPaused() = 0;
    virtual void setMute(bool mute) = 0;
    virtual bool getMute() = 0;
    virtual int getNumGroups() = 0;
    virtual int getNumChannels() = 0;
    // The caller provides the buffer and passes its size in length, since no string is returned.
    virtual void getName(char* buffer, int length) = 0;
    virtual Core::RefPtr<ChannelGroup> getGroup(int index) = 0;
    virtual void stop() = 0;
    virtual void addGroup(ChannelGroup* group) = 0;
};

} // namespace Sound
