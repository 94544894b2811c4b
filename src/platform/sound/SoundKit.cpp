#include "platform/sound/SoundKit.h"

#include <algorithm>
#include <cmath>
#include <new>
#include <cstdlib>
#include <cstring>
#include <mutex>

namespace sndkit {

namespace {

AllocCallback g_alloc = nullptr;
ReallocCallback g_realloc = nullptr;
FreeCallback g_free = nullptr;

// Loop passes caught up in one update at most (a long pause of the clock does not spin).
constexpr int kMaxLoopsPerUpdate = 64;

template <class T>
void setOut(T* out, T value)
{
    if (out != nullptr) {
        *out = value;
    }
}

bool hasPrefix(const std::string& path, const std::string& prefix)
{
    return path.size() > prefix.size() && path.compare(0, prefix.size(), prefix) == 0 && path[prefix.size()] == '/';
}

std::string parentOf(const std::string& path)
{
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash);
}

} // namespace

int memoryInitialize(void* pool, int poolLength, AllocCallback alloc, ReallocCallback realloc, FreeCallback free,
                     std::uint32_t)
{
    if (pool != nullptr || poolLength != 0) {
        return ErrInvalidParam;
    }
    if ((alloc == nullptr) != (free == nullptr)) {
        return ErrInvalidParam;
    }
    g_alloc = alloc;
    g_realloc = realloc;
    g_free = free;
    return Ok;
}

void* KitObject::operator new(std::size_t size)
{
    void* p = g_alloc != nullptr ? g_alloc(static_cast<std::uint32_t>(size), kMemoryAll, "sndkit")
                                 : std::malloc(size);
    if (p == nullptr) {
        throw std::bad_alloc();
    }
    return p;
}

void KitObject::operator delete(void* pointer)
{
    if (pointer == nullptr) {
        return;
    }
    if (g_free != nullptr) {
        g_free(pointer, kMemoryAll, "sndkit");
    } else {
        std::free(pointer);
    }
}

const char* errorString(int result)
{
    switch (result) {
    case Ok: return "No errors.";
    case ErrFileBad: return "Error loading file.";
    case ErrFileEof: return "End of file unexpectedly reached while trying to read essential data.";
    case ErrFileNotFound: return "File not found.";
    case ErrFormat: return "Unsupported file or audio format.";
    case ErrInvalidHandle: return "An invalid object handle was used.";
    case ErrInvalidParam: return "An invalid parameter was passed to this function.";
    case ErrMemory: return "Not enough memory or resources.";
    case ErrNetSocket: return "A socket error occurred.";
    case ErrOutputInit: return "Error initializing output device.";
    case ErrUninitialized: return "This command failed because the system was not initialized.";
    case ErrEventNotFound: return "The requested event, event group, event category or event property could not be found.";
    case ErrEventInfoOnly: return "Can't execute this command on an info-only event.";
    case ErrNoDriver: return "No sound driver found.";
    default: return "Unknown error.";
    }
}

const char* propertyName(int index)
{
    static const char* const names[kPropertyCount] = {"volume", "pitch", "mindistance", "maxdistance", "priority"};
    return index >= 0 && index < kPropertyCount ? names[index] : nullptr;
}

// ---- Channel groups --------------------------------------------------------------------------

ChannelGroup::~ChannelGroup()
{
    for (ChannelGroup* child : m_groups) {
        child->m_parent = nullptr;
    }
    for (Channel* channel : m_channels) {
        channel->m_group = nullptr;
    }
    if (m_parent != nullptr) {
        auto& siblings = m_parent->m_groups;
        siblings.erase(std::remove(siblings.begin(), siblings.end(), this), siblings.end());
    }
}

int ChannelGroup::release()
{
    delete this;
    return Ok;
}

int ChannelGroup::setVolume(float volume)
{
    m_volume = std::clamp(volume, 0.0f, 1.0f);
    for (Channel* channel : m_channels) {
        channel->apply();
    }
    return Ok;
}
int ChannelGroup::getVolume(float* volume) const { return setOut(volume, m_volume), Ok; }
int ChannelGroup::setPaused(bool paused)
{
    m_paused = paused;
    for (Channel* channel : m_channels) {
        channel->apply();
    }
    return Ok;
}
int ChannelGroup::getPaused(bool* paused) const { return setOut(paused, m_paused), Ok; }
int ChannelGroup::setMute(bool mute)
{
    m_mute = mute;
    for (Channel* channel : m_channels) {
        channel->apply();
    }
    return Ok;
}
int ChannelGroup::getMute(bool* mute) const { return setOut(mute, m_mute), Ok; }
int ChannelGroup::getNumGroups(int* count) const { return setOut(count, static_cast<int>(m_groups.size())), Ok; }
int ChannelGroup::getNumChannels(int* count) const { return setOut(count, static_cast<int>(m_channels.size())), Ok; }
int ChannelGroup::getName(char* name, int length) const
{
    if (name == nullptr || length <= 0) {
        return ErrInvalidParam;
    }
    const std::size_t n = std::min(m_name.size(), static_cast<std::size_t>(length - 1));
    std::memcpy(name, m_name.data(), n);
    name[n] = '\0';
    return Ok;
}
int ChannelGroup::getGroup(int index, ChannelGroup** group) const
{
    if (group == nullptr || index < 0 || index >= static_cast<int>(m_groups.size())) {
        return ErrInvalidParam;
    }
    *group = m_groups[static_cast<std::size_t>(index)];
    return Ok;
}
int ChannelGroup::stop()
{
    for (Channel* channel : std::vector<Channel*>(m_channels)) {
        channel->stop();
    }
    for (ChannelGroup* child : m_groups) {
        child->stop();
    }
    return Ok;
}
int ChannelGroup::addGroup(ChannelGroup* group)
{
    if (group == nullptr || group == this) {
        return ErrInvalidParam;
    }
    for (const ChannelGroup* p = this; p != nullptr; p = p->m_parent) {
        if (p == group) {
            return ErrInvalidParam;
        }
    }
    if (group->m_parent != nullptr) {
        auto& siblings = group->m_parent->m_groups;
        siblings.erase(std::remove(siblings.begin(), siblings.end(), group), siblings.end());
    }
    group->m_parent = this;
    m_groups.push_back(group);
    return Ok;
}

float ChannelGroup::effectiveGain() const
{
    float gain = 1.0f;
    for (const ChannelGroup* g = this; g != nullptr; g = g->m_parent) {
        gain *= g->m_mute ? 0.0f : g->m_volume;
    }
    return gain;
}

bool ChannelGroup::effectivePaused() const
{
    for (const ChannelGroup* g = this; g != nullptr; g = g->m_parent) {
        if (g->m_paused) {
            return true;
        }
    }
    return false;
}

void ChannelGroup::attach(Channel* channel) { m_channels.push_back(channel); }
void ChannelGroup::detach(Channel* channel)
{
    m_channels.erase(std::remove(m_channels.begin(), m_channels.end(), channel), m_channels.end());
}

// ---- Sounds and channels ---------------------------------------------------------------------

