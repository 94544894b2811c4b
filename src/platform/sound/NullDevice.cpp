/*
 * Stands in for a sound output that makes no sound: it answers from a Script and records what it
 * was asked to do. Opening takes the next scripted result, and play then hands out a voice whose
 * settings go into a VoiceState shared with the device. The query methods return copies of these
 * records, taken under the same lock the voices use for their changes.
 */
#include "platform/sound/NullDevice.h"

#include "platform/audio/AudioSystem.h"

namespace sndkit {

// Holds a reference to the device and uses its lock even when destroyed, so a voice must not
// outlive its device.
class NullDevice::NullVoice : public Voice {
public:
    NullVoice(const NullDevice& device, std::shared_ptr<VoiceState> state)
        : m_device(device), m_state(std::move(state)), m_start(device.clockMs())
    {
    }
    ~NullVoice() override
    {
        // Only marks the state as ended; the device's list still holds it, so finished voices stay
        // visible in voices().
        const std::lock_guard guard(m_device.m_lock);
        m_state->alive = false;
    }
    void setGain(float gain) override { set([&] { m_state->gain = gain; }); }
    void setPitch(float pitch) override { set([&] { m_state->pitch = pitch; }); }
    void setPaused(bool paused) override { set([&] { m_state->paused = paused; }); }
    void setPosition(const Vector& position) override { set([&] { m_state->position = position; }); }
    bool isPlaying() const override
    {
        // No playback happens, so the end is judged by the device clock: started at 500 with a
        // length of 200, a voice plays until the clock reaches 700. Pausing and pitch do not shift
        // that end, and a looping voice never ends.
        return m_state->loop || m_device.clockMs() - m_start < m_state->lengthMs;
    }

private:
    template <class F>
    void set(F change)
    {
        const std::lock_guard guard(m_device.m_lock);
        change();
    }
    const NullDevice& m_device;
    std::shared_ptr<VoiceState> m_state;
    std::uint64_t m_start;
};

NullDevice::NullDevice() : NullDevice(Script{}) {}

NullDevice::NullDevice(Script script, std::unique_ptr<audio::System> voice)
    : m_script(std::move(script)), m_voice(std::move(voice))
{
}

NullDevice::~NullDevice() = default;

Driver NullDevice::driver(int index) const
{
    // An index out of range gives a default Driver rather than an error.
    if (index < 0 || index >= driverCount()) {
        return {};
    }
    return m_script.drivers[static_cast<std::size_t>(index)];
}

int NullDevice::open(const OutputSettings& settings)
{
    const std::lock_guard guard(m_lock);
    m_opens.push_back(settings);
    int result = Ok;
    // Each call uses up one scripted result; once the list is empty, opening succeeds. Settings
    // are recorded even for a failed attempt.
    if (!m_script.openResults.empty()) {
        result = m_script.openResults.front();
        m_script.openResults.pop_front();
    }
    m_open = result == Ok;
    return result;
}

std::unique_ptr<Voice> NullDevice::play(const Sample& sample, bool loop, bool spatial)
{
    // Without a successful open there is no voice, and nothing is recorded.
    if (!m_open) {
        return nullptr;
    }
    auto state = std::make_shared<VoiceState>();
    state->lengthMs = sample.lengthMs();
    state->loop = loop;
    state->spatial = spatial;
    {
        const std::lock_guard guard(m_lock);
        m_voices.push_back(state);
    }
    return std::make_unique<NullVoice>(*this, std::move(state));
}

// Only the position is kept; the other three vectors are ignored.
void NullDevice::setListener(const Vector& position, const Vector&, const Vector&, const Vector&)
{
    const std::lock_guard guard(m_lock);
    m_listener = position;
}

int NullDevice::netInit(int port)
{
    m_netPort = port;
    return m_script.netResult;
}

std::vector<OutputSettings> NullDevice::opens() const
{
    const std::lock_guard guard(m_lock);
    return m_opens;
}

std::vector<NullDevice::VoiceState> NullDevice::voices() const
{
    const std::lock_guard guard(m_lock);
    std::vector<VoiceState> states;
    for (const auto& state : m_voices) {
        // Copies the state itself, not the pointer, so the caller's snapshot does not change with
        // later voice calls.
        states.push_back(*state);
    }
    return states;
}

Vector NullDevice::listenerPosition() const
{
    const std::lock_guard guard(m_lock);
    return m_listener;
}

} // namespace sndkit
