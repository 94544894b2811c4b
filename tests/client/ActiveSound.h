#pragma once
// A client sound front end that plays from the start, without a file tree: its sound data turns
// sound on, its service runs on a null device whose thread the test steps, and its project
// (handed straight to the kit) holds the given events, 1 s long each, placeable and with the
// parameters "region" and "season". The events playing are read back from the kit.
#include "ClientDataDouble.h"
#include "client/Sound/Sound.h"
#include "client/Sound/SoundDataMgr.h"
#include "core/Core.h"
#include "core/RefPtr.h"
#include "platform/sound/SoundKit.h"
#include "sound/EventSystem/EventSystem.h"
#include "sound/EventSystem/EventSystem_Fmod.h"
#include "sound/ResourceMessage.h"
#include "sound/SoundSystem.h"
#include "support/NullSoundDevice.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <mutex>
#include <ostream>
#include <set>
#include <string>
#include <vector>

namespace ClientTest {

// An event of the kit that plays, and where.
struct Playing {
    std::string path;
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;
    bool operator==(const Playing&) const = default;
};

inline void PrintTo(const Playing& playing, std::ostream* out)
{
    *out << playing.path << " at (" << playing.x << ", " << playing.y << ", " << playing.z << ")";
}

// An event of a test project: its length and whether it loops.
struct EventDefinition {
    std::string path;
    std::uint32_t lengthMs = 1000;
    bool loop = false;
};

// A project of the events, each in the group of its folder, placeable and with the parameters
// "region" (0 to 10) and "season" (0 to 1).
inline std::string projectOf(const std::vector<EventDefinition>& events)
{
    std::string text = "<project name=\"test\">\n";
    std::set<std::string> groups;
    for (const EventDefinition& event : events) {
        const std::string group = event.path.substr(0, event.path.rfind('/'));
        if (groups.insert(group).second) {
            text += "  <group path=\"" + group + "\"/>\n";
        }
    }
    for (const EventDefinition& event : events) {
        text += "  <event path=\"" + event.path + "\" group=\"" + event.path.substr(0, event.path.rfind('/')) +
                "\" length=\"" + std::to_string(event.lengthMs) + "\" loop=\"" + (event.loop ? "1" : "0") +
                "\" spatial=\"1\"><parameter name=\"region\" min=\"0\" max=\"10\"/>"
                "<parameter name=\"season\" min=\"0\" max=\"1\"/></event>\n";
    }
    return text + "</project>\n";
}

inline std::vector<EventDefinition> definitionsOf(const std::vector<std::string>& paths)
{
    std::vector<EventDefinition> definitions;
    for (const std::string& path : paths) {
        definitions.push_back({path});
    }
    return definitions;
}

class ActiveSound {
public:
    static constexpr const char* kSoundOn = "[Init]\nActivateSound = true\n";

    ActiveSound(Client::Sound& sound, ClientDataDouble& client, const std::vector<std::string>& paths,
                const std::string& ini = kSoundOn)
        : ActiveSound(sound, client, definitionsOf(paths), ini)
    {
    }
    ActiveSound(Client::Sound& sound, ClientDataDouble& client, const std::vector<EventDefinition>& events,
                const std::string& ini)
        : m_sound(sound)
    {
        static Core::Core idle; // never started: the sound thread needs no memory router here
        if (client.core == nullptr) {
            client.core = &idle;
        }
        auto data = Core::makeRef<Client::SoundDataMgr>();
        data->read(ini, 0);
        sound.setSoundData(data);
        sound.setManualStep(true);
        sound.init(&client);
        Sound::SoundSystem* service = sound.getSoundService();
        if (service == nullptr || service->eventSystem() == nullptr) {
            ADD_FAILURE() << "the sound service did not start";
            return;
        }
        const std::string project = projectOf(events);
        {
            const std::lock_guard guard(service->soundLock());
            EXPECT_TRUE(service->eventSystem()->load(project.c_str(), static_cast<std::uint32_t>(project.size())));
        }
        // The front end hears that its project is with the kit.
        const auto loaded = Core::makeRef<Sound::ResourceMessage>(Sound::Message::kProjectLoaded, sound.projectResourceId());
        service->messageQueue().post(*loaded);
        sound.update(0.0f, false);
        EXPECT_TRUE(sound.isOn());
    }
    ~ActiveSound() { m_sound.shutdown(); }
    ActiveSound(const ActiveSound&) = delete;
    ActiveSound& operator=(const ActiveSound&) = delete;

    // The kit's instances that play, in the order they were made.
    std::vector<Playing> playing() const
    {
        std::vector<Playing> found;
        Sound::SoundSystem* service = m_sound.getSoundService();
        if (service == nullptr) {
            return found;
        }
        const std::lock_guard guard(service->soundLock());
        auto* events = static_cast<Sound::EventSystem_Fmod*>(service->eventSystem());
        for (sndkit::Event* event : events->kit()->instances()) {
            std::uint32_t state = 0;
            event->getState(&state);
            if ((state & sndkit::kStatePlaying) != 0) {
                sndkit::Vector position;
                event->get3DAttributes(&position, nullptr, nullptr);
                found.push_back({event->definition().path, position.x, position.y, position.z});
            }
        }
        return found;
    }
    // The kit's clock moves on and the sound thread runs one pass.
    void advanceKit(std::uint32_t milliseconds)
    {
        if (device.last != nullptr) {
            device.last->advance(milliseconds);
        }
        if (Sound::SoundSystem* service = m_sound.getSoundService()) {
            service->step();
        }
    }

    // The paths of the events that play.
    std::vector<std::string> playingPaths() const
    {
        std::vector<std::string> paths;
        for (const Playing& each : playing()) {
            paths.push_back(each.path);
        }
        return paths;
    }

    TestSupport::NullSoundDevice device;

private:
    Client::Sound& m_sound;
};

} // namespace ClientTest
