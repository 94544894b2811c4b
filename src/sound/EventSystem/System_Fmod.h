/*
 * Adapts four kinds of kit object (system, channel group, channel, sound) to the layer's abstract
 * interfaces, each wrapper holding one raw kit pointer. Callers work with the base classes: the
 * system makes or finds the other objects and hands them out as counted references. What differs
 * is ownership: the system and group wrappers carry a flag for it, a sound wrapper takes its kit
 * object over, and a channel wrapper declares no destructor and so releases nothing. Code that
 * needs the raw object behind a system, group or sound gets it from kit(), without any transfer of
 * ownership.
 */
#pragma once
#include "sound/EventSystem/Channel.h"
#include "sound/EventSystem/ChannelGroup.h"
#include "sound/EventSystem/Sound.h"
#include "sound/EventSystem/System.h"

#include <mutex>

namespace sndkit {
class Channel;
class ChannelGroup;
class Sound;
class System;
} // namespace sndkit

namespace Sound {

// The low-level system of the layer. The wrapper the event system hands out does not own its
// kit system (the kit event system does).
class System_Fmod : public System {
public:
    // Pass owned as false for a kit system borrowed from the kit event system. No setter is
    // declared for the flag, so the choice has to be right at construction.
    System_Fmod(sndkit::System* kit, bool owned);
    ~System_Fmod() override;

    Core::RefPtr<Channel> playSound(Sound* sound) override;
    Core::RefPtr<Sound> createSound(const char* nameOrData, std::uint32_t size, bool stream) override;
    Core::RefPtr<ChannelGroup> createChannelGroup(const char* name) override;
    Core::RefPtr<ChannelGroup> masterChannelGroup() override;
    void setSpeakerMode(int mode) override;
    void setSoftwareChannels(int count) override;
    void setHardwareChannels(int min2d, int max2d, int min3d, int max3d) override;
    void setStreamBufferSize(std::uint32_t size, int unit) override;
    int init(int maxChannels, bool profiling) override;
    // Stores a plain pointer and takes no reference here, so the queue must outlive its use
    // through this system. A second call replaces the first queue, and a null pointer takes it
    // away.
    void setMessageQueue(Core::MessageQueue* queue) override { m_queue = queue; }
    void close() override;
    void update() override;
    int getOutput() override;
    void setOutput(int output) override;
    void get3DSettings(float& doppler, float& distanceFactor, float& rolloff) override;
    void get3DSpeakerPosition(int speaker, float& x, float& y, bool& active) override;
    int get3DNumListeners() override;
    void get3DListenerAttributes(int listener, Vector4& position, Vector4& velocity, Vector4& forward,
                                 Vector4& up) override;
    void set3DSettings(float doppler, float distanceFactor, float rolloff) override;
    void set3DSpeakerPosition(int speaker, float x, float y, bool active) override;
    void set3DNumListeners(int count) override;
    void set3DListenerAttributes(int listener, const Vector4& position, const Vector4& velocity, const Vector4& forward,
                                 const Vector4& up) override;
    int getVersion() override;
    void setAdvancedSettings(const AdvancedSettings& settings) override;
    AdvancedSettings getAdvancedSettings() override;
    audio::System* voiceSystem() override;

    // Lends the raw system; a caller must neither release it nor keep it longer than its owner
    // lives.
    sndkit::System* kit() const { return m_kit; }
    // Null until setMessageQueue has been called, so test the result before posting through it.
    Core::MessageQueue* messageQueue() const { return m_queue; }

    // The channel callback: the channel's user data is the queue.
    static int channelCallback(sndkit::Channel* channel, int type, void* parameter1, void* parameter2);

private:
    sndkit::System* m_kit;
    Core::MessageQueue* m_queue = nullptr;
    // Tells a system that this wrapper has to dispose of from one that belongs to the kit event
    // system.
    bool m_owned;
};

// Several wrappers may stand for the same kit group, because a lookup can wrap it anew each time.
// At most one of them may be made with owned set, or the kit group would be released twice.
class ChannelGroup_Fmod : public ChannelGroup {
public:
    // Releases the kit group at the end when it owns it (the master group belongs to the system).
    ChannelGroup_Fmod(sndkit::ChannelGroup* kit, bool owned) : m_kit(kit), m_owned(owned) {}
    ~ChannelGroup_Fmod() override;

