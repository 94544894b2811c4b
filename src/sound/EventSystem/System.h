#pragma once
#include "core/RefPtr.h"
#include "core/ReferencedObject.h"
#include "sound/EventSystem/Types.h"

#include <cstdint>

namespace Core {
class MessageQueue;
} // namespace Core

namespace audio {
class System;
} // namespace audio

namespace Sound {

class Channel;
class ChannelGroup;
class Sound;

// Three members of the kit's advanced settings.
struct AdvancedSettings {
    int maxMpegCodecs = 0;
    int maxAdpcmCodecs = 0;
    int maxPcmCodecs = 0;
};

// The low-level sound system: sounds, channels, channel groups, output and 3-D settings.
class System : public Core::ReferencedObject {
public:
    virtual Core::RefPtr<Channel> playSound(Sound* sound) = 0;
    // From memory when a size is given; otherwise by name, streamed when asked.
    virtual Core::RefPtr<Sound> createSound(const char* nameOrData, std::uint32_t size, bool stream) = 0;
    virtual Core::RefPtr<ChannelGroup> createChannelGroup(const char* name) = 0;
    virtual Core::RefPtr<ChannelGroup> masterChannelGroup() = 0;
    virtual void setSpeakerMode(int mode) = 0;
    virtual void setSoftwareChannels(int count) = 0;
    virtual void setHardwareChannels(int min2d, int max2d, int min3d, int max3d) = 0;
    virtual void setStreamBufferSize(std::uint32_t size, int unit) = 0;
    virtual int init(int maxChannels, bool profiling) = 0;
    virtual void setMessageQueue(Core::MessageQueue* queue) = 0;
    virtual void close() = 0;
    virtual void update() = 0;
    virtual int getOutput() = 0; // 1 without a kit system
    virtual void setOutput(int output) = 0;
    virtual void get3DSettings(float& doppler, float& distanceFactor, float& rolloff) = 0;
    virtual void get3DSpeakerPosition(int speaker, float& x, float& y, bool& active) = 0;
    virtual int get3DNumListeners() = 0;
    virtual void get3DListenerAttributes(int listener, Vector4& position, Vector4& velocity, Vector4& forward,
                                         Vector4& up) = 0;
    virtual void set3DSettings(float doppler, float distanceFactor, float rolloff) = 0;
    virtual void set3DSpeakerPosition(int speaker, float x, float y, bool active) = 0;
    virtual void set3DNumListeners(int count) = 0;
    virtual void set3DListenerAttributes(int listener, const Vector4& position, const Vector4& velocity,
                                         const Vector4& forward, const Vector4& up) = 0;
    virtual int getVersion() = 0;
    virtual void setAdvancedSettings(const AdvancedSettings& settings) = 0;
    virtual AdvancedSettings getAdvancedSettings() = 0;
    // Recording and playback of voice chat on the same device; none without.
    virtual audio::System* voiceSystem() = 0;
};

} // namespace Sound
