#include "client/Interim/Sound.h"

#include "client/Interim/CallLog.h"
#include "platform/audio/AudioSystem.h"

#include <cstdio>
#include <string>

namespace Client {

Sound::Sound() : m_service(Core::makeRef<::Sound::SoundSystem>()) {}
Sound::~Sound() = default;

void Sound::setSoundSystem(std::unique_ptr<audio::System> system) { m_service->setLowLevelSystem(std::move(system)); }

void Sound::setSoundContext(std::int32_t context, std::int32_t value)
{
    Interim::logCall("Sound::setSoundContext(" + std::to_string(context) + ", " + std::to_string(value) + ")");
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

void Sound::playEvent3d(const char* path, const Database::Vector4& position)
{
    char line[160];
    std::snprintf(line, sizeof line, "Sound::playEvent3d(%s, %g, %g, %g)", path, static_cast<double>(position.x),
                  static_cast<double>(position.y), static_cast<double>(position.z));
    Interim::logCall(line);
}

void Sound::lockEvents() { Interim::logCall("Sound::lockEvents"); }
void Sound::unlockEvents() { Interim::logCall("Sound::unlockEvents"); }

} // namespace Client
