#include "client/Interim/Sound.h"

#include "client/Interim/CallLog.h"
#include "platform/audio/AudioSystem.h"

#include <cstdio>
#include <mutex>
#include <string>

namespace Client {

namespace {

::Sound::Vector3 toVector3(const Database::Vector4& v) { return {v.x, v.y, v.z}; }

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

void Sound::setSoundSystem(std::unique_ptr<audio::System> system) { m_service->setLowLevelSystem(std::move(system)); }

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
    if (handle != nullptr) {
        handle->reset();
    }
    if (!m_on || path == nullptr || *path == '\0') {
        return;
    }
    Interim::logCall(std::string("Sound::playEvent3d(") + path + ", " + vectorText(position) + ")");
    auto event = Core::makeRef<::Sound::EventBase>(++m_lastHandle, path);
    event->set3dAttributes(toVector3(position), {});
    event->start();
    if (handle != nullptr) {
        *handle = std::move(event);
    }
}

void Sound::stopEvent(::Sound::EventBase* event)
{
    if (!m_on || event == nullptr) {
        return;
    }
    const std::lock_guard lock(m_service->getLock());
    Interim::logCall("Sound::stopEvent(" + std::to_string(event->handle()) + ")");
    event->stop();
}

void Sound::setListener(const Database::Vector4& position, const Database::Vector4& forward,
                        const Database::Vector4& up)
{
    if (!m_on) {
        return;
    }
    Interim::logCall("Sound::setListener(" + vectorText(position) + ")");
    m_listener = {toVector3(position), {}, toVector3(forward), toVector3(up)};
}

void Sound::lockEvents()
{
    Interim::logCall("Sound::lockEvents");
    m_service->getLock().lock();
}

void Sound::unlockEvents()
{
    m_service->getLock().unlock();
    Interim::logCall("Sound::unlockEvents");
}

} // namespace Client