int Sound::release()
{
    delete this;
    return Ok;
}
int Sound::getLength(std::uint32_t* length, int unitMs) const
{
    if (length == nullptr) {
        return ErrInvalidParam;
    }
    *length = unitMs != 0 ? m_sample.lengthMs()
                          : static_cast<std::uint32_t>(m_sample.channels != 0 ? m_sample.frames.size() / m_sample.channels : 0);
    return Ok;
}
int Sound::setDefaults(float frequency, float volume, float pan, int priority)
{
    m_frequency = frequency;
    m_volume = volume;
    m_pan = pan;
    m_priority = priority;
    return Ok;
}
int Sound::getDefaults(float* frequency, float* volume, float* pan, int* priority) const
{
    setOut(frequency, m_frequency != 0.0f ? m_frequency : static_cast<float>(m_sample.rate));
    setOut(volume, m_volume);
    setOut(pan, m_pan);
    setOut(priority, m_priority);
    return Ok;
}
int Sound::setLoopCount(int count) { return m_loopCount = count, Ok; }
int Sound::getLoopCount(int* count) const { return setOut(count, m_loopCount), Ok; }
int Sound::setLoopPoints(std::uint32_t start, std::uint32_t end)
{
    if (start > end) {
        return ErrInvalidParam;
    }
    m_loopStart = start;
    m_loopEnd = end;
    return Ok;
}
int Sound::getLoopPoints(std::uint32_t* start, std::uint32_t* end) const
{
    setOut(start, m_loopStart);
    setOut(end, m_loopEnd);
    return Ok;
}
int Sound::set3DMinMaxDistance(float minimum, float maximum)
{
    if (minimum < 0.0f || maximum < minimum) {
        return ErrInvalidParam;
    }
    m_minDistance = minimum;
    m_maxDistance = maximum;
    return Ok;
}
int Sound::get3DMinMaxDistance(float* minimum, float* maximum) const
{
    setOut(minimum, m_minDistance);
    setOut(maximum, m_maxDistance);
    return Ok;
}

Channel::Channel(System* system, Sound* sound, std::unique_ptr<Voice> voice)
    : m_system(system), m_sound(sound), m_voice(std::move(voice))
{
}

Channel::~Channel()
{
    if (m_group != nullptr) {
        m_group->detach(this);
    }
}

void Channel::apply()
{
    if (!m_voice) {
        return;
    }
    const float group = m_group != nullptr ? m_group->effectiveGain() : 1.0f;
    m_voice->setGain(m_mute ? 0.0f : m_volume * group);
    m_voice->setPaused(m_paused || (m_group != nullptr && m_group->effectivePaused()));
    m_voice->setPosition(m_position);
}

int Channel::setVolume(float volume) { return m_volume = std::clamp(volume, 0.0f, 1.0f), apply(), Ok; }
int Channel::getVolume(float* volume) const { return setOut(volume, m_volume), Ok; }
int Channel::setMute(bool mute) { return m_mute = mute, apply(), Ok; }
int Channel::getMute(bool* mute) const { return setOut(mute, m_mute), Ok; }
int Channel::setPaused(bool paused) { return m_paused = paused, apply(), Ok; }
int Channel::getPaused(bool* paused) const { return setOut(paused, m_paused), Ok; }
int Channel::setPriority(int priority) { return m_priority = priority, Ok; }
int Channel::getPriority(int* priority) const { return setOut(priority, m_priority), Ok; }
int Channel::setChannelGroup(ChannelGroup* group)
{
    if (m_group != nullptr) {
        m_group->detach(this);
    }
    m_group = group;
    if (m_group != nullptr) {
        m_group->attach(this);
    }
    apply();
    return Ok;
}
int Channel::getChannelGroup(ChannelGroup** group) const { return setOut(group, m_group), Ok; }
int Channel::setLoopCount(int count) { return m_loopCount = count, Ok; }
int Channel::getLoopCount(int* count) const { return setOut(count, m_loopCount), Ok; }
int Channel::isPlaying(bool* playing) const
{
    return setOut(playing, !m_stopped && m_voice != nullptr && m_voice->isPlaying()), Ok;
}
int Channel::set3DConeOrientation(const Vector& orientation) { return m_coneOrientation = orientation, Ok; }
int Channel::get3DConeOrientation(Vector* orientation) const { return setOut(orientation, m_coneOrientation), Ok; }
int Channel::set3DDopplerLevel(float level) { return m_doppler = level, Ok; }
int Channel::get3DDopplerLevel(float* level) const { return setOut(level, m_doppler), Ok; }
int Channel::set3DPanLevel(float level) { return m_panLevel = level, Ok; }
int Channel::get3DPanLevel(float* level) const { return setOut(level, m_panLevel), Ok; }
int Channel::set3DSpread(float angle) { return m_spread = angle, Ok; }
int Channel::get3DSpread(float* angle) const { return setOut(angle, m_spread), Ok; }
int Channel::set3DAttributes(const Vector* position, const Vector* velocity)
{
    if (position != nullptr) {
        m_position = *position;
    }
    if (velocity != nullptr) {
        m_velocity = *velocity;
    }
    apply();
    return Ok;
}
int Channel::get3DAttributes(Vector* position, Vector* velocity) const
{
    setOut(position, m_position);
    setOut(velocity, m_velocity);
    return Ok;
}
int Channel::set3DConeSettings(float insideAngle, float outsideAngle, float outsideVolume)
{
    m_coneInside = insideAngle;
    m_coneOutside = outsideAngle;
    m_coneOutsideVolume = outsideVolume;
    return Ok;
}
int Channel::get3DConeSettings(float* insideAngle, float* outsideAngle, float* outsideVolume) const
{
    setOut(insideAngle, m_coneInside);
    setOut(outsideAngle, m_coneOutside);
    setOut(outsideVolume, m_coneOutsideVolume);
    return Ok;
}
int Channel::set3DCustomRolloff(const Vector* points, int count)
{
    if (count < 0 || (count > 0 && points == nullptr)) {
        return ErrInvalidParam;
    }
    m_rolloff.assign(points, points + count);
    return Ok;
}
int Channel::get3DCustomRolloff(const Vector** points, int* count) const
{
    setOut(points, m_rolloff.empty() ? nullptr : m_rolloff.data());
    setOut(count, static_cast<int>(m_rolloff.size()));
    return Ok;
}
int Channel::set3DMinMaxDistance(float minimum, float maximum)
{
    if (minimum < 0.0f || maximum < minimum) {
        return ErrInvalidParam;
    }
    m_minDistance = minimum;
    m_maxDistance = maximum;
    return Ok;
}
int Channel::get3DMinMaxDistance(float* minimum, float* maximum) const
{
    setOut(minimum, m_minDistance);
    setOut(maximum, m_maxDistance);
    return Ok;
}
int Channel::set3DOcclusion(float direct, float reverb)
{
    m_direct = direct;
    m_reverb = reverb;
    return Ok;
}
int Channel::get3DOcclusion(float* direct, float* reverb) const
{
    setOut(direct, m_direct);
    setOut(reverb, m_reverb);
    return Ok;
}
int Channel::stop()
{
    m_stopped = true;
    m_voice.reset();
    return Ok;
}
int Channel::setUserData(void* data) { return m_userData = data, Ok; }
int Channel::getUserData(void** data) const { return setOut(data, m_userData), Ok; }
int Channel::setCallback(ChannelCallback callback) { return m_callback = callback, Ok; }