    void setVolume(float volume) override;
    float getVolume() override;
    void setPaused(bool paused) override;
    bool getPaused() override;
    void setMute(bool mute) override;
    bool getMute() override;
    int getNumGroups() override;
    int getNumChannels() override;
    void getName(char* buffer, int length) override;
    Core::RefPtr<ChannelGroup> getGroup(int index) override;
    void stop() override;
    void addGroup(ChannelGroup* group) override;

    // The pointer carries no reference: once an owning wrapper is gone, the kit group it lent out
    // is released too.
    sndkit::ChannelGroup* kit() const { return m_kit; }

private:
    sndkit::ChannelGroup* m_kit;
    // EventCategory_Fmod::getChannelGroup passes false here, as the group it finds stays with the
    // kit.
    bool m_owned;
};

// A light handle on a playing voice. Dropping the last reference does not stop the sound, since
// nothing is done to the kit channel at destruction; call stop() for that.
class Channel_Fmod : public Channel {
public:
    explicit Channel_Fmod(sndkit::Channel* kit) : m_kit(kit) {}

    void setVolume(float volume) override;
    float getVolume() override;
    void setMute(bool mute) override;
    bool getMute() override;
    void setPaused(bool paused) override;
    bool getPaused() override;
    void setPriority(int priority) override;
    int getPriority() override;
    void setChannelGroup(ChannelGroup* group) override;
    Core::RefPtr<ChannelGroup> getChannelGroup() override;
    void setLoopCount(int count) override;
    int getLoopCount() override;
    bool isPlaying() override;
    void set3DConeOrientation(const Vector4& orientation) override;
    Vector4 get3DConeOrientation() override;
    void set3DDopplerLevel(float level) override;
    float get3DDopplerLevel() override;
    void set3DPanLevel(float level) override;
    float get3DPanLevel() override;
    void set3DSpread(float angle) override;
    float get3DSpread() override;
    void set3DAttributes(const Vector4& position, const Vector4& velocity) override;
    void get3DAttributes(Vector4& position, Vector4& velocity) override;
    void set3DConeSettings(float insideAngle, float outsideAngle, float outsideVolume) override;
    void get3DConeSettings(float& insideAngle, float& outsideAngle, float& outsideVolume) override;
    void set3DCustomRolloff(const Vector4* points, int count) override;
    void set3DMinMaxDistance(float minimum, float maximum) override;
    void get3DMinMaxDistance(float& minimum, float& maximum) override;
    void set3DOcclusion(float direct, float reverb) override;
    void get3DOcclusion(float& direct, float& reverb) override;
    void stop() override;

private:
    sndkit::Channel* m_kit;
};

// The only wrapper of the four without an ownership flag: it must be the sole owner of its kit
// sound, so never build two from one pointer.
class Sound_Fmod : public Sound {
public:
    // Takes over the kit sound and releases it at the end.
    explicit Sound_Fmod(sndkit::Sound* kit) : m_kit(kit) {}
    ~Sound_Fmod() override;

    void setDefaults(float frequency, float volume, float pan, int priority) override;
    void getDefaults(float& frequency, float& volume, float& pan, int& priority) override;
    std::uint32_t getLength() override;
    void setLoopCount(int count) override;
    int getLoopCount() override;
    void setLoopPoints(std::uint32_t start, std::uint32_t end) override;
    void set3DMinMaxDistance(float minimum, float maximum) override;
    void get3DMinMaxDistance(float& minimum, float& maximum) override;

    // Borrowed as well: the kit sound goes away with this wrapper, so hold a reference to the
    // wrapper while using it.
    sndkit::Sound* kit() const { return m_kit; }

private:
    sndkit::Sound* m_kit;
};

} // namespace Sound
