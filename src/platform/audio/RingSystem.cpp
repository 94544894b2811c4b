/*
 * Moves samples only when told to: capture writes the given ones into a sound at the driver's
 * position, and play reads on from the channel started last. The two positions are independent, so
 * nothing here keeps a reader behind the writer. A driver records while its slot holds a sound.
 * Channels refer back to the system on destruction, so the system must outlive them.
 */
#include "platform/audio/RingSystem.h"

namespace audio {

class RingSystem::RingChannel : public Channel {
public:
    RingChannel(RingSystem& system, Sound& sound, bool paused) : m_system(system), m_sound(sound), m_paused(paused) {}
    ~RingChannel() override
    {
        // An older channel may die after a newer one has started; play must then still reach the
        // newer one.
        if (m_system.m_lastChannel == this) {
            m_system.m_lastChannel = nullptr;
        }
    }

    Result getPosition(std::uint32_t& position) override
    {
        position = m_position;
        return Result::ok;
    }
    bool isPlaying() const override { return m_playing; }
    void stop() override { m_playing = false; }

    std::vector<std::int16_t> play(std::uint32_t count)
    {
        std::vector<std::int16_t> played;
        // A paused or stopped channel plays nothing and keeps its position.
        if (!m_playing || m_paused) {
            return played;
        }
        played.reserve(count);
        const std::span<const std::int16_t> samples = m_sound.samples();
        for (std::uint32_t i = 0; i < count; ++i) {
            played.push_back(samples[m_position]);
            m_position = (m_position + 1) % static_cast<std::uint32_t>(samples.size());
            // Position 0 after the step means the last sample has just been played. A sound of 4
            // samples that does not loop, asked for 6, gives 4 and stops.
            if (m_position == 0 && !m_sound.isLooping()) {
                m_playing = false;
                break;
            }
        }
        return played;
    }

private:
    RingSystem& m_system;
    Sound& m_sound;
    bool m_paused;
    bool m_playing = true;
    std::uint32_t m_position = 0;
};

// The slots are counted from the member, since the parameter is empty after the move; this relies
// on m_drivers being declared first.
RingSystem::RingSystem(std::vector<Driver> drivers) : m_drivers(std::move(drivers)), m_recordings(m_drivers.size()) {}

Result RingSystem::playSound(Sound& sound, bool paused, std::unique_ptr<Channel>& channel)
{
    auto made = std::make_unique<RingChannel>(*this, sound, paused);
    m_lastChannel = made.get();
    channel = std::move(made);
    return Result::ok;
}

Result RingSystem::getRecordDriverCaps(int driver, std::uint32_t& caps, int& minFrequency, int& maxFrequency)
{
    if (driver < 0 || driver >= getRecordNumDrivers()) {
        return Result::noDriver;
    }
    const Driver& d = m_drivers[static_cast<std::size_t>(driver)];
    caps = d.caps;
    minFrequency = d.minFrequency;
    maxFrequency = d.maxFrequency;
    return Result::ok;
}

Result RingSystem::recordStart(int driver, Sound& sound, bool loop)
{
    if (driver < 0 || driver >= getRecordNumDrivers()) {
        return Result::noDriver;
    }
    // Starting again on a busy driver replaces its slot and begins at sample 0 of the new sound.
    m_recordings[static_cast<std::size_t>(driver)] = Recording{&sound, loop, 0};
    m_lastRecordDriver = driver;
    return Result::ok;
}

Result RingSystem::recordStop(int driver)
{
    if (driver < 0 || driver >= getRecordNumDrivers()) {
        return Result::noDriver;
    }
    m_recordings[static_cast<std::size_t>(driver)] = Recording{};
    return Result::ok;
}

bool RingSystem::isRecording(int driver)
{
    return driver >= 0 && driver < getRecordNumDrivers() && m_recordings[static_cast<std::size_t>(driver)].sound != nullptr;
}

Result RingSystem::getRecordPosition(int driver, std::uint32_t& position)
{
    if (!isRecording(driver)) {
        position = 0;
        return Result::notRecording;
    }
    position = m_recordings[static_cast<std::size_t>(driver)].position;
    return Result::ok;
}

bool RingSystem::capture(int driver, std::span<const std::int16_t> samples)
{
    if (!isRecording(driver)) {
        return false;
    }
    Recording& recording = m_recordings[static_cast<std::size_t>(driver)];
    const std::span<std::int16_t> ring = recording.sound->samples();
    for (const std::int16_t sample : samples) {
        ring[recording.position] = sample;
        recording.position = (recording.position + 1) % static_cast<std::uint32_t>(ring.size());
        // Without looping, the recording ends when the sound is full: given 6 samples for a sound
        // of 4, it stores 4, drops 2 and still answers true. Clearing the slot also forgets the
        // position, so getRecordPosition then answers notRecording.
        if (recording.position == 0 && !recording.loop) {
            recording = Recording{};
            break;
        }
    }
    return true;
}

std::vector<std::int16_t> RingSystem::play(std::uint32_t count)
{
    return m_lastChannel != nullptr ? m_lastChannel->play(count) : std::vector<std::int16_t>{};
}

} // namespace audio