// ---- The low-level system --------------------------------------------------------------------

System::System(Device* device) : m_device(device) {}

System::~System()
{
    for (Channel* channel : m_channels) {
        delete channel;
    }
    delete m_master;
}

int System::release()
{
    close();
    delete this;
    return Ok;
}

int System::getVersion(std::uint32_t* version) const
{
    return setOut(version, m_device != nullptr ? m_device->version() : kVersion), Ok;
}
int System::getNumDrivers(int* count) const { return setOut(count, m_device != nullptr ? m_device->driverCount() : 0), Ok; }
int System::getDriverCaps(int driver, std::uint32_t* caps, int* minFrequency, int* maxFrequency,
                          int* controlPanelSpeakerMode) const
{
    if (m_device == nullptr || driver < 0 || driver >= m_device->driverCount()) {
        return ErrInvalidParam;
    }
    const Driver info = m_device->driver(driver);
    setOut(caps, info.caps);
    setOut(minFrequency, 8000);
    setOut(maxFrequency, 96000);
    setOut(controlPanelSpeakerMode, info.speakerMode);
    return Ok;
}
int System::getDriverInfo(int driver, char* name, int length) const
{
    if (m_device == nullptr || driver < 0 || driver >= m_device->driverCount() || name == nullptr || length <= 0) {
        return ErrInvalidParam;
    }
    const std::string text = m_device->driver(driver).name;
    const std::size_t n = std::min(text.size(), static_cast<std::size_t>(length - 1));
    std::memcpy(name, text.data(), n);
    name[n] = '\0';
    return Ok;
}
int System::setOutput(int output) { return m_output.output = output, Ok; }
int System::getOutput(int* output) const { return setOut(output, m_output.output), Ok; }
int System::setSpeakerMode(int mode)
{
    if (mode < kSpeakerRaw || mode > kSpeaker7Point1) {
        return ErrInvalidParam;
    }
    m_output.speakerMode = mode;
    return Ok;
}
int System::getSpeakerMode(int* mode) const { return setOut(mode, m_output.speakerMode), Ok; }
int System::setDSPBufferSize(std::uint32_t length, int count)
{
    m_output.dspBufferLength = length;
    m_output.dspBufferCount = count;
    return Ok;
}
int System::setSoftwareFormat(int rate, int format, int, int, int resampler)
{
    if (rate < 8000 || rate > 192000) {
        return ErrInvalidParam;
    }
    m_output.sampleRate = rate;
    m_output.format = format;
    m_output.resampler = resampler;
    return Ok;
}
int System::setSoftwareChannels(int count)
{
    if (count < 0 || count > 4093) {
        return ErrInvalidParam;
    }
    m_softwareChannels = count;
    return Ok;
}
int System::setHardwareChannels(int min2d, int max2d, int min3d, int max3d)
{
    m_hardwareChannels[0] = min2d;
    m_hardwareChannels[1] = max2d;
    m_hardwareChannels[2] = min3d;
    m_hardwareChannels[3] = max3d;
    return Ok;
}
int System::setStreamBufferSize(std::uint32_t size, int)
{
    if (size == 0) {
        return ErrInvalidParam;
    }
    m_streamBufferSize = size;
    return Ok;
}
int System::setFileSystem(FileOpenCallback open, FileCloseCallback close, FileReadCallback read, FileSeekCallback seek,
                          int)
{
    m_open = open;
    m_close = close;
    m_read = read;
    m_seek = seek;
    return Ok;
}
int System::setUserData(void* data) { return m_userData = data, Ok; }
int System::getUserData(void** data) const { return setOut(data, m_userData), Ok; }
int System::setCallback(SystemCallback callback) { return m_callback = callback, Ok; }

int System::init(int maxChannels, std::uint32_t flags, void*)
{
    if (m_started) {
        return Ok;
    }
    if (m_device == nullptr) {
        return ErrUninitialized;
    }
    m_output.maxChannels = maxChannels;
    m_output.flags = flags;
    if (m_output.output == kOutputNoSound) {
        m_started = true;
        return Ok;
    }
    if (m_device->driverCount() == 0) {
        return ErrNoDriver;
    }
    const int result = m_device->open(m_output);
    m_started = result == Ok;
    return result;
}

int System::close()
{
    for (Channel* channel : m_channels) {
        delete channel;
    }
    m_channels.clear();
    if (m_started && m_device != nullptr) {
        m_device->close();
    }
    m_started = false;
    return Ok;
}

int System::update()
{
    for (Channel* channel : std::vector<Channel*>(m_channels)) {
        if (!channel->m_stopped && channel->m_voice != nullptr && !channel->m_voice->isPlaying()) {
            channel->stop();
            if (channel->m_callback != nullptr) {
                channel->m_callback(channel, kChannelEnd, nullptr, nullptr);
            }
        }
    }
    return Ok;
}

int System::decode(const char* name, Sample& sample) const { return decodeFile(name, m_open, m_close, m_read, m_seek, sample); }

int System::createSound(const char* nameOrData, std::uint32_t mode, std::uint32_t length, Sound** sound)
{
    if (sound == nullptr || nameOrData == nullptr) {
        return ErrInvalidParam;
    }
    *sound = nullptr;
    Sample sample;
    const int result = (mode & kModeOpenMemory) != 0 ? decodeMemory(nameOrData, length, sample) : decode(nameOrData, sample);
    if (result != Ok) {
        return result;
    }
    *sound = new Sound(this, std::move(sample));
    return Ok;
}

int System::createStream(const char* name, std::uint32_t mode, std::uint32_t length, Sound** sound)
{
    return createSound(name, mode | kModeCreateStream, length, sound);
}

int System::createChannelGroup(const char* name, ChannelGroup** group)
{
    if (group == nullptr) {
        return ErrInvalidParam;
    }
    ChannelGroup* master = nullptr;
    getMasterChannelGroup(&master);
    *group = new ChannelGroup(name != nullptr ? name : "");
    master->addGroup(*group);
    return Ok;
}

int System::getMasterChannelGroup(ChannelGroup** group)
{
    if (group == nullptr) {
        return ErrInvalidParam;
    }
    if (m_master == nullptr) {
        m_master = new ChannelGroup("master");
    }
    *group = m_master;
    return Ok;
}

int System::playSound(Sound* sound, bool paused, Channel** channel)
{
    if (sound == nullptr || channel == nullptr) {
        return ErrInvalidParam;
    }
    *channel = nullptr;
    if (!m_started) {
        return ErrUninitialized;
    }
    if (static_cast<int>(m_channels.size()) >= std::max(1, m_softwareChannels)) {
        return ErrMemory;
    }
    auto* made = new Channel(this, sound, m_device->play(sound->sample(), sound->m_loopCount != 0, false));
    m_channels.push_back(made);
    ChannelGroup* master = nullptr;
    getMasterChannelGroup(&master);
    made->m_paused = paused;
    made->setChannelGroup(master);
    *channel = made;
    return Ok;
}

