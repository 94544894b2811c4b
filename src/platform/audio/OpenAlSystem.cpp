// The sound system over OpenAL Soft: capture devices record into their sound's ring, a playing
// sound streams through a source whose few buffers are refilled from the ring as they finish.
#include "platform/audio/AudioSystem.h"

#include <AL/al.h>
#include <AL/alc.h>

#include <algorithm>
#include <array>
#include <string>

namespace audio {

namespace {

// The capture devices OpenAL lists (a list of texts ended by an empty one).
std::vector<std::string> captureDeviceNames()
{
    std::vector<std::string> names;
    const ALCchar* list = alcGetString(nullptr, ALC_CAPTURE_DEVICE_SPECIFIER);
    while (list != nullptr && *list != '\0') {
        names.emplace_back(list);
        // Steps over the name and its closing zero, onto the next name or the empty text that ends
        // the list.
        list += names.back().size() + 1;
    }
    return names;
}

// Streams a sound through one source. The constructor fills and queues the buffers; after that
// data moves only when getPosition calls pump, so a caller that polls less often than the queued
// audio lasts lets the source run dry. m_queued and m_played count samples from the start,
// m_queued staying kBuffers chunks ahead.
class AlChannel : public Channel {
public:
    // Buffers queued at once; the stretch just played stays free for the caller to refill.
    static constexpr std::size_t kBuffers = 3;

    AlChannel(Sound& sound, bool paused) : m_sound(sound), m_paused(paused)
    {
        // The divisor is one more than the buffers: 8000 samples give chunks of 2000, so 6000 are
        // queued and 2000 are not. The floor of 1 keeps a sound under four samples from giving
        // empty chunks.
        m_chunk = std::max<std::uint32_t>(1, sound.lengthSamples() / static_cast<std::uint32_t>(kBuffers + 1));
        // Drops an error left by earlier calls, which the check below would otherwise take for its
        // own.
        alGetError();
        alGenSources(1, &m_source);
        alGenBuffers(static_cast<ALsizei>(kBuffers), m_buffers.data());
        m_valid = alGetError() == AL_NO_ERROR;
        if (!m_valid) {
            return;
        }
        for (const ALuint buffer : m_buffers) {
            queue(buffer);
        }
        if (!m_paused) {
            alSourcePlay(m_source);
        }
        // Filling, queueing and starting can fail too; playSound discards the channel when this is
        // false.
        m_valid = alGetError() == AL_NO_ERROR;
    }

    ~AlChannel() override
    {
        // OpenAL refuses to delete a buffer that a source still holds, so the queue is detached
        // and the source deleted before the buffers.
        alSourceStop(m_source);
        alSourcei(m_source, AL_BUFFER, 0);
        alDeleteSources(1, &m_source);
        alDeleteBuffers(static_cast<ALsizei>(kBuffers), m_buffers.data());
    }

    bool valid() const { return m_valid; }

    Result getPosition(std::uint32_t& position) override
    {
        pump();
        // Only finished buffers count, so the position moves in whole chunks: with chunks of 2000
        // it stays at 2000 until the second buffer ends.
        position = m_played % m_sound.lengthSamples();
        return Result::ok;
    }

    bool isPlaying() const override { return m_playing; }

    void stop() override
    {
        alSourceStop(m_source);
        // pump does nothing from here on, so a later getPosition cannot restart the source and
        // answers the last position.
        m_playing = false;
    }

private:
    // Copies the next chunk of the sound into the buffer and appends it to the source.
    // alBufferData takes its own copy, so samples written to this stretch afterwards are not heard
    // in this pass.
    void queue(ALuint buffer)
    {
        std::vector<std::int16_t> data(m_chunk);
        const Sound::Region region = m_sound.lock(m_queued % m_sound.lengthSamples(), m_chunk);
        // A chunk can wrap when the length is no multiple of it: with 11 samples and chunks of 2,
        // the sixth chunk takes sample 10, then sample 0.
        std::copy(region.first.begin(), region.first.end(), data.begin());
        std::copy(region.second.begin(), region.second.end(), data.begin() + static_cast<std::ptrdiff_t>(region.first.size()));
        alBufferData(buffer, AL_FORMAT_MONO16, data.data(), static_cast<ALsizei>(data.size() * sizeof(std::int16_t)),
                     static_cast<ALsizei>(m_sound.sampleRate()));
        alSourceQueueBuffers(m_source, 1, &buffer);
        m_queued += m_chunk;
    }

