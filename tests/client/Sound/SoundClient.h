#pragma once
// A client for the music and atmosphere: its state manager's observation gives the current town
// (region and season), its random generator the seasons' random part; its sound plays through
// an active front end whose kit clock and client time the test moves on together.
#include "../ActiveSound.h"
#include "../ClientDataDouble.h"
#include "client/Ui/Observation.h"
#include "client/Sound/Atmo.h"
#include "client/Sound/Music.h"
#include "client/Sound/Sound.h"
#include "client/Sound/SoundState.h"
#include "client/State/StateMgr.h"
#include "core/MT19937.h"
#include "core/StringDatabase.h"
#include "database/Towns/Town.h"
#include "sound/EventSystem/Event.h"
#include "sound/EventSystem/EventParameter.h"
#include "support/Singletons.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace ClientTest {

class SoundClient final : public ClientDataDouble {
public:
    ~SoundClient() override { states.observation().clear(); }

    Client::StateMgr* getStateMgr() override { return &states; }
    Core::MT19937* getRandom() override { return &random; }
    Client::Sound* getSound() override { return &sound; }

    Client::StateMgr states;
    Core::MT19937 random;
    Client::Sound sound;
};

class SoundClientFixture : public ::testing::Test {
protected:
    // The sound on with the events of the project and the sound data.
    void on(const std::vector<EventDefinition>& events, const std::string& ini)
    {
        m_active.reset();
        m_active = std::make_unique<ActiveSound>(client.sound, client, events, ini);
    }
    // The kit's clock and the client's time move on by the seconds; then the front end's frame.
    void frame(float seconds = 1.0f)
    {
        m_active->advanceKit(static_cast<std::uint32_t>(seconds * 1000.0f + 0.5f));
        time += seconds;
        client.sound.update(time, true);
    }
    void frames(int count, float seconds = 1.0f)
    {
        for (int i = 0; i < count; ++i) {
            frame(seconds);
        }
    }
    // Frames (of a second) until an instance of the path plays: their count, 0 when it did not
    // within the limit.
    int framesUntilPlays(const std::string& path, int limit)
    {
        for (int count = 1; count <= limit; ++count) {
            frame();
            if (plays(path)) {
                return count;
            }
        }
        return 0;
    }
    // Whether an instance of the path plays.
    bool plays(const std::string& path) const
    {
        for (const std::string& each : m_active->playingPaths()) {
            if (each == path) {
                return true;
            }
        }
        return false;
    }
    static const char* intern(const char* text) { return Core::StringDatabase::instance()->intern(text); }
    // The value of the parameter on the cached instance of the path.
    float parameter(const char* path, const char* name)
    {
        const Core::RefPtr<Sound::Event> event = client.sound.getEvent(intern(path));
        const Core::RefPtr<Sound::EventParameter> value = event ? event->getParameter(name) : nullptr;
        return value ? value->getValue() : -1.0f;
    }
    std::int32_t musicKind() const
    {
        const Client::SoundState* state = client.sound.getMusic()->currentState();
        return state != nullptr ? state->kind() : -1;
    }
    std::int32_t atmoKind() const
    {
        const Client::SoundState* state = client.sound.getAtmo()->currentState();
        return state != nullptr ? state->kind() : -1;
    }
    // Frames until both machines run the states of the kind (at most the count).
    bool framesUntilEntered(std::int32_t kind, int count = 20)
    {
        for (int i = 0; i < count; ++i) {
            frame(0.01f);
            if (musicKind() == kind && !client.sound.getMusic()->isSwitchPending() &&
                client.sound.getMusic()->queuedCount() == 0) {
                return true;
            }
        }
        return false;
    }

    TestSupport::FreshSingletons singletons;
    SoundClient client;
    float time = 1.0f;

private:
    std::unique_ptr<ActiveSound> m_active;
};

} // namespace ClientTest