void System::forget(Channel* channel)
{
    m_channels.erase(std::remove(m_channels.begin(), m_channels.end(), channel), m_channels.end());
}

int System::get3DSettings(float* doppler, float* distanceFactor, float* rolloff) const
{
    setOut(doppler, m_doppler);
    setOut(distanceFactor, m_distanceFactor);
    setOut(rolloff, m_rolloff);
    return Ok;
}
int System::set3DSettings(float doppler, float distanceFactor, float rolloff)
{
    m_doppler = doppler;
    m_distanceFactor = distanceFactor;
    m_rolloff = rolloff;
    return Ok;
}
int System::get3DSpeakerPosition(int speaker, float* x, float* y, bool* active) const
{
    if (speaker < 0 || speaker >= 8) {
        return ErrInvalidParam;
    }
    const Speaker& s = m_speakers[speaker];
    setOut(x, s.x);
    setOut(y, s.y);
    setOut(active, s.active);
    return Ok;
}
int System::set3DSpeakerPosition(int speaker, float x, float y, bool active)
{
    if (speaker < 0 || speaker >= 8) {
        return ErrInvalidParam;
    }
    m_speakers[speaker] = {x, y, active};
    return Ok;
}
int System::get3DNumListeners(int* count) const { return setOut(count, m_listeners), Ok; }
int System::set3DNumListeners(int count)
{
    if (count < 1 || count > 4) {
        return ErrInvalidParam;
    }
    m_listeners = count;
    return Ok;
}
int System::get3DListenerAttributes(int listener, Vector* position, Vector* velocity, Vector* forward, Vector* up) const
{
    if (listener < 0 || listener >= m_listeners) {
        return ErrInvalidParam;
    }
    const Listener& l = m_listener[listener];
    setOut(position, l.position);
    setOut(velocity, l.velocity);
    setOut(forward, l.forward);
    setOut(up, l.up);
    return Ok;
}
int System::set3DListenerAttributes(int listener, const Vector* position, const Vector* velocity, const Vector* forward,
                                    const Vector* up)
{
    if (listener < 0 || listener >= m_listeners) {
        return ErrInvalidParam;
    }
    Listener& l = m_listener[listener];
    if (position != nullptr) {
        l.position = *position;
    }
    if (velocity != nullptr) {
        l.velocity = *velocity;
    }
    if (forward != nullptr) {
        l.forward = *forward;
    }
    if (up != nullptr) {
        l.up = *up;
    }
    if (listener == 0 && m_device != nullptr) {
        m_device->setListener(l.position, l.velocity, l.forward, l.up);
    }
    return Ok;
}
int System::setAdvancedSettings(const AdvancedSettings& settings) { return m_advanced = settings, Ok; }
int System::getAdvancedSettings(AdvancedSettings* settings) const { return setOut(settings, m_advanced), Ok; }

// ---- Event parameters and events -------------------------------------------------------------

int EventParameter::setValue(float value)
{
    m_value = std::clamp(value, m_definition->minimum, m_definition->maximum);
    return Ok;
}
int EventParameter::getValue(float* value) const { return setOut(value, m_value), Ok; }
int EventParameter::getRange(float* minimum, float* maximum) const
{
    setOut(minimum, m_definition->minimum);
    setOut(maximum, m_definition->maximum);
    return Ok;
}
int EventParameter::getMemoryInfo(std::uint32_t* used) const { return setOut(used, std::uint32_t{sizeof(*this)}), Ok; }

Event::Event(EventSystem* system, const EventDefinition* definition, bool infoOnly)
    : m_system(system), m_definition(*definition), m_infoOnly(infoOnly)
{
    m_properties[kPropertyVolume] = m_definition.volume;
    m_properties[kPropertyPitch] = 0.0f;
    m_properties[kPropertyMinDistance] = 1.0f;
    m_properties[kPropertyMaxDistance] = 10000.0f;
    m_properties[kPropertyPriority] = 128.0f;
    for (const ParameterDefinition& parameter : m_definition.parameters) {
        m_parameters.push_back(new EventParameter(&parameter));
    }
}

Event::~Event()
{
    for (EventParameter* parameter : m_parameters) {
        delete parameter;
    }
    delete m_group;
}

int Event::release(bool, bool)
{
    m_voice.reset();
    if (m_system != nullptr) {
        m_system->forget(this);
    }
    delete this;
    return Ok;
}

void Event::fire(int type, void* parameter1, void* parameter2)
{
    if (m_callback != nullptr) {
        m_callback(this, type, parameter1, parameter2, m_callbackData);
    }
}

void Event::applyGain()
{
    if (!m_voice || m_system == nullptr) {
        return;
    }
    const EventCategory* category = m_system->category(m_definition.category);
    float gain = m_mute ? 0.0f : m_properties[kPropertyVolume];
    bool paused = m_paused;
    float pitch = m_properties[kPropertyPitch];
    if (category != nullptr) {
        gain *= category->effectiveGain();
        paused = paused || category->effectivePaused();
        pitch += category->effectivePitch();
    }
    if (m_group != nullptr) {
        gain *= m_group->effectiveGain();
        paused = paused || m_group->effectivePaused();
    }
    m_voice->setGain(gain);
    m_voice->setPaused(paused);
    // Pitch in raw units: one unit is an octave.
    m_voice->setPitch(std::exp2(pitch));
    m_voice->setPosition(m_position);
}

int Event::start()
{
    if (m_infoOnly) {
        return ErrEventInfoOnly;
    }
    if ((m_state & kStateError) != 0) {
        return ErrInvalidHandle;
    }
    if ((m_state & kStatePlaying) != 0) {
        endPlay(false);
    }
    m_system->loadSamples({&m_definition});
    if (const Sample* sample = m_system->sampleOf(m_definition)) {
        m_voice = m_system->device()->play(*sample, m_definition.loop, m_definition.spatial);
    }
    applyGain();
    m_state = kStateReady | kStatePlaying | kStateChannelsActive;
    m_soundStart = m_system->device()->clockMs();
    m_pendingStart = true;
    return Ok;
}

void Event::endPlay(bool finished)
{
    m_voice.reset();
    const bool told = !m_pendingStart;
    m_pendingStart = false;
    m_state &= ~(kStatePlaying | kStateChannelsActive);
    if (told) {
        fire(kEventSoundDefEnd);
        fire(kEventFinished);
    }
    (void)finished;
}

int Event::stop(bool)
{
    if (m_infoOnly) {
        return ErrEventInfoOnly;
    }
    if ((m_state & kStatePlaying) != 0) {
        endPlay(false);
    }
    return Ok;
}

void Event::invalidate()
{
    m_voice.reset();
    m_pendingStart = false;
    m_state = kStateError;
}

