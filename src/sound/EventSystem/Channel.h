/*
 * Declares the interface through which one playing sound is controlled, with no state or code of
 * its own. Most settings come as a setter and a getter; where a setting has several parts, the
 * getter writes them through reference parameters instead of returning them. An implementation
 * must define every method, since all are pure virtual.
 */
#pragma once
#include "core/RefPtr.h"
#include "core/ReferencedObject.h"
#include "sound/EventSystem/Types.h"

namespace Sound {

class ChannelGroup;

// A low-level channel: one playing sound.
class Channel : public Core::ReferencedObject {
public:
    virtual void setVolume(float volume) = 0;
    virtual float getVolume() = 0;
    virtual void setMute(bool mute) = 0;
    virtual bool getMute() = 0;
    virtual void setPaused(bool paused) = 0;
    virtual bool getPaused() = 0;
    virtual void setPriority(int priority) = 0;
    virtual int getPriority() = 0;
    virtual void setChannelGroup(ChannelGroup* group) = 0;
    // The caller receives a counted reference, while setChannelGroup takes a plain pointer.
    virtual Core::RefPtr<ChannelGroup> getChannelGroup() = 0;
    virtual void setLoopCount(int count) = 0;
    virtual int getLoopCount() = 0;
    virtual bool isPlaying() = 0;
    virtual void set3DConeOrientation(const Vector4& orientation) = 0;
    virtual Vector4 get3DConeOrientation() = 0;
    virtual void set3DDopplerLevel(float level) = 0;
    virtual float get3DDopplerLevel() = 0;
    virtual void set3DPanLevel(float level) = 0;
    virtual float get3DPanLevel() = 0;
    virtual void set3DSpread(float angle) = 0;
    virtual float get3DSpread() = 0;
    virtual void set3DAttributes(const Vector4& position, const Vector4& velocity) = 0;
    virtual void get3DAttributes(Vector4& position, Vector4& velocity) = 0;
    virtual void set3DConeSettings(float insideAngle, float outsideAngle, float outsideVolume) = 0;
    virtual void get3DConeSettings(float& insideAngle, float& outsideAngle, float& outsideVolume) = 0;
    // The array carries no length, so count must give the number of Vector4 entries behind points.
    // This setting has no matching getter.
    virtual void set3DCustomRolloff(const Vector4* points, int count) = 0;
    virtual void set3DMinMaxDistance(float minimum, float maximum) = 0;
    virtual void get3DMinMaxDistance(float& minimum, float& maximum) = 0;
    virtual void set3DOcclusion(float direct, float reverb) = 0;
    virtual void get3DOcclusion(float& direct, float& reverb) = 0;
    virtual void stop() = 0;
};

} // namespace Sound
