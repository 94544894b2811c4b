#pragma once
// A sound system without hardware: recording drivers are listed as the test says, "captured"
// samples are those the test feeds, and a playing channel moves only when the test plays it on.

#include "platform/audio/AudioSystem.h"

#include <cstdint>
#include <span>
#include <vector>

namespace audio {

// A recording driver of the ring system.
struct RingDriver {
    std::uint32_t caps = kCapsPcm16;
    int minFrequency = 8000;
    int maxFrequency = 48000;
};

class RingSystem : public System {
public:
    using Driver = RingDriver;

    explicit RingSystem(std::vector<Driver> drivers = {Driver{}});

    Result playSound(Sound& sound, bool paused, std::unique_ptr<Channel>& channel) override;
    int getRecordNumDrivers() override { return static_cast<int>(m_drivers.size()); }
    Result getRecordDriverCaps(int driver, std::uint32_t& caps, int& minFrequency, int& maxFrequency) override;
    Result recordStart(int driver, Sound& sound, bool loop) override;
    Result recordStop(int driver) override;
    bool isRecording(int driver) override;
    Result getRecordPosition(int driver, std::uint32_t& position) override;

    // The driver "captures" the samples: written into its sound at its position, which moves on.
    // False when it does not record.
    bool capture(int driver, std::span<const std::int16_t> samples);
    // The last channel started plays `count` samples on: what it played, in order.
    std::vector<std::int16_t> play(std::uint32_t count);
    // The driver recordStart used last (-1: none).
    int lastRecordDriver() const { return m_lastRecordDriver; }

private:
    class RingChannel;
    struct Recording {
        Sound* sound = nullptr;
        bool loop = false;
        std::uint32_t position = 0;
    };

    std::vector<Driver> m_drivers;
    std::vector<Recording> m_recordings;
    RingChannel* m_lastChannel = nullptr;
    int m_lastRecordDriver = -1;
};

} // namespace audio