void Event::advance(std::uint64_t now)
{
    if ((m_state & kStatePlaying) == 0 || m_infoOnly) {
        return;
    }
    if (m_pendingStart) {
        m_pendingStart = false;
        fire(kEventStarted);
        fire(kEventSoundDefStart);
    }
    std::uint32_t length = m_definition.lengthMs;
    if (length == 0) {
        if (const Sample* sample = m_system->sampleOf(m_definition)) {
            length = sample->lengthMs();
        }
    }
    if (length == 0) {
        if (!m_definition.loop) {
            endPlay(true);
        }
        return;
    }
    for (int loops = 0; now - m_soundStart >= length && loops < kMaxLoopsPerUpdate; ++loops) {
        if (!m_definition.loop) {
            endPlay(true);
            return;
        }
        fire(kEventSoundDefEnd);
        m_soundStart += length;
        fire(kEventSoundDefStart);
    }
    if (m_definition.loop && now - m_soundStart >= length) {
        m_soundStart = now;
    }
}

int Event::getState(std::uint32_t* state) const { return setOut(state, m_state), Ok; }

int Event::getInfo(int* index, char** name, EventInfo* info)
{
    setOut(index, 0);
    if (name != nullptr) {
        const std::size_t slash = m_definition.path.rfind('/');
        *name = const_cast<char*>(m_definition.path.c_str() + (slash == std::string::npos ? 0 : slash + 1));
    }
    if (info != nullptr) {
        info->memoryUsed = static_cast<std::int32_t>(sizeof(*this));
        info->positionMs = (m_state & kStatePlaying) != 0
                               ? static_cast<std::int32_t>(m_system->device()->clockMs() - m_soundStart)
                               : 0;
        info->lengthMs = m_definition.loop ? -1 : static_cast<std::int32_t>(m_definition.lengthMs);
        info->channelsPlaying = m_voice ? 1 : 0;
        info->instancesActive = (m_state & kStatePlaying) != 0 ? 1 : 0;
    }
    return Ok;
}

int Event::setUserData(void* data) { return m_userData = data, Ok; }
int Event::getUserData(void** data) const { return setOut(data, m_userData), Ok; }
int Event::setCallback(EventCallback callback, void* userData)
{
    m_callback = callback;
    m_callbackData = userData;
    return Ok;
}
int Event::setVolume(float volume)
{
    m_properties[kPropertyVolume] = std::clamp(volume, 0.0f, 1.0f);
    applyGain();
    return Ok;
}
int Event::getVolume(float* volume) const { return setOut(volume, m_properties[kPropertyVolume]), Ok; }
int Event::setPitch(float pitch) { return m_properties[kPropertyPitch] = pitch, applyGain(), Ok; }
int Event::getPitch(float* pitch) const { return setOut(pitch, m_properties[kPropertyPitch]), Ok; }
int Event::setPaused(bool paused) { return m_paused = paused, applyGain(), Ok; }
int Event::getPaused(bool* paused) const { return setOut(paused, m_paused), Ok; }
int Event::setMute(bool mute) { return m_mute = mute, applyGain(), Ok; }
int Event::getMute(bool* mute) const { return setOut(mute, m_mute), Ok; }
int Event::set3DAttributes(const Vector* position, const Vector* velocity, const Vector* orientation)
{
    if (position != nullptr) {
        m_position = *position;
    }
    if (velocity != nullptr) {
        m_velocity = *velocity;
    }
    if (orientation != nullptr) {
        m_orientation = *orientation;
    }
    applyGain();
    return Ok;
}
int Event::get3DAttributes(Vector* position, Vector* velocity, Vector* orientation) const
{
    setOut(position, m_position);
    setOut(velocity, m_velocity);
    setOut(orientation, m_orientation);
    return Ok;
}
int Event::set3DOcclusion(float direct, float reverb)
{
    m_direct = direct;
    m_reverb = reverb;
    return Ok;
}
int Event::get3DOcclusion(float* direct, float* reverb) const
{
    setOut(direct, m_direct);
    setOut(reverb, m_reverb);
    return Ok;
}
int Event::setPropertyByIndex(int index, const void* value, bool)
{
    if (index < 0 || index >= kPropertyCount || value == nullptr) {
        return ErrInvalidParam;
    }
    std::memcpy(&m_properties[index], value, sizeof(float));
    applyGain();
    return Ok;
}
int Event::setProperty(const char* name, const void* value, bool thisInstance)
{
    for (int i = 0; i < kPropertyCount; ++i) {
        if (name != nullptr && std::strcmp(name, propertyName(i)) == 0) {
            return setPropertyByIndex(i, value, thisInstance);
        }
    }
    return ErrEventNotFound;
}
int Event::getPropertyByIndex(int index, void* value, bool) const
{
    if (index < 0 || index >= kPropertyCount || value == nullptr) {
        return ErrInvalidParam;
    }
    std::memcpy(value, &m_properties[index], sizeof(float));
    return Ok;
}
int Event::getProperty(const char* name, void* value, bool thisInstance) const
{
    for (int i = 0; i < kPropertyCount; ++i) {
        if (name != nullptr && std::strcmp(name, propertyName(i)) == 0) {
            return getPropertyByIndex(i, value, thisInstance);
        }
    }
    return ErrEventNotFound;
}
int Event::getCategory(EventCategory** category) const
{
    if (category == nullptr || m_system == nullptr) {
        return ErrInvalidParam;
    }
    *category = m_system->category(m_definition.category);
    return *category != nullptr ? Ok : ErrEventNotFound;
}
int Event::getChannelGroup(ChannelGroup** group)
{
    if (group == nullptr) {
        return ErrInvalidParam;
    }
    if (m_group == nullptr) {
        m_group = new ChannelGroup(m_definition.path);
    }
    *group = m_group;
    return Ok;
}
int Event::getNumParameters(int* count) const { return setOut(count, static_cast<int>(m_parameters.size())), Ok; }
int Event::getNumProperties(int* count) const { return setOut(count, kPropertyCount), Ok; }
int Event::getParameterByIndex(int index, EventParameter** parameter)
{
    if (parameter == nullptr || index < 0 || index >= static_cast<int>(m_parameters.size())) {
        return ErrEventNotFound;
    }
    *parameter = m_parameters[static_cast<std::size_t>(index)];
    return Ok;
}
int Event::getParameter(const char* name, EventParameter** parameter)
{
    if (parameter == nullptr || name == nullptr) {
        return ErrInvalidParam;
    }
    for (EventParameter* p : m_parameters) {
        if (p->name() == name) {
            *parameter = p;
            return Ok;
        }
    }
    *parameter = nullptr;
    return ErrEventNotFound;
}
int Event::getMemoryInfo(std::uint32_t* used) const { return setOut(used, std::uint32_t{sizeof(*this)}), Ok; }

// ---- Categories and groups -------------------------------------------------------------------

EventCategory::~EventCategory() { delete m_group; }

