/*
 * Keeps an on flag that gates the context, the events and the listener: while it is off those
 * calls return without a log line. Played 3-D events become logged event objects that the caller
 * may hold through a handle; without one the event is gone when the call returns. The service made
 * in the constructor supplies the lock that stopEvent takes and that lockEvents and unlockEvents
 * hand to callers.
 */
#include "client/Interim/Sound.h"

#include "client/Interim/CallLog.h"
#include "client/Interim/LoggedEvent.h"
#include "sound/EventSystem/Event.h"

#include <cstdio>
#include <mutex>
#include <string>

namespace Client {

namespace {

::Sound::Vector4 toVector(const Database::Vector4& v) { return {v.x, v.y, v.z, 0.0f}; }

// Each %g takes at most 12 characters for a float, such as -1.23457e+06, so three with their
// separators need 40 of the 96.
std::string vectorText(const Database::Vector4& v)
{
    char text[96];
    std::snprintf(text, sizeof text, "%g, %g, %g", static_cast<double>(v.x), static_cast<double>(v.y),
                  static_cast<double>(v.z));
    return text;
}

} // namespace

Sound::Sound() : m_service(Core::makeRef<::Sound::SoundSystem>()) {}
Sound::~Sound() = default;

bool Sound::startService(Core::Core* owner)
{
    return m_service->init(owner, ::Sound::SoundSystem::StartupValues{}, 2, false) == ::Sound::SoundSystem::kOk;
}

void Sound::setSoundContext(std::int32_t context, std::int32_t value)
{
    if (!m_on) {
        return;
    }
    Interim::logCall("Sound::setSoundContext(" + std::to_string(context) + ", " + std::to_string(value) + ")");
    m_context = context;
    m_contextValue = value;
}

bool Sound::init(ClientData*)
{
    Interim::logCall("Sound::init");
    m_on = true;
    return true;
}

void Sound::update(float) { Interim::logCall("Sound::update"); }
void Sound::stop()
{
    Interim::logCall("Sound::stop");
    m_on = false;
}

void Sound::playEvent(const char* path)
{
    if (m_on) {
        Interim::logCall(std::string("Sound::playEvent(") + path + ")");
    }
}

// Stands for the event lookup of the sound system: every path names an event.
void Sound::playEvent3d(const char* path, const Database::Vector4& position, Core::RefPtr<::Sound::EventBase>* handle)
{
    // Emptied before the checks, so a handle reused from an earlier event does not keep it when
    // nothing is played.
    if (handle != nullptr) {
        handle->reset();
    }
    if (!m_on || path == nullptr || *path == '\0') {
        return;
    }
    Interim::logCall(std::string("Sound::playEvent3d(") + path + ", " + vectorText(position) + ")");
    // Counts up before use, so the first event gets serial 1.
    auto event = Core::makeRef<Interim::LoggedEvent>(static_cast<int>(++m_lastHandle), path);
    event->set3DAttributes(toVector(position), {}, {});
    event->start();
    if (handle != nullptr) {
        *handle = event.get();
    }
}

void Sound::stopEvent(::Sound::EventBase* event)
{
    if (!m_on || event == nullptr) {
        return;
    }
    // The lock is recursive, so a caller already between lockEvents and unlockEvents can come
    // through here.
    const std::lock_guard lock(m_service->soundLock());
    Interim::logCall("Sound::stopEvent(" + std::to_string(event->serial()) + ")");
    // Stopping needs the derived type; an event of another type is logged but left as it is.
    if (auto* startable = dynamic_cast<::Sound::Event*>(event)) {
        startable->stop();
    }
}

void Sound::setListener(const Database::Vector4& position, const Database::Vector4& forward,
                        const Database::Vector4& up)
{
    if (!m_on) {
        return;
    }
    Interim::logCall("Sound::setListener(" + vectorText(position) + ")");
    m_listener = {toVector(position), {}, toVector(forward), toVector(up)};
}

void Sound::lockEvents()
{
    Interim::logCall("Sound::lockEvents");
    m_service->soundLock().lock();
}

void Sound::unlockEvents()
{
    m_service->soundLock().unlock();
    Interim::logCall("Sound::unlockEvents");
}

} // namespace Client
