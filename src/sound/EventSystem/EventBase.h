#pragma once
#include "core/RefPtr.h"
#include "core/ReferencedObject.h"
#include "sound/EventSystem/Types.h"

#include <optional>

namespace Sound {

class ChannelGroup;
class EventCategory;
class EventParameter;

// What every sound event offers: volume, pitch, pause, mute, 3-D placement, properties and
// parameters, its serial number and the interned path it was made for.
class EventBase : public Core::ReferencedObject {
public:
    virtual void setVolume(float volume) = 0;
    virtual float getVolume() = 0; // -1.0 without a kit event
    virtual void setPitch(float pitch) = 0; // raw units
    virtual float getPitch() = 0;           // 0.0 without
    virtual void setPaused(bool paused) = 0;
    virtual bool getPaused() = 0;
    virtual void setMute(bool mute) = 0;
    virtual bool getMute() = 0;
    // The vectors are zeroed first.
    virtual void get3DAttributes(Vector4& position, Vector4& velocity, Vector4& orientation) = 0;
    virtual void get3DOcclusion(float& direct, float& reverb) = 0;
    virtual void setPropertyByIndex(int index, float value) = 0;
    virtual void setProperty(const char* name, float value) = 0;
    // A new value the caller owns; none on a kit error.
    virtual std::optional<float> getPropertyByIndex(int index) = 0;
    virtual std::optional<float> getProperty(const char* name) = 0;
    virtual Core::RefPtr<EventCategory> getCategory() = 0;
    virtual Core::RefPtr<ChannelGroup> getChannelGroup() = 0;
    virtual int getNumParameters() = 0; // 0 without
    virtual int getNumProperties() = 0; // 0 without
    virtual Core::RefPtr<EventParameter> getParameterByIndex(int index) = 0;
    virtual Core::RefPtr<EventParameter> getParameter(const char* name) = 0;
    virtual void set3DAttributes(const Vector4& position, const Vector4& velocity, const Vector4& orientation) = 0;
    virtual void set3DOcclusion(float direct, float reverb) = 0;
    virtual void getMemoryInfo(MemoryInfo& info) = 0;
    virtual int serial() = 0;
    // The interned path; handlers compare it by pointer.
    virtual const char* path() = 0;
    // Milliseconds; -1 without a kit event.
    virtual int length() = 0;
    // Ready, playing or with channels active.
    virtual bool isUsable() = 0;
};

} // namespace Sound