int EventCategory::getCategoryByIndex(int index, EventCategory** category) const
{
    if (category == nullptr || index < 0 || index >= static_cast<int>(m_children.size())) {
        return ErrEventNotFound;
    }
    *category = m_children[static_cast<std::size_t>(index)];
    return Ok;
}
int EventCategory::getCategory(const char* name, EventCategory** category) const
{
    if (category == nullptr || name == nullptr) {
        return ErrInvalidParam;
    }
    for (EventCategory* child : m_children) {
        if (child->m_name == name) {
            *category = child;
            return Ok;
        }
    }
    return ErrEventNotFound;
}
int EventCategory::getChannelGroup(ChannelGroup** group) const
{
    if (group == nullptr) {
        return ErrInvalidParam;
    }
    *group = m_group;
    return Ok;
}
int EventCategory::getInfo(int* index, char** name) const
{
    setOut(index, m_index);
    if (name != nullptr) {
        *name = const_cast<char*>(m_name.c_str());
    }
    return Ok;
}
int EventCategory::setMute(bool mute) { return m_mute = mute, Ok; }
int EventCategory::getMute(bool* mute) const { return setOut(mute, m_mute), Ok; }
int EventCategory::getNumCategories(int* count) const { return setOut(count, static_cast<int>(m_children.size())), Ok; }
int EventCategory::getNumEvents(int* count) const
{
    int n = 0;
    for (const Event* event : m_system->instances()) {
        n += event->definition().category == m_name ? 1 : 0;
    }
    return setOut(count, n), Ok;
}
int EventCategory::setPaused(bool paused) { return m_paused = paused, Ok; }
int EventCategory::getPaused(bool* paused) const { return setOut(paused, m_paused), Ok; }
int EventCategory::setPitch(float pitch) { return m_pitch = pitch, Ok; }
int EventCategory::getPitch(float* pitch) const { return setOut(pitch, m_pitch), Ok; }
int EventCategory::setVolume(float volume) { return m_volume = std::clamp(volume, 0.0f, 1.0f), Ok; }
int EventCategory::getVolume(float* volume) const { return setOut(volume, m_volume), Ok; }
int EventCategory::stopAllEvents()
{
    for (Event* event : std::vector<Event*>(m_system->instances())) {
        for (const EventCategory* c = m_system->category(event->definition().category); c != nullptr; c = c->m_parent) {
            if (c == this) {
                event->stop(false);
                break;
            }
        }
    }
    return Ok;
}
int EventCategory::getMemoryInfo(std::uint32_t* used) const { return setOut(used, std::uint32_t{sizeof(*this)}), Ok; }

float EventCategory::effectiveGain() const
{
    float gain = 1.0f;
    for (const EventCategory* c = this; c != nullptr; c = c->m_parent) {
        gain *= c->m_mute ? 0.0f : c->m_volume;
    }
    return gain;
}
bool EventCategory::effectivePaused() const
{
    for (const EventCategory* c = this; c != nullptr; c = c->m_parent) {
        if (c->m_paused) {
            return true;
        }
    }
    return false;
}
float EventCategory::effectivePitch() const
{
    float pitch = 0.0f;
    for (const EventCategory* c = this; c != nullptr; c = c->m_parent) {
        pitch += c->m_pitch;
    }
    return pitch;
}

int EventGroup::loadEventData(int, int)
{
    std::vector<const EventDefinition*> events;
    for (const EventDefinition* event : m_events) {
        events.push_back(event);
    }
    for (const EventGroup* child : m_groups) {
        for (const EventDefinition* event : child->m_events) {
            events.push_back(event);
        }
    }
    m_system->loadSamples(events);
    m_loaded = true;
    return Ok;
}

int EventGroup::freeEventData(Event* event, bool)
{
    if (event != nullptr) {
        event->invalidate();
        return Ok;
    }
    for (Event* instance : m_system->instances()) {
        const std::string& path = instance->definition().group;
        if (path == m_path || hasPrefix(path, m_path)) {
            instance->invalidate();
        }
    }
    m_system->freeSamples(m_events);
    m_loaded = false;
    return Ok;
}

int EventGroup::getGroupByIndex(int index, bool, EventGroup** group) const
{
    if (group == nullptr || index < 0 || index >= static_cast<int>(m_groups.size())) {
        return ErrEventNotFound;
    }
    *group = m_groups[static_cast<std::size_t>(index)];
    return Ok;
}

int EventGroup::getGroup(const char* name, bool, EventGroup** group) const
{
    if (group == nullptr || name == nullptr) {
        return ErrInvalidParam;
    }
    *group = m_system->group(m_path + "/" + name);
    return *group != nullptr ? Ok : ErrEventNotFound;
}

int EventGroup::getEvent(const char* name, int mode, Event** event)
{
    if (name == nullptr) {
        return ErrInvalidParam;
    }
    return m_system->getEvent((m_path + "/" + name).c_str(), mode, event);
}

int EventGroup::getEventByIndex(int index, int mode, Event** event)
{
    if (index < 0 || index >= static_cast<int>(m_events.size())) {
        return ErrEventNotFound;
    }
    return m_system->getEvent(m_events[static_cast<std::size_t>(index)]->path.c_str(), mode, event);
}

int EventGroup::getPropertyByIndex(int, void*) const { return ErrEventNotFound; }
int EventGroup::getProperty(const char*, void*) const { return ErrEventNotFound; }
int EventGroup::getState(std::uint32_t* state) const { return setOut(state, m_loaded ? kStateReady : 0u), Ok; }
int EventGroup::getNumEvents(int* count) const { return setOut(count, static_cast<int>(m_events.size())), Ok; }
int EventGroup::getNumGroups(int* count) const { return setOut(count, static_cast<int>(m_groups.size())), Ok; }
int EventGroup::getNumProperties(int* count) const { return setOut(count, 0), Ok; }
int EventGroup::getMemoryInfo(std::uint32_t* used) const { return setOut(used, std::uint32_t{sizeof(*this)}), Ok; }

// ---- Music -----------------------------------------------------------------------------------

int MusicPrompt::release()
{
    delete this;
    return Ok;
}
int MusicPrompt::begin()
{
    m_active = true;
    m_music->queue(kMusicSegmentStart, m_cue);
    return Ok;
}
int MusicPrompt::end()
{
    if (m_active) {
        m_active = false;
        m_music->queue(kMusicSegmentEnd, m_cue);
    }
    return Ok;
}
int MusicPrompt::isActive(bool* active) const { return setOut(active, m_active), Ok; }
int MusicPrompt::getMemoryInfo(std::uint32_t* used) const { return setOut(used, std::uint32_t{sizeof(*this)}), Ok; }

