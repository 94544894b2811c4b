/*
 * Adapts the kit's low-level system, channel groups, channels and sounds to the layer's
 * interfaces. Most methods test the kit pointer and forward the call, with getters preparing a
 * default first; the methods here take no lock themselves. The main path runs from createSound to
 * playSound, which ties the message queue and channelCallback to the new kit channel, and from
 * there the callback turns channel events into messages on that queue. Ownership is decided when
 * an object is wrapped: systems and groups carry a flag that tells the destructor whether to
 * release, while sounds are released whenever they have a kit object.
 */
#include "sound/EventSystem/System_Fmod.h"

#include "core/Messaging/MessageQueue.h"
#include "platform/sound/SoundKit.h"
#include "sound/EventSystem/Wrap.h"
#include "sound/EventSystem/EventSystem_Fmod.h"
#include "sound/Message.h"

#include <cstdio>

namespace Sound {

namespace {

// Only x, y and z cross over, and fromKit fills w with 0, so (4, 5, 6, 1) comes back from a set
// and get as (4, 5, 6, 0).
sndkit::Vector toKit(const Vector4& v) { return {v.x, v.y, v.z}; }
Vector4 fromKit(const sndkit::Vector& v) { return {v.x, v.y, v.z, 0.0f}; }

} // namespace

// owned states whether this wrapper ends the kit system's life; pass false when something else
// will close and release it.
System_Fmod::System_Fmod(sndkit::System* kit, bool owned) : m_kit(kit), m_owned(owned) {}

System_Fmod::~System_Fmod()
{
    // An owned system is closed before it is released, as the release ends the use of the pointer.
    // A borrowed one is left running.
    if (m_owned && m_kit != nullptr) {
        m_kit->close();
        m_kit->release();
    }
}

// Starts a sound and connects its channel to the message queue. The result is empty without a kit
// system, for a sound that is not a Sound_Fmod or has no kit sound, and when the kit gives no
// channel.
Core::RefPtr<Channel> System_Fmod::playSound(Sound* sound)
{
    // The cast gives null both for a null argument and for another implementation of Sound, so one
    // test below covers both.
    auto* wrapped = dynamic_cast<Sound_Fmod*>(sound);
    if (m_kit == nullptr || wrapped == nullptr || wrapped->kit() == nullptr) {
        return {};
    }
    sndkit::Channel* channel = nullptr;
    if (m_kit->playSound(wrapped->kit(), true, &channel) != sndkit::Ok || channel == nullptr) {
        return {};
    }
    // The user data goes in before the callback is installed, because channelCallback finds its
    // queue there and posts nothing without one. The pointer is read at this moment: a channel
    // keeps the queue that was current when it was started, even if another is set later.
    channel->setUserData(m_queue);
    channel->setCallback(&System_Fmod::channelCallback);
    return wrap<Channel_Fmod>(channel);
}

// nameOrData is read as sound data or as a name depending on size, so a caller with data in memory
// must pass its real length. A null pointer is refused before the kit is asked.
Core::RefPtr<Sound> System_Fmod::createSound(const char* nameOrData, std::uint32_t size, bool stream)
{
    if (m_kit == nullptr || nameOrData == nullptr) {
        return {};
    }
    // A size takes priority over streaming: size 4096 with stream true opens from memory and the
    // stream request is ignored. Size 0 with stream false leaves the mode at 0.
    std::uint32_t mode = 0;
    if (size != 0) {
        mode = sndkit::kModeOpenMemory;
    } else if (stream) {
        mode = sndkit::kModeCreateStream;
    }
    sndkit::Sound* sound = nullptr;
    if (m_kit->createSound(nameOrData, mode, size, &sound) != sndkit::Ok || sound == nullptr) {
        return {};
    }
    return wrap<Sound_Fmod>(sound);
}

Core::RefPtr<ChannelGroup> System_Fmod::createChannelGroup(const char* name)
{
    sndkit::ChannelGroup* group = nullptr;
    if (m_kit == nullptr || m_kit->createChannelGroup(name, &group) != sndkit::Ok) {
        return {};
    }
    // The caller asked for a new group, so the wrapper owns it and its destructor releases it.
    return wrap<ChannelGroup_Fmod>(group, true);
}

Core::RefPtr<ChannelGroup> System_Fmod::masterChannelGroup()
{
    sndkit::ChannelGroup* group = nullptr;
    if (m_kit == nullptr || m_kit->getMasterChannelGroup(&group) != sndkit::Ok) {
        return {};
    }
    // The master group is only looked up, not created, so dropping this wrapper must not release
    // it.
    return wrap<ChannelGroup_Fmod>(group, false);
}

void System_Fmod::setSpeakerMode(int mode)
{
    if (m_kit != nullptr) {
        m_kit->setSpeakerMode(mode);
    }
}
void System_Fmod::setSoftwareChannels(int count)
{
    if (m_kit != nullptr) {
        m_kit->setSoftwareChannels(count);
    }
}
void System_Fmod::setHardwareChannels(int min2d, int max2d, int min3d, int max3d)
{
    if (m_kit != nullptr) {
        m_kit->setHardwareChannels(min2d, max2d, min3d, max3d);
    }
}
void System_Fmod::setStreamBufferSize(std::uint32_t size, int unit)
{
    if (m_kit != nullptr) {
        m_kit->setStreamBufferSize(size, unit);
    }
}
// Unlike the other forwarding calls here, init hands the kit's result code to the caller, with
// ErrUninitialized standing in when there is no kit system.
int System_Fmod::init(int maxChannels, bool profiling)
{
    if (m_kit == nullptr) {
        return sndkit::ErrUninitialized;
    }
    // Profiling adds its flag to the normal ones rather than replacing them.
    return m_kit->init(maxChannels, profiling ? sndkit::kInitNormal | sndkit::kInitEnableProfile : sndkit::kInitNormal,
                       nullptr);
}
void System_Fmod::close()
{
    if (m_kit != nullptr) {
        m_kit->close();
    }
}
void System_Fmod::update()
{
    if (m_kit != nullptr) {
        m_kit->update();
    }
}
// The fallback of 1 is part of the System interface, so change it there as well if it changes
// here.
int System_Fmod::getOutput()
{
    int output = 1;
    if (m_kit != nullptr) {
        m_kit->getOutput(&output);
    }
    return output;
}
void System_Fmod::setOutput(int output)
{
    if (m_kit != nullptr) {
        m_kit->setOutput(output);
    }
}
// The three outputs are zeroed first, so they are defined even when there is no system to ask.
void System_Fmod::get3DSettings(float& doppler, float& distanceFactor, float& rolloff)
{
    doppler = distanceFactor = rolloff = 0.0f;
    if (m_kit != nullptr) {
        m_kit->get3DSettings(&doppler, &distanceFactor, &rolloff);
    }
}
void System_Fmod::get3DSpeakerPosition(int speaker, float& x, float& y, bool& active)
{
    x = y = 0.0f;
    active = false;
    if (m_kit != nullptr) {
        m_kit->get3DSpeakerPosition(speaker, &x, &y, &active);
    }
}
// 0 without a kit system, so a loop over the listeners simply does not run.
int System_Fmod::get3DNumListeners()
{
    int count = 0;
    if (m_kit != nullptr) {
        m_kit->get3DNumListeners(&count);
    }
    return count;
}
// The kit fills locals, and these are converted only when the call succeeds. An index it rejects
// therefore gives four zero vectors, which means forward and up are not usable directions in that
// case.
void System_Fmod::get3DListenerAttributes(int listener, Vector4& position, Vector4& velocity, Vector4& forward,
                                          Vector4& up)
{
    position = velocity = forward = up = Vector4{};
    sndkit::Vector p, v, f, u;
    if (m_kit != nullptr && m_kit->get3DListenerAttributes(listener, &p, &v, &f, &u) == sndkit::Ok) {
        position = fromKit(p);
        velocity = fromKit(v);
        forward = fromKit(f);
        up = fromKit(u);
    }
}
void System_Fmod::set3DSettings(float doppler, float distanceFactor, float rolloff)
{
    if (m_kit != nullptr) {
        m_kit->set3DSettings(doppler, distanceFactor, rolloff);
    }
}
void System_Fmod::set3DSpeakerPosition(int speaker, float x, float y, bool active)
{
    if (m_kit != nullptr) {
        m_kit->set3DSpeakerPosition(speaker, x, y, active);
    }
}
void System_Fmod::set3DNumListeners(int count)
{
    if (m_kit != nullptr) {
        m_kit->set3DNumListeners(count);
    }
}
void System_Fmod::set3DListenerAttributes(int listener, const Vector4& position, const Vector4& velocity,
                                          const Vector4& forward, const Vector4& up)
{
    if (m_kit != nullptr) {
        // The kit takes addresses, so the converted vectors need names that last until the call is
        // done.
        const sndkit::Vector p = toKit(position), v = toKit(velocity), f = toKit(forward), u = toKit(up);
        m_kit->set3DListenerAttributes(listener, &p, &v, &f, &u);
    }
}
int System_Fmod::getVersion()
{
    std::uint32_t version = 0;
    if (m_kit != nullptr) {
        m_kit->getVersion(&version);
    }
    // The kit reports an unsigned version but the interface returns int; without a kit system the
    // result is 0.
    return static_cast<int>(version);
}
void System_Fmod::setAdvancedSettings(const AdvancedSettings& settings)
{
    if (m_kit != nullptr) {
        // The values are matched by position, not by name, so their order must stay that of the
        // kit's structure: MPEG, ADPCM, PCM.
        m_kit->setAdvancedSettings({settings.maxMpegCodecs, settings.maxAdpcmCodecs, settings.maxPcmCodecs});
    }
}
AdvancedSettings System_Fmod::getAdvancedSettings()
{
    sndkit::AdvancedSettings kit;
    if (m_kit == nullptr) {
        // Gives the defaults from the interface's structure, which are all 0.
        return {};
    }
    m_kit->getAdvancedSettings(&kit);
    return {kit.maxMpegCodecs, kit.maxAdpcmCodecs, kit.maxPcmCodecs};
}
// Two things can be missing, the kit system and its device, and either one gives null. The device
// is tested before it is used to reach the voice system.
audio::System* System_Fmod::voiceSystem()
{
    return m_kit != nullptr && m_kit->device() != nullptr ? m_kit->device()->voiceSystem() : nullptr;
}

// Runs for a kit channel rather than for a System_Fmod, so what it needs comes from the channel's
// user data, where playSound stored the queue. Returns 0 once the event has been handled,
// including for a type it only prints, and 2 when there is no channel or no queue.
int System_Fmod::channelCallback(sndkit::Channel* channel, int type, void*, void*)
{
    void* userData = nullptr;
    if (channel != nullptr) {
        channel->getUserData(&userData);
    }
    auto* queue = static_cast<Core::MessageQueue*>(userData);
    if (channel == nullptr || queue == nullptr) {
        return 2;
    }
    // The kit's types 0 to 3 map onto consecutive message ids: type 0 posts kChannelFirst and type
    // 3 posts kChannelFirst + 3. The four ids must therefore stay adjacent and in the kit's order.
    if (type >= 0 && type <= 3) {
        const auto message = Core::makeRef<Message>(Message::kChannelFirst + static_cast<std::uint32_t>(type));
        queue->post(*message);
    } else {
        std::printf("Unhandled FMOD event callback type: %d\n", type);
    }
    return 0;
}

// ---- Channel groups, channels and sounds -----------------------------------------------------

ChannelGroup_Fmod::~ChannelGroup_Fmod()
{
    // Only groups made by createChannelGroup are wrapped as owned in this file. The master group,
    // child groups and a channel's group are borrowed, and releasing them here would take them
    // away from their other users.
    if (m_owned && m_kit != nullptr) {
        m_kit->release();
    }
}
void ChannelGroup_Fmod::setVolume(float volume)
{
    if (m_kit != nullptr) {
        m_kit->setVolume(volume);
    }
}
// -1.0 marks a missing kit group, as opposed to 0.0 for a silent one.
float ChannelGroup_Fmod::getVolume()
{
    float volume = -1.0f;
    if (m_kit != nullptr) {
        m_kit->getVolume(&volume);
    }
    return volume;
}
void ChannelGroup_Fmod::setPaused(bool paused)
{
    if (m_kit != nullptr) {
        m_kit->setPaused(paused);
    }
}
bool ChannelGroup_Fmod::getPaused()
{
    bool paused = false;
    if (m_kit != nullptr) {
        m_kit->getPaused(&paused);
    }
    return paused;
}
void ChannelGroup_Fmod::setMute(bool mute)
{
    if (m_kit != nullptr) {
        m_kit->setMute(mute);
    }
}
bool ChannelGroup_Fmod::getMute()
{
    bool mute = false;
    if (m_kit != nullptr) {
        m_kit->getMute(&mute);
    }
    return mute;
}
int ChannelGroup_Fmod::getNumGroups()
{
    int count = 0;
    if (m_kit != nullptr) {
        m_kit->getNumGroups(&count);
    }
    return count;
}
int ChannelGroup_Fmod::getNumChannels()
{
    int count = 0;
    if (m_kit != nullptr) {
        m_kit->getNumChannels(&count);
    }
    return count;
}
// The buffer is terminated before the kit is asked, so the caller gets an empty string when there
// is no kit group. A null buffer or a length of 0 or less is left untouched, as there is no room
// even for the terminator.
void ChannelGroup_Fmod::getName(char* buffer, int length)
{
    if (buffer != nullptr && length > 0) {
        buffer[0] = '\0';
        if (m_kit != nullptr) {
            m_kit->getName(buffer, length);
        }
    }
}
// The child is wrapped as not owned: walking the tree of groups must not release them as the
// temporary wrappers go away.
Core::RefPtr<ChannelGroup> ChannelGroup_Fmod::getGroup(int index)
{
    sndkit::ChannelGroup* group = nullptr;
    if (m_kit == nullptr || m_kit->getGroup(index, &group) != sndkit::Ok) {
        return {};
    }
    return wrap<ChannelGroup_Fmod>(group, false);
}
void ChannelGroup_Fmod::stop()
{
    if (m_kit != nullptr) {
        m_kit->stop();
    }
}
// Does nothing when the argument is null, of another implementation or without a kit group.
// Neither wrapper's ownership flag changes, so an owned child is still released by its own
// wrapper.
void ChannelGroup_Fmod::addGroup(ChannelGroup* group)
{
    auto* wrapped = dynamic_cast<ChannelGroup_Fmod*>(group);
    if (m_kit != nullptr && wrapped != nullptr && wrapped->kit() != nullptr) {
        m_kit->addGroup(wrapped->kit());
    }
}

// Defines a setter that forwards to the kit method of the same name, so this macro fits only where
// both sides use one spelling and a single argument.
#define MERCHANT_CHANNEL_SET(name, type)                                                                                \
    void Channel_Fmod::name(type value)                                                                                 \
    {                                                                                                                   \
        if (m_kit != nullptr) {                                                                                         \
            m_kit->name(value);                                                                                         \
        }                                                                                                               \
    }
// The matching getter. The fallback is stored before the call and returned unchanged when there is
// no kit channel: getVolume then gives -1.0, getPriority 0 and isPlaying false.
#define MERCHANT_CHANNEL_GET(name, type, fallback)                                                                      \
    type Channel_Fmod::name()                                                                                           \
    {                                                                                                                   \
        type value = fallback;                                                                                          \
        if (m_kit != nullptr) {                                                                                         \
            m_kit->name(&value);                                                                                        \
        }                                                                                                               \
        return value;                                                                                                   \
    }
// Each line expands to one complete method definition. isPlaying has a getter only, since its
// state follows from playback.
MERCHANT_CHANNEL_SET(setVolume, float)
MERCHANT_CHANNEL_GET(getVolume, float, -1.0f)
MERCHANT_CHANNEL_SET(setMute, bool)
MERCHANT_CHANNEL_GET(getMute, bool, false)
MERCHANT_CHANNEL_SET(setPaused, bool)
MERCHANT_CHANNEL_GET(getPaused, bool, false)
MERCHANT_CHANNEL_SET(setPriority, int)
MERCHANT_CHANNEL_GET(getPriority, int, 0)
MERCHANT_CHANNEL_SET(setLoopCount, int)
MERCHANT_CHANNEL_GET(getLoopCount, int, 0)
MERCHANT_CHANNEL_GET(isPlaying, bool, false)
MERCHANT_CHANNEL_SET(set3DDopplerLevel, float)
MERCHANT_CHANNEL_GET(get3DDopplerLevel, float, 0.0f)
MERCHANT_CHANNEL_SET(set3DPanLevel, float)
MERCHANT_CHANNEL_GET(get3DPanLevel, float, 0.0f)
MERCHANT_CHANNEL_SET(set3DSpread, float)
MERCHANT_CHANNEL_GET(get3DSpread, float, 0.0f)
#undef MERCHANT_CHANNEL_SET
#undef MERCHANT_CHANNEL_GET

void Channel_Fmod::setChannelGroup(ChannelGroup* group)
{
    // Unlike addGroup, the call goes ahead for a null or foreign group and passes null to the kit.
    auto* wrapped = dynamic_cast<ChannelGroup_Fmod*>(group);
    if (m_kit != nullptr) {
        m_kit->setChannelGroup(wrapped != nullptr ? wrapped->kit() : nullptr);
    }
}
// A channel without a group gives an empty reference, the same as a failed call. The wrapper does
// not own the group, so dropping it leaves the group in place.
Core::RefPtr<ChannelGroup> Channel_Fmod::getChannelGroup()
{
    sndkit::ChannelGroup* group = nullptr;
    if (m_kit == nullptr || m_kit->getChannelGroup(&group) != sndkit::Ok || group == nullptr) {
        return {};
    }
    return wrap<ChannelGroup_Fmod>(group, false);
}
void Channel_Fmod::set3DConeOrientation(const Vector4& orientation)
{
    if (m_kit != nullptr) {
        m_kit->set3DConeOrientation(toKit(orientation));
    }
}
// A failed read gives a default Vector4 instead of whatever the kit left in v.
Vector4 Channel_Fmod::get3DConeOrientation()
{
    sndkit::Vector v;
    if (m_kit == nullptr || m_kit->get3DConeOrientation(&v) != sndkit::Ok) {
        return {};
    }
    return fromKit(v);
}
void Channel_Fmod::set3DAttributes(const Vector4& position, const Vector4& velocity)
{
    if (m_kit != nullptr) {
        const sndkit::Vector p = toKit(position), v = toKit(velocity);
        m_kit->set3DAttributes(&p, &v);
    }
}
// Both outputs are cleared first and replaced together only on success, so position and velocity
// always come from the same call.
void Channel_Fmod::get3DAttributes(Vector4& position, Vector4& velocity)
{
    position = velocity = Vector4{};
    sndkit::Vector p, v;
    if (m_kit != nullptr && m_kit->get3DAttributes(&p, &v) == sndkit::Ok) {
        position = fromKit(p);
        velocity = fromKit(v);
    }
}
void Channel_Fmod::set3DConeSettings(float insideAngle, float outsideAngle, float outsideVolume)
{
    if (m_kit != nullptr) {
        m_kit->set3DConeSettings(insideAngle, outsideAngle, outsideVolume);
    }
}
// All three outputs are 0.0 without a kit channel.
void Channel_Fmod::get3DConeSettings(float& insideAngle, float& outsideAngle, float& outsideVolume)
{
    insideAngle = outsideAngle = outsideVolume = 0.0f;
    if (m_kit != nullptr) {
        m_kit->get3DConeSettings(&insideAngle, &outsideAngle, &outsideVolume);
    }
}
void Channel_Fmod::set3DCustomRolloff(const Vector4* points, int count)
{
    // A count of 0 goes on to the kit even with null points. A negative count, or a positive one
    // without points, stops here before the loop could read from a null pointer.
    if (m_kit == nullptr || count < 0 || (count > 0 && points == nullptr)) {
        return;
    }
    std::vector<sndkit::Vector> kit;
    for (int i = 0; i < count; ++i) {
        kit.push_back(toKit(points[i]));
    }
    m_kit->set3DCustomRolloff(kit.data(), count);
}
void Channel_Fmod::set3DMinMaxDistance(float minimum, float maximum)
{
    if (m_kit != nullptr) {
        m_kit->set3DMinMaxDistance(minimum, maximum);
    }
}
void Channel_Fmod::get3DMinMaxDistance(float& minimum, float& maximum)
{
    minimum = maximum = 0.0f;
    if (m_kit != nullptr) {
        m_kit->get3DMinMaxDistance(&minimum, &maximum);
    }
}
void Channel_Fmod::set3DOcclusion(float direct, float reverb)
{
    if (m_kit != nullptr) {
        m_kit->set3DOcclusion(direct, reverb);
    }
}
// Both outputs start at 0.0 and are overwritten in place by the kit.
void Channel_Fmod::get3DOcclusion(float& direct, float& reverb)
{
    direct = reverb = 0.0f;
    if (m_kit != nullptr) {
        m_kit->get3DOcclusion(&direct, &reverb);
    }
}
void Channel_Fmod::stop()
{
    if (m_kit != nullptr) {
        m_kit->stop();
    }
}

// There is no ownership flag as there is for groups: a wrapped sound belongs to its wrapper, so
// one kit sound must not be given to two of them. Keep the wrapper referenced for as long as its
// kit sound is needed.
Sound_Fmod::~Sound_Fmod()
{
    if (m_kit != nullptr) {
        m_kit->release();
    }
}
void Sound_Fmod::setDefaults(float frequency, float volume, float pan, int priority)
{
    if (m_kit != nullptr) {
        m_kit->setDefaults(frequency, volume, pan, priority);
    }
}
// priority is an int and is cleared apart from the three floats. Zeros are returned when there is
// no kit sound.
void Sound_Fmod::getDefaults(float& frequency, float& volume, float& pan, int& priority)
{
    frequency = volume = pan = 0.0f;
    priority = 0;
    if (m_kit != nullptr) {
        m_kit->getDefaults(&frequency, &volume, &pan, &priority);
    }
}
std::uint32_t Sound_Fmod::getLength()
{
    std::uint32_t length = 0;
    if (m_kit != nullptr) {
        m_kit->getLength(&length, 1);
    }
    return length;
}
void Sound_Fmod::setLoopCount(int count)
{
    if (m_kit != nullptr) {
        m_kit->setLoopCount(count);
    }
}
// 0 is returned without a kit sound and may also be a real loop count, so it does not show that
// the sound is missing.
int Sound_Fmod::getLoopCount()
{
    int count = 0;
    if (m_kit != nullptr) {
        m_kit->getLoopCount(&count);
    }
    return count;
}
// Both points reach the kit as given, with neither range nor order checked on the way.
void Sound_Fmod::setLoopPoints(std::uint32_t start, std::uint32_t end)
{
    if (m_kit != nullptr) {
        m_kit->setLoopPoints(start, end);
    }
}
void Sound_Fmod::set3DMinMaxDistance(float minimum, float maximum)
{
    if (m_kit != nullptr) {
        m_kit->set3DMinMaxDistance(minimum, maximum);
    }
}
// Without a kit sound both distances are 0.0.
void Sound_Fmod::get3DMinMaxDistance(float& minimum, float& maximum)
{
    minimum = maximum = 0.0f;
    if (m_kit != nullptr) {
        m_kit->get3DMinMaxDistance(&minimum, &maximum);
    }
}

} // namespace Sound
