// The device of the game: OpenAL Soft's default output, in the context that voice chat's system
// made current, so that events and voice chat are heard through one device.
#include "platform/audio/AudioSystem.h"
#include "platform/sound/NullDevice.h"
#include "platform/sound/SoundKit.h"

#include <AL/al.h>
#include <AL/alc.h>

#include <chrono>
#include <mutex>

namespace sndkit {

namespace {

class AlVoice : public Voice {
public:
    AlVoice(const Sample& sample, bool loop, bool spatial) : m_loop(loop)
    {
        alGetError();
        alGenSources(1, &m_source);
        alGenBuffers(1, &m_buffer);
        if (alGetError() != AL_NO_ERROR) {
            return;
        }
        // A positioned source must be mono: a stereo sample is heard unplaced.
        const ALenum format = sample.channels == 2 ? AL_FORMAT_STEREO16 : AL_FORMAT_MONO16;
        alBufferData(m_buffer, format, sample.frames.data(),
                     static_cast<ALsizei>(sample.frames.size() * sizeof(std::int16_t)), static_cast<ALsizei>(sample.rate));
        alSourcei(m_source, AL_BUFFER, static_cast<ALint>(m_buffer));
        alSourcei(m_source, AL_LOOPING, loop ? AL_TRUE : AL_FALSE);
        alSourcei(m_source, AL_SOURCE_RELATIVE, spatial ? AL_FALSE : AL_TRUE);
        alSourcePlay(m_source);
        m_valid = alGetError() == AL_NO_ERROR;
    }
    ~AlVoice() override
    {
        alSourceStop(m_source);
        alSourcei(m_source, AL_BUFFER, 0);
        alDeleteSources(1, &m_source);
        alDeleteBuffers(1, &m_buffer);
    }
    void setGain(float gain) override { alSourcef(m_source, AL_GAIN, gain); }
    void setPitch(float pitch) override { alSourcef(m_source, AL_PITCH, pitch > 0.0f ? pitch : 1.0f); }
    void setPaused(bool paused) override
    {
        if (paused) {
            alSourcePause(m_source);
        } else {
            alSourcePlay(m_source);
        }
    }
    void setPosition(const Vector& p) override { alSource3f(m_source, AL_POSITION, p.x, p.y, p.z); }
    bool isPlaying() const override
    {
        if (!m_valid) {
            return false;
        }
        ALint state = AL_STOPPED;
        alGetSourcei(m_source, AL_SOURCE_STATE, &state);
        return m_loop || state == AL_PLAYING || state == AL_PAUSED;
    }

private:
    ALuint m_source = 0;
    ALuint m_buffer = 0;
    bool m_loop;
    bool m_valid = false;
};

class OpenAlDevice : public Device {
public:
    explicit OpenAlDevice(std::unique_ptr<audio::System> voice) : m_voice(std::move(voice))
    {
        if (ALCcontext* context = alcGetCurrentContext()) {
            if (const ALCchar* name = alcGetString(alcGetContextsDevice(context), ALC_DEVICE_SPECIFIER)) {
                m_name = name;
            }
        }
    }
    std::uint32_t version() const override { return kVersion; }
    int driverCount() const override { return 1; }
    Driver driver(int index) const override
    {
        return index == 0 ? Driver{m_name, 0, kSpeakerStereo} : Driver{};
    }
    int open(const OutputSettings& settings) override
    {
        m_open = settings.output != kOutputNoSound;
        return Ok;
    }
    void close() override { m_open = false; }
    bool isOpen() const override { return m_open; }
    std::uint64_t clockMs() const override
    {
        return static_cast<std::uint64_t>(
            std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - m_start).count());
    }
    std::unique_ptr<Voice> play(const Sample& sample, bool loop, bool spatial) override
    {
        if (!m_open || sample.frames.empty()) {
            return nullptr;
        }
        return std::make_unique<AlVoice>(sample, loop, spatial);
    }
    void setListener(const Vector& position, const Vector& velocity, const Vector& forward, const Vector& up) override
    {
        alListener3f(AL_POSITION, position.x, position.y, position.z);
        alListener3f(AL_VELOCITY, velocity.x, velocity.y, velocity.z);
        const ALfloat orientation[6] = {forward.x, forward.y, forward.z, up.x, up.y, up.z};
        alListenerfv(AL_ORIENTATION, orientation);
    }
    audio::System* voiceSystem() override { return m_voice.get(); }

private:
    std::unique_ptr<audio::System> m_voice;
    std::string m_name = "OpenAL Soft";
    bool m_open = false;
    std::chrono::steady_clock::time_point m_start = std::chrono::steady_clock::now();
};

std::mutex& factoryLock()
{
    static std::mutex lock;
    return lock;
}

DeviceFactory& factory()
{
    static DeviceFactory made;
    return made;
}

} // namespace

std::unique_ptr<Device> openOpenAlDevice()
{
    std::unique_ptr<audio::System> voice = audio::openOpenAlSystem();
    if (!voice) {
        return nullptr;
    }
    return std::make_unique<OpenAlDevice>(std::move(voice));
}

DeviceFactory replaceDeviceFactory(DeviceFactory made)
{
    const std::lock_guard guard(factoryLock());
    DeviceFactory previous = std::move(factory());
    factory() = std::move(made);
    return previous;
}

std::unique_ptr<Device> createDevice()
{
    DeviceFactory made;
    {
        const std::lock_guard guard(factoryLock());
        made = factory();
    }
    if (made) {
        return made();
    }
    if (auto device = openOpenAlDevice()) {
        return device;
    }
    return std::make_unique<NullDevice>();
}

} // namespace sndkit