int MusicSystem::getMute(bool* mute) const { return setOut(mute, m_mute), Ok; }
int MusicSystem::setMute(bool mute) { return m_mute = mute, Ok; }
int MusicSystem::getPaused(bool* paused) const { return setOut(paused, m_paused), Ok; }
int MusicSystem::setPaused(bool paused)
{
    m_paused = paused;
    queue(kMusicPaused, paused ? 1u : 0u);
    return Ok;
}
int MusicSystem::getVolume(float* volume) const { return setOut(volume, m_volume), Ok; }
int MusicSystem::setVolume(float volume) { return m_volume = std::clamp(volume, 0.0f, 1.0f), Ok; }
int MusicSystem::promptCue(std::uint32_t cue) { return queue(kMusicSegmentStart, cue), Ok; }
int MusicSystem::prepareCue(std::uint32_t cue, MusicPrompt** prompt)
{
    if (prompt == nullptr) {
        return ErrInvalidParam;
    }
    *prompt = new MusicPrompt(this, cue);
    return Ok;
}
int MusicSystem::setParameterValue(std::uint32_t id, float value) { return m_parameters[id] = value, Ok; }
int MusicSystem::getParameterValue(std::uint32_t id, float* value) const
{
    const auto it = m_parameters.find(id);
    if (it == m_parameters.end()) {
        return ErrEventNotFound;
    }
    return setOut(value, it->second), Ok;
}
int MusicSystem::reset()
{
    m_parameters.clear();
    queue(kMusicReset, 0);
    return Ok;
}
int MusicSystem::loadSoundData(int, int) { return Ok; }
int MusicSystem::freeSoundData(bool) { return Ok; }
int MusicSystem::setCallback(MusicCallback callback, void* userData)
{
    m_callback = callback;
    m_callbackData = userData;
    return Ok;
}
int MusicSystem::getMemoryInfo(std::uint32_t* used) const { return setOut(used, std::uint32_t{sizeof(*this)}), Ok; }
void MusicSystem::fire(int type, void* parameter1, void* parameter2)
{
    if (m_callback != nullptr) {
        m_callback(type, parameter1, parameter2, m_callbackData);
    }
}
void MusicSystem::queue(int type, std::uint32_t parameter) { m_system->schedule(0, {}, type, parameter); }

int EventProject::stopAllEvents(bool immediate)
{
    for (Event* event : std::vector<Event*>(m_system->instances())) {
        event->stop(immediate);
    }
    return Ok;
}

// ---- The event system ------------------------------------------------------------------------

int eventSystemCreate(EventSystem** system)
{
    if (system == nullptr) {
        return ErrInvalidParam;
    }
    *system = new EventSystem(createDevice());
    return Ok;
}

EventSystem::EventSystem(std::unique_ptr<Device> device) : m_device(std::move(device))
{
    m_system = new System(m_device.get());
}

EventSystem::~EventSystem()
{
    // Instances still held by their users outlive the system: they become unusable and go
    // with their release.
    for (Event* event : m_instances) {
        event->invalidate();
        event->m_system = nullptr;
    }
    m_instances.clear();
    delete m_music;
    clearProjects();
    if (m_system != nullptr) {
        m_system->release();
    }
}

int EventSystem::release()
{
    delete this;
    return Ok;
}

int EventSystem::init(int maxChannels, std::uint32_t flags, void* driverData, std::uint32_t eventFlags)
{
    (void)eventFlags;
    const int result = m_system->init(maxChannels, flags, driverData);
    m_started = result == Ok;
    if (m_started && m_categories.empty()) {
        Project none;
        none.categories.push_back({"master", "", 1.0f});
        for (const char* name : kDefaultCategories) {
            none.categories.push_back({name, "master", 1.0f});
        }
        for (const CategoryDefinition& category : none.categories) {
            addCategory(category);
        }
    }
    return result;
}

int EventSystem::getSystemObject(System** system)
{
    if (system == nullptr) {
        return ErrInvalidParam;
    }
    *system = m_system;
    return m_system != nullptr ? Ok : ErrUninitialized;
}

int EventSystem::setMediaPath(const char* path) { return m_mediaPath = path != nullptr ? path : "", Ok; }
int EventSystem::setPluginPath(const char* path) { return m_pluginPath = path != nullptr ? path : "", Ok; }

void EventSystem::addCategory(const CategoryDefinition& definition)
{
    if (category(definition.name) != nullptr) {
        return;
    }
    auto* made = new EventCategory(this, definition.name, static_cast<int>(m_categories.size()));
    made->m_volume = definition.volume;
    made->m_group = new ChannelGroup(definition.name);
    made->m_parent = definition.parent.empty() ? nullptr : category(definition.parent);
    if (made->m_parent != nullptr) {
        made->m_parent->m_children.push_back(made);
        made->m_parent->m_group->addGroup(made->m_group);
    }
    m_categories.push_back(made);
}

int EventSystem::load(const char* nameOrData, std::uint32_t memoryLength, EventProject** project)
{
    if (nameOrData == nullptr) {
        return ErrInvalidParam;
    }
    if (!m_started) {
        return ErrUninitialized;
    }
    ReadResult<Project> read;
    if (memoryLength != 0) {
        read = readProject(nameOrData, memoryLength);
    } else {
        Sample unused;
        std::uint32_t size = 0;
        void* handle = nullptr;
        void* user = nullptr;
        if (m_system->m_open == nullptr || m_system->m_open(nameOrData, 0, &size, &handle, &user) != Ok ||
            handle == nullptr) {
            return ErrFileNotFound;
        }
        std::vector<char> bytes;
        if (size <= ProjectLimits::kMaxBytes) {
            bytes.resize(size);
            std::uint32_t got = 0;
            std::uint32_t done = 0;
            while (done < size) {
                const std::uint32_t ask = std::min(size - done, kFileBlock);
                const int result = m_system->m_read(handle, bytes.data() + done, ask, &got, user);
                done += std::min(got, ask);
                if (result != Ok || got == 0) {
                    break;
                }
            }
            bytes.resize(done);
        }
        m_system->m_close(handle, user);
        read = readProject(bytes.data(), bytes.size());
    }
    if (!read.value) {
        m_lastError = read.error;
        return ErrFileBad;
    }
    for (const EventDefinition& event : read.value->events) {
        if (m_events.count(event.path) != 0) {
            m_lastError = "event \"" + event.path + "\" is in a project loaded already";
            return ErrFileBad;
        }
    }
    auto* made = new EventProject(this, std::move(*read.value));
    m_projects.push_back(made);
    for (const CategoryDefinition& category : made->m_project.categories) {
        addCategory(category);
    }
    for (const GroupDefinition& definition : made->m_project.groups) {
        // The group and every group above it.
        std::vector<std::string> chain;
        for (std::string path = definition.path; !path.empty(); path = parentOf(path)) {
            chain.push_back(path);
        }
        EventGroup* above = nullptr;
        for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
            EventGroup* existing = group(*it);
            if (existing == nullptr) {
                existing = new EventGroup(this, *it);
                m_groups.push_back(existing);
                if (above != nullptr) {
                    above->m_groups.push_back(existing);
                }
            }
            above = existing;
        }
    }
    for (const EventDefinition& event : made->m_project.events) {
        m_events.emplace(event.path, &event);
        group(event.group)->m_events.push_back(&event);
    }
    setOut(project, made);
    return Ok;
}

void EventSystem::clearProjects()
{
    for (Event* event : std::vector<Event*>(m_instances)) {
        event->invalidate();
    }
    for (EventGroup* g : m_groups) {
        delete g;
    }
    m_groups.clear();
    m_events.clear();
    m_samples.clear();
    m_sampleBytes = 0;
    for (EventProject* project : m_projects) {
        delete project;
    }
    m_projects.clear();
    for (EventCategory* c : m_categories) {
        delete c;
    }
    m_categories.clear();
}

int EventSystem::unload()
{
    clearProjects();
    return Ok;
}

int EventSystem::preloadFSB(const char* name, int, Sound*) { return name != nullptr ? Ok : ErrInvalidParam; }
int EventSystem::unloadFSB(const char* name, int) { return name != nullptr ? Ok : ErrInvalidParam; }

