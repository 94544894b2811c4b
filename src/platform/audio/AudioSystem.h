#pragma once
// The sound library as voice chat uses it: looping buffers of 16-bit mono PCM ("sounds"), one
// recorded into from a recording driver, one played on a channel. Positions count PCM samples.
// Two systems stand behind it: OpenAL Soft for players (openOpenAlSystem) and a ring-buffer
// device for tests (RingSystem). One thread at a time calls a system; the caller's lock keeps it
// that way.

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

namespace audio {

enum class Result {
    ok,
    invalidParam,
    noDriver,      // no recording driver with that index
    recordFailed,  // the driver did not start
    notRecording,
    playFailed,
};

// Capability bits of a recording driver: it delivers 16-bit PCM.
inline constexpr std::uint32_t kCapsPcm16 = 0x10;

// A looping buffer of 16-bit mono samples at a sample rate.
class Sound {
public:
    // The samples of a stretch of the buffer; `second` holds what wrapped past the end.
    struct Region {
        std::span<std::int16_t> first;
        std::span<std::int16_t> second;
    };

    Sound(std::uint32_t sampleRate, std::uint32_t lengthSamples);

    std::uint32_t sampleRate() const { return m_sampleRate; }
    std::uint32_t lengthSamples() const { return static_cast<std::uint32_t>(m_samples.size()); }
    void setLoop(bool loop) { m_loop = loop; }
    bool isLooping() const { return m_loop; }
    // The stretch of `count` samples from `offset` (both taken modulo the length; a count of the
    // whole length or more gives the whole buffer once).
    Region lock(std::uint32_t offset, std::uint32_t count);
    std::span<std::int16_t> samples() { return m_samples; }

private:
    std::uint32_t m_sampleRate;
    std::vector<std::int16_t> m_samples;
    bool m_loop = false;
};

// A sound playing: its position is the next sample it plays (modulo the sound's length).
class Channel {
public:
    virtual ~Channel() = default;
    virtual Result getPosition(std::uint32_t& position) = 0;
    virtual bool isPlaying() const = 0;
    virtual void stop() = 0;
};

class System {
public:
    virtual ~System() = default;

    // A looping-capable buffer of `lengthSamples` samples at the rate (silence at first).
    Result createSound(std::uint32_t sampleRate, std::uint32_t lengthSamples, std::unique_ptr<Sound>& sound);
    // Starts the sound on a free channel; the channel reads the sound until stopped (the sound
    // must outlive the channel).
    virtual Result playSound(Sound& sound, bool paused, std::unique_ptr<Channel>& channel) = 0;

    virtual int getRecordNumDrivers() = 0;
    virtual Result getRecordDriverCaps(int driver, std::uint32_t& caps, int& minFrequency, int& maxFrequency) = 0;
    // Records from the driver into the sound from its start, wrapping when looping.
    virtual Result recordStart(int driver, Sound& sound, bool loop) = 0;
    virtual Result recordStop(int driver) = 0;
    virtual bool isRecording(int driver) = 0;
    // The next sample the driver writes into its sound.
    virtual Result getRecordPosition(int driver, std::uint32_t& position) = 0;
};

// The system over OpenAL Soft's default output and its capture devices; null when no output
// device opens.
std::unique_ptr<System> openOpenAlSystem();

} // namespace audio