    // Moves the played position over the finished buffers and queues the next stretches.
    void pump()
    {
        if (!m_valid || !m_playing) {
            return;
        }
        ALint processed = 0;
        alGetSourcei(m_source, AL_BUFFERS_PROCESSED, &processed);
        // Buffers come off the front in the order they were queued, and each goes to the back with
        // the stretch after the last one, which keeps the sound in order.
        for (ALint i = 0; i < processed; ++i) {
            ALuint buffer = 0;
            alSourceUnqueueBuffers(m_source, 1, &buffer);
            m_played += m_chunk;
            queue(buffer);
        }
        ALint state = AL_STOPPED;
        // Read after the refill, so a source that ran out restarts on fresh stretches. A paused
        // channel is not started here.
        alGetSourcei(m_source, AL_SOURCE_STATE, &state);
        if (state != AL_PLAYING && !m_paused) {
            alSourcePlay(m_source); // ran dry: go on with what is queued
        }
    }

    Sound& m_sound;
    bool m_paused;
    bool m_playing = true;
    bool m_valid = false;
    ALuint m_source = 0;
    std::array<ALuint, kBuffers> m_buffers{};
    std::uint32_t m_chunk = 1;
    std::uint32_t m_played = 0;
    std::uint32_t m_queued = 0;
};

// Owns the output device and its context, and keeps one Capture for each listed capture device, so
// a driver index picks both a name and a slot. The names are read once, at construction; a device
// plugged in later gets no index.
class OpenAlSystem : public System {
public:
    OpenAlSystem(ALCdevice* device, ALCcontext* context)
        : m_device(device), m_context(context), m_captureNames(captureDeviceNames()),
          m_captures(m_captureNames.size())
    {
    }

    ~OpenAlSystem() override
    {
        // Captures close first. The context is released before it is destroyed, and the device
        // goes last because alcCloseDevice fails while a context remains on it. Channels must be
        // gone before this, as their destructors still call OpenAL.
        for (int driver = 0; driver < getRecordNumDrivers(); ++driver) {
            recordStop(driver);
        }
        alcMakeContextCurrent(nullptr);
        alcDestroyContext(m_context);
        alcCloseDevice(m_device);
    }

    Result playSound(Sound& sound, bool paused, std::unique_ptr<Channel>& channel) override
    {
        auto made = std::make_unique<AlChannel>(sound, paused);
        if (!made->valid()) {
            return Result::playFailed;
        }
        channel = std::move(made);
        return Result::ok;
    }

    int getRecordNumDrivers() override { return static_cast<int>(m_captureNames.size()); }

    Result getRecordDriverCaps(int driver, std::uint32_t& caps, int& minFrequency, int& maxFrequency) override
    {
        if (!isDriver(driver)) {
            return Result::noDriver;
        }
        caps = kCapsPcm16; // OpenAL captures 16-bit mono from every device
        // Fixed figures, not asked of the device, so recordStart can still fail for a rate within
        // them.
        minFrequency = 8000;
        maxFrequency = 48000;
        return Result::ok;
    }