int EventSystem::getEvent(const char* path, int mode, Event** event)
{
    if (event == nullptr || path == nullptr) {
        return ErrInvalidParam;
    }
    *event = nullptr;
    if (!m_started) {
        return ErrUninitialized;
    }
    const auto it = m_events.find(path);
    if (it == m_events.end()) {
        return ErrEventNotFound;
    }
    auto* made = new Event(this, it->second, (mode & kEventModeInfoOnly) != 0);
    m_instances.push_back(made);
    *event = made;
    return Ok;
}

int EventSystem::getGroup(const char* name, bool, EventGroup** found)
{
    if (found == nullptr || name == nullptr) {
        return ErrInvalidParam;
    }
    *found = group(name);
    return *found != nullptr ? Ok : ErrEventNotFound;
}

int EventSystem::getMusicCategory(EventCategory** found)
{
    return getCategory("music", found);
}

int EventSystem::getCategoryByIndex(int index, EventCategory** found)
{
    if (found == nullptr || index < 0 || index >= static_cast<int>(m_categories.size())) {
        return ErrEventNotFound;
    }
    *found = m_categories[static_cast<std::size_t>(index)];
    return Ok;
}

int EventSystem::getCategory(const char* name, EventCategory** found)
{
    if (found == nullptr || name == nullptr) {
        return ErrInvalidParam;
    }
    // A path names the category at its end.
    const char* last = std::strrchr(name, '/');
    *found = category(last != nullptr ? last + 1 : name);
    return *found != nullptr ? Ok : ErrEventNotFound;
}

int EventSystem::getNumCategories(int* count) const { return setOut(count, static_cast<int>(m_categories.size())), Ok; }
int EventSystem::getNumEvents(int* count) const { return setOut(count, static_cast<int>(m_events.size())), Ok; }
int EventSystem::getNumProjects(int* count) const { return setOut(count, static_cast<int>(m_projects.size())), Ok; }
int EventSystem::getNumReverbPresets(int* count) const { return setOut(count, 0), Ok; }

int EventSystem::getMusicSystem(MusicSystem** music)
{
    if (music == nullptr) {
        return ErrInvalidParam;
    }
    if (m_music == nullptr) {
        m_music = new MusicSystem(this);
    }
    *music = m_music;
    return Ok;
}

int EventSystem::getMemoryInfo(std::uint32_t* used) const
{
    std::size_t bytes = sizeof(*this);
    for (const auto& [name, sample] : m_samples) {
        bytes += sample.frames.size() * sizeof(std::int16_t);
    }
    return setOut(used, static_cast<std::uint32_t>(std::min<std::size_t>(bytes, 0xFFFFFFFFu))), Ok;
}

int EventSystem::getProjectByIndex(int index, EventProject** project)
{
    if (project == nullptr || index < 0 || index >= static_cast<int>(m_projects.size())) {
        return ErrEventNotFound;
    }
    *project = m_projects[static_cast<std::size_t>(index)];
    return Ok;
}

void EventSystem::schedule(std::uint64_t atMs, std::string path, int type, std::uint32_t parameter)
{
    const std::lock_guard guard(m_scheduledLock);
    m_scheduled.push_back({atMs, std::move(path), type, parameter});
}

int EventSystem::update()
{
    if (!m_started) {
        return ErrUninitialized;
    }
    const std::uint64_t now = m_device->clockMs();
    std::deque<Scheduled> due;
    std::unique_lock scheduled(m_scheduledLock);
    for (auto it = m_scheduled.begin(); it != m_scheduled.end();) {
        if (it->atMs <= now) {
            due.push_back(std::move(*it));
            it = m_scheduled.erase(it);
        } else {
            ++it;
        }
    }
    scheduled.unlock();
    for (const Scheduled& s : due) {
        if (s.path.empty()) {
            if (m_music != nullptr) {
                m_music->fire(s.type, reinterpret_cast<void*>(static_cast<std::uintptr_t>(s.parameter)));
            }
            continue;
        }
        for (Event* event : m_instances) {
            if (event->definition().path == s.path && !event->m_infoOnly) {
                event->fire(s.type, reinterpret_cast<void*>(static_cast<std::uintptr_t>(s.parameter)));
                break;
            }
        }
    }
    for (Event* event : std::vector<Event*>(m_instances)) {
        event->advance(now);
    }
    return m_system->update();
}

EventCategory* EventSystem::category(const std::string& name) const
{
    for (EventCategory* c : m_categories) {
        if (c->m_name == name) {
            return c;
        }
    }
    return nullptr;
}

EventGroup* EventSystem::group(const std::string& path) const
{
    for (EventGroup* g : m_groups) {
        if (g->m_path == path) {
            return g;
        }
    }
    return nullptr;
}

void EventSystem::loadSamples(const std::vector<const EventDefinition*>& events)
{
    for (const EventDefinition* event : events) {
        if (event->sample.empty() || m_samples.count(event->sample) != 0) {
            continue;
        }
        Sample sample;
        // A sample that does not decode, or does not fit the budget, leaves its event silent;
        // its timing stays.
        if (m_system->decode(event->sample.c_str(), sample) != Ok ||
            sample.frames.size() * sizeof(std::int16_t) > m_sampleBudget - m_sampleBytes) {
            sample = Sample{};
        }
        m_sampleBytes += sample.frames.size() * sizeof(std::int16_t);
        m_samples.emplace(event->sample, std::move(sample));
    }
}

const Sample* EventSystem::sampleOf(const EventDefinition& event) const
{
    const auto it = m_samples.find(event.sample);
    return it != m_samples.end() && !it->second.frames.empty() ? &it->second : nullptr;
}

void EventSystem::freeSamples(const std::vector<const EventDefinition*>& events)
{
    for (const EventDefinition* event : events) {
        if (const auto it = m_samples.find(event->sample); it != m_samples.end()) {
            m_sampleBytes -= it->second.frames.size() * sizeof(std::int16_t);
            m_samples.erase(it);
        }
    }
}

void EventSystem::forget(Event* event)
{
    m_instances.erase(std::remove(m_instances.begin(), m_instances.end(), event), m_instances.end());
}

// ---- The profiling connection ----------------------------------------------------------------

namespace {
std::mutex g_netLock;
bool g_netStarted = false;
} // namespace

int netEventSystemInit(EventSystem* system, int port)
{
    if (system == nullptr || system->device() == nullptr) {
        return ErrInvalidParam;
    }
    const int result = system->device()->netInit(port != 0 ? port : kNetDefaultPort);
    const std::lock_guard guard(g_netLock);
    g_netStarted = result == Ok;
    return result;
}

int netEventSystemUpdate()
{
    const std::lock_guard guard(g_netLock);
    return g_netStarted ? Ok : ErrUninitialized;
}

int netEventSystemShutdown()
{
    const std::lock_guard guard(g_netLock);
    g_netStarted = false;
    return Ok;
}

int netEventSystemGetVersion(std::uint32_t* version) { return setOut(version, kNetVersion), Ok; }

} // namespace sndkit
