#pragma once
// A device without hardware for tests: the test scripts its drivers, version and the results of
// its starts, moves its clock by hand and reads what its voices were told.

#include "platform/sound/SoundKit.h"

#include <atomic>
#include <deque>
#include <memory>
#include <mutex>
#include <vector>

namespace sndkit {

class NullDevice : public Device {
public:
    struct Script {
        std::uint32_t version = kVersion;
        std::vector<Driver> drivers{Driver{"null output", 0, kSpeakerStereo}};
        // The results of the starts in turn; once used up every start succeeds.
        std::deque<int> openResults;
        int netResult = Ok;
    };
    // What a voice was told last.
    struct VoiceState {
        std::uint32_t lengthMs = 0;
        bool loop = false;
        bool spatial = false;
        float gain = 1.0f;
        float pitch = 1.0f;
        bool paused = false;
        Vector position;
        bool alive = true; // until the voice goes
    };

    NullDevice();
    explicit NullDevice(Script script, std::unique_ptr<audio::System> voice = nullptr);
    ~NullDevice() override;

    std::uint32_t version() const override { return m_script.version; }
    int driverCount() const override { return static_cast<int>(m_script.drivers.size()); }
    Driver driver(int index) const override;
    int open(const OutputSettings& settings) override;
    void close() override { m_open = false; }
    bool isOpen() const override { return m_open; }
    std::uint64_t clockMs() const override { return m_clock.load(std::memory_order_acquire); }
    std::unique_ptr<Voice> play(const Sample& sample, bool loop, bool spatial) override;
    void setListener(const Vector& position, const Vector& velocity, const Vector& forward, const Vector& up) override;
    audio::System* voiceSystem() override { return m_voice.get(); }
    int netInit(int port) override;

    // Moves the clock on.
    void advance(std::uint64_t milliseconds) { m_clock.fetch_add(milliseconds, std::memory_order_acq_rel); }
    // Every start asked for, in order.
    std::vector<OutputSettings> opens() const;
    std::vector<VoiceState> voices() const;
    Vector listenerPosition() const;
    int netPort() const { return m_netPort; }

private:
    class NullVoice;
    Script m_script;
    std::unique_ptr<audio::System> m_voice;
    std::atomic<std::uint64_t> m_clock{0};
    bool m_open = false;
    int m_netPort = -1;
    mutable std::mutex m_lock; // the test reads while the sound thread plays
    std::vector<OutputSettings> m_opens;
    std::vector<std::shared_ptr<VoiceState>> m_voices;
    Vector m_listener;
};

} // namespace sndkit