    Result recordStart(int driver, Sound& sound, bool loop) override
    {
        if (!isDriver(driver)) {
            return Result::noDriver;
        }
        // Closes a capture still open on this driver; its handle would otherwise be overwritten
        // and leak.
        recordStop(driver);
        Capture& capture = m_captures[static_cast<std::size_t>(driver)];
        // The last argument asks for a device buffer as long as the sound, which is how far apart
        // calls of getRecordPosition may lie before samples can be lost.
        capture.device = alcCaptureOpenDevice(m_captureNames[static_cast<std::size_t>(driver)].c_str(),
                                              sound.sampleRate(), AL_FORMAT_MONO16,
                                              static_cast<ALCsizei>(sound.lengthSamples()));
        if (capture.device == nullptr) {
            return Result::recordFailed;
        }
        alcCaptureStart(capture.device);
        capture.sound = &sound;
        capture.loop = loop;
        capture.position = 0;
        return Result::ok;
    }

    Result recordStop(int driver) override
    {
        if (!isDriver(driver)) {
            return Result::noDriver;
        }
        Capture& capture = m_captures[static_cast<std::size_t>(driver)];
        if (capture.device != nullptr) {
            alcCaptureStop(capture.device);
            alcCaptureCloseDevice(capture.device);
        }
        capture = Capture{};
        return Result::ok;
    }

    bool isRecording(int driver) override
    {
        return isDriver(driver) && m_captures[static_cast<std::size_t>(driver)].device != nullptr;
    }

    // Does the recording as well as answering the position: samples waiting in the device reach
    // the sound only through this call.
    Result getRecordPosition(int driver, std::uint32_t& position) override
    {
        position = 0;
        if (!isRecording(driver)) {
            return Result::notRecording;
        }
        Capture& capture = m_captures[static_cast<std::size_t>(driver)];
        ALCint available = 0;
        alcGetIntegerv(capture.device, ALC_CAPTURE_SAMPLES, 1, &available);
        const std::uint32_t length = capture.sound->lengthSamples();
        // The lower clamp comes before the cast, which would turn a negative count into a huge
        // one. At most one sound length is taken; more stays in the device for the next call.
        std::uint32_t count = std::min(static_cast<std::uint32_t>(std::max(available, 0)), length);
        if (!capture.loop) {
            count = std::min(count, length - capture.position);
        }
        if (count > 0) {
            std::vector<std::int16_t> taken(count);
            alcCaptureSamples(capture.device, taken.data(), static_cast<ALCsizei>(count));
            // When looping with length 8000, position 7000 and 1500 samples waiting, 1000 go to
            // the end, 500 to the start, and the position becomes 500.
            const Sound::Region region = capture.sound->lock(capture.position, count);
            std::copy_n(taken.begin(), region.first.size(), region.first.begin());
            std::copy(taken.begin() + static_cast<std::ptrdiff_t>(region.first.size()), taken.end(),
                      region.second.begin());
            capture.position = (capture.position + count) % length;
        }
        position = capture.position;
        return Result::ok;
    }

private:
    // A null device marks an idle slot. The sound is borrowed and must outlive the recording,
    // since getRecordPosition writes into it.
    struct Capture {
        ALCdevice* device = nullptr;
        Sound* sound = nullptr;
        bool loop = false;
        std::uint32_t position = 0;
    };

    bool isDriver(int driver) const { return driver >= 0 && driver < static_cast<int>(m_captureNames.size()); }

    ALCdevice* m_device;
    ALCcontext* m_context;
    // Must stay declared before m_captures, whose size the constructor takes from it: members are
    // built in declaration order.
    std::vector<std::string> m_captureNames;
    std::vector<Capture> m_captures;
};

} // namespace

std::unique_ptr<System> openOpenAlSystem()
{
    ALCdevice* device = alcOpenDevice(nullptr);
    if (device == nullptr) {
        return nullptr;
    }
    ALCcontext* context = alcCreateContext(device, nullptr);
    // The calls in AlChannel act on the current context, so one that cannot be made current counts
    // as a failure and everything opened so far is given back.
    if (context == nullptr || alcMakeContextCurrent(context) == ALC_FALSE) {
        if (context != nullptr) {
            alcDestroyContext(context);
        }
        alcCloseDevice(device);
        return nullptr;
    }
    return std::make_unique<OpenAlSystem>(device, context);
}

} // namespace audio
