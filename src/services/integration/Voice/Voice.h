#pragma once
// Voice chat between the players of one network game.

#include "core/ReferencedObject.h"

#include <cstdint>
#include <string>

namespace Network {
class System;
} // namespace Network

namespace Sound {
class SoundSystem;
} // namespace Sound

namespace Integration {

class Voice : public Core::ReferencedObject {
public:
    // What the owner starts voice chat with.
    struct Settings {
        Sound::SoundSystem* sound = nullptr; // the sound service whose low-level system and lock are used
        std::uint16_t* port = nullptr;       // in: the first local port to try; out: the one used
        std::uint16_t maxConnections = 4;
        std::uint32_t timeoutMs = 10000;
        std::uint32_t sampleRate = 16000;    // Hz, at most kMaxSampleRate
        std::string punchthroughHost;
        std::uint16_t punchthroughPort = 0;
    };

    // The buffer formula 2048 / (32000 / rate) has no buffer above this rate.
    static constexpr std::uint32_t kMaxSampleRate = 32000;

    virtual bool init(const Settings& settings) = 0;
    virtual void shutdown() = 0;
    virtual Network::System* getSystem() = 0;
    virtual void setMicMuted(bool muted) = 0;
    virtual void setTalking(bool talking) = 0;
    virtual bool getPeerFlag(std::uint64_t guid) = 0;
    virtual void setPeerFlag(std::uint64_t guid, bool flag) = 0;
    virtual bool isNoiseFilterOn() = 0;
    virtual void setNoiseFilter(bool on) = 0;
    virtual bool isVoiceActivityDetectionOn() = 0;
    virtual bool isVariableBitRateOn() = 0;
    virtual void setVariableBitRate(bool on) = 0;
    virtual int getEncoderComplexity() = 0;
    // Values of 10 and more are ignored.
    virtual void setEncoderComplexity(int complexity) = 0;
    virtual bool isMicMuted() = 0;
    virtual bool isTalking() = 0;
    virtual bool requestChannel(std::uint64_t guid) = 0;
    virtual bool hasActiveChannel() = 0;
    // The frame's step: recording and playback, then the voice network system.
    virtual void update() = 0;
};

} // namespace Integration
