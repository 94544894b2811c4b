/*
 * Adapts one kit event instance, and the parameters it hands out, to the sound layer's interfaces.
 * Apart from getProperty, the methods here make their kit calls with the shared sound mutex held
 * and only after testing the kit pointer, so a wrapper without an instance ignores setters and
 * answers getters with a fixed default. Neither class owns the mutex: the event receives a pointer
 * to it and passes that on to each parameter it wraps, so calls on both are serialised together.
 * Failures mostly surface as defaults, empty references or empty optionals rather than error
 * codes.
 */
#include "sound/EventSystem/Event_Fmod.h"

#include "platform/sound/SoundKit.h"
#include "sound/EventSystem/Wrap.h"
#include "sound/EventSystem/System_Fmod.h"
#include "sound/EventSystem/Wrappers_Fmod.h"

#include <cstdio>

namespace Sound {

namespace {

// The w component is not carried over: (1, 2, 3, 1) sent through toKit and back through fromKit
// returns as (1, 2, 3, 0).
sndkit::Vector toKit(const Vector4& v) { return {v.x, v.y, v.z}; }
Vector4 fromKit(const sndkit::Vector& v) { return {v.x, v.y, v.z, 0.0f}; }

} // namespace

// kit may be null, since the methods test it, but lock may not, because lock() dereferences it.
// path is kept as a pointer, so the string must outlive the event.
Event_Fmod::Event_Fmod(sndkit::Event* kit, const char* path, int serial, std::recursive_mutex* lock)
    : m_kit(kit), m_path(path), m_serial(serial), m_lock(lock)
{
}

// m_kit is set only in the constructor, so it can be tested before locking. The release is a kit
// call and runs under the mutex like the others.
Event_Fmod::~Event_Fmod()
{
    if (m_kit != nullptr) {
        const std::lock_guard guard(lock());
        m_kit->release(false, true);
    }
}

void Event_Fmod::setVolume(float volume)
{
    const std::lock_guard guard(lock());
    if (m_kit != nullptr) {
        m_kit->setVolume(volume);
    }
}

// Returns -1.0 without an instance, which a caller can tell apart from silence at 0.0.
float Event_Fmod::getVolume()
{
    const std::lock_guard guard(lock());
    float volume = -1.0f;
    if (m_kit != nullptr) {
        m_kit->getVolume(&volume);
    }
    return volume;
}

void Event_Fmod::setPitch(float pitch)
{
    const std::lock_guard guard(lock());
    if (m_kit != nullptr) {
        m_kit->setPitch(pitch);
    }
}

// The default without an instance is 0.0 here, not the -1.0 that getVolume uses.
float Event_Fmod::getPitch()
{
    const std::lock_guard guard(lock());
    float pitch = 0.0f;
    if (m_kit != nullptr) {
        m_kit->getPitch(&pitch);
    }
    return pitch;
}

void Event_Fmod::setPaused(bool paused)
{
    const std::lock_guard guard(lock());
    if (m_kit != nullptr) {
        m_kit->setPaused(paused);
    }
}

bool Event_Fmod::getPaused()
{
    const std::lock_guard guard(lock());
    bool paused = false;
    if (m_kit != nullptr) {
        m_kit->getPaused(&paused);
    }
    return paused;
}

void Event_Fmod::setMute(bool mute)
{
    const std::lock_guard guard(lock());
    if (m_kit != nullptr) {
        m_kit->setMute(mute);
    }
}

bool Event_Fmod::getMute()
{
    const std::lock_guard guard(lock());
    bool mute = false;
    if (m_kit != nullptr) {
        m_kit->getMute(&mute);
    }
    return mute;
}

// The outputs are cleared before any early return, so the caller never gets stale vectors back.
// The kit writes into locals that are copied out only on success; a failed call therefore yields
// three zero vectors, not partly filled ones.
void Event_Fmod::get3DAttributes(Vector4& position, Vector4& velocity, Vector4& orientation)
{
    position = velocity = orientation = Vector4{};
    const std::lock_guard guard(lock());
    if (m_kit == nullptr) {
        return;
    }
    sndkit::Vector p;
    sndkit::Vector v;
    sndkit::Vector o;
    if (m_kit->get3DAttributes(&p, &v, &o) == sndkit::Ok) {
        position = fromKit(p);
        velocity = fromKit(v);
        orientation = fromKit(o);
    }
}

// The kit writes straight into the caller's references, so the zeros remain only without an
// instance or when the call writes nothing.
void Event_Fmod::get3DOcclusion(float& direct, float& reverb)
{
    direct = reverb = 0.0f;
    const std::lock_guard guard(lock());
    if (m_kit != nullptr) {
        m_kit->get3DOcclusion(&direct, &reverb);
    }
}

void Event_Fmod::setPropertyByIndex(int index, float value)
{
    const std::lock_guard guard(lock());
    if (m_kit != nullptr) {
        // The kit takes the value through a pointer, hence the address of the local parameter.
        m_kit->setPropertyByIndex(index, &value, false);
    }
}

void Event_Fmod::setProperty(const char* name, float value)
{
    const std::lock_guard guard(lock());
    if (m_kit != nullptr) {
        m_kit->setProperty(name, &value, false);
    }
}

// An empty optional means no instance or a failed kit call, which keeps a property that really
// holds 0.0 distinct from one that could not be read.
std::optional<float> Event_Fmod::getPropertyByIndex(int index)
{
    const std::lock_guard guard(lock());
    float value = 0.0f;
    if (m_kit == nullptr || m_kit->getPropertyByIndex(index, &value, false) != sndkit::Ok) {
        return std::nullopt;
    }
    return value;
}

// Without the lock, as the kit's property reads have always been made.
std::optional<float> Event_Fmod::getProperty(const char* name)
{
    float value = 0.0f;
    if (m_kit == nullptr) {
        return std::nullopt;
    }
    // The code is kept so that its text can be printed; getPropertyByIndex reports the same
    // failure only through the empty optional.
    const int result = m_kit->getProperty(name, &value, false);
    if (result != sndkit::Ok) {
        std::printf("FMOD ERROR! %s\n", sndkit::errorString(result));
        return std::nullopt;
    }
    return value;
}

// A null category still goes through wrap, whereas the parameter getters below return early on
// null.
Core::RefPtr<EventCategory> Event_Fmod::getCategory()
{
    const std::lock_guard guard(lock());
    sndkit::EventCategory* category = nullptr;
    if (m_kit != nullptr) {
        m_kit->getCategory(&category);
    }
    return wrap<EventCategory_Fmod>(category);
}

Core::RefPtr<ChannelGroup> Event_Fmod::getChannelGroup()
{
    const std::lock_guard guard(lock());
    sndkit::ChannelGroup* group = nullptr;
    if (m_kit != nullptr) {
        m_kit->getChannelGroup(&group);
    }
    // The event owns its group.
    return wrap<ChannelGroup_Fmod>(group, false);
}

int Event_Fmod::getNumParameters()
{
    const std::lock_guard guard(lock());
    int count = 0;
    if (m_kit != nullptr) {
        m_kit->getNumParameters(&count);
    }
    return count;
}

int Event_Fmod::getNumProperties()
{
    const std::lock_guard guard(lock());
    int count = 0;
    if (m_kit != nullptr) {
        m_kit->getNumProperties(&count);
    }
    return count;
}

// The wrapper receives the event's own mutex pointer, so calls on the parameter and on the event
// exclude each other. A missing instance, an index the kit rejects or a null result gives an empty
// reference.
Core::RefPtr<EventParameter> Event_Fmod::getParameterByIndex(int index)
{
    const std::lock_guard guard(lock());
    sndkit::EventParameter* parameter = nullptr;
    if (m_kit == nullptr || m_kit->getParameterByIndex(index, &parameter) != sndkit::Ok || parameter == nullptr) {
        return {};
    }
    return wrap<EventParameter_Fmod>(parameter, m_lock);
}

Core::RefPtr<EventParameter> Event_Fmod::getParameter(const char* name)
{
    const std::lock_guard guard(lock());
    sndkit::EventParameter* parameter = nullptr;
    if (m_kit == nullptr || m_kit->getParameter(name, &parameter) != sndkit::Ok || parameter == nullptr) {
        return {};
    }
    return wrap<EventParameter_Fmod>(parameter, m_lock);
}

void Event_Fmod::set3DAttributes(const Vector4& position, const Vector4& velocity, const Vector4& orientation)
{
    const std::lock_guard guard(lock());
    if (m_kit != nullptr) {
        // Named locals are needed because the kit takes addresses and toKit returns temporaries.
        const sndkit::Vector p = toKit(position);
        const sndkit::Vector v = toKit(velocity);
        const sndkit::Vector o = toKit(orientation);
        m_kit->set3DAttributes(&p, &v, &o);
    }
}

void Event_Fmod::set3DOcclusion(float direct, float reverb)
{
    const std::lock_guard guard(lock());
    if (m_kit != nullptr) {
        m_kit->set3DOcclusion(direct, reverb);
    }
}

// Without an instance info.used keeps whatever the caller put there; no default is written.
void Event_Fmod::getMemoryInfo(MemoryInfo& info)
{
    const std::lock_guard guard(lock());
    if (m_kit != nullptr) {
        m_kit->getMemoryInfo(&info.used);
    }
}

// Gives -1 without an instance. info starts zeroed, so a getInfo call that fills nothing in yields
// 0 instead.
int Event_Fmod::length()
{
    const std::lock_guard guard(lock());
    if (m_kit == nullptr) {
        return -1;
    }
    sndkit::EventInfo info{};
    m_kit->getInfo(nullptr, nullptr, &info);
    return info.lengthMs;
}

// Either flag is enough: an event whose channels are still active counts as playing even when the
// playing flag is clear.
bool Event_Fmod::isPlaying()
{
    const std::lock_guard guard(lock());
    if (m_kit == nullptr) {
        return false;
    }
    std::uint32_t state = 0;
    m_kit->getState(&state);
    return (state & (sndkit::kStatePlaying | sndkit::kStateChannelsActive)) != 0;
}

// The isPlaying test with the ready flag added. A state of kStateReady alone is usable but not
// playing, and a state that isPlaying accepts is accepted here too.
bool Event_Fmod::isUsable()
{
    const std::lock_guard guard(lock());
    if (m_kit == nullptr) {
        return false;
    }
    std::uint32_t state = 0;
    m_kit->getState(&state);
    return (state & (sndkit::kStateReady | sndkit::kStatePlaying | sndkit::kStateChannelsActive)) != 0;
}

void Event_Fmod::start()
{
    const std::lock_guard guard(lock());
    if (m_kit != nullptr) {
        m_kit->start();
    }
}

void Event_Fmod::stop()
{
    const std::lock_guard guard(lock());
    if (m_kit != nullptr) {
        m_kit->stop(false);
    }
}

void EventParameter_Fmod::setValue(float value)
{
    const std::lock_guard guard(*m_lock);
    if (m_kit != nullptr) {
        m_kit->setValue(value);
    }
}

// A missing kit parameter reads as 0.0, the same as a parameter that really holds 0.0.
float EventParameter_Fmod::getValue()
{
    const std::lock_guard guard(*m_lock);
    float value = 0.0f;
    if (m_kit != nullptr) {
        m_kit->getValue(&value);
    }
    return value;
}

// Without a kit parameter the range collapses to 0.0 to 0.0, so check for a zero width before
// dividing by it.
void EventParameter_Fmod::getRange(float& minimum, float& maximum)
{
    const std::lock_guard guard(*m_lock);
    minimum = maximum = 0.0f;
    if (m_kit != nullptr) {
        m_kit->getRange(&minimum, &maximum);
    }
}

void EventParameter_Fmod::getMemoryInfo(MemoryInfo& info)
{
    const std::lock_guard guard(*m_lock);
    if (m_kit != nullptr) {
        m_kit->getMemoryInfo(&info.used);
    }
}

} // namespace Sound
