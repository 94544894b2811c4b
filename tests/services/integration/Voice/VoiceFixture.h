/*
 * Gives each voice test its own string database and message central, and builds parties that run
 * without threads of their own being awaited. A Party joins a sound service, the ring system
 * beneath it and a voice service; party() starts the sound side, and the test then calls init on
 * the voice with settings(). Init fills in the port, so admitPorts comes after it. From there
 * until() updates the named parties in turn until a condition holds.
 */
#pragma once
// Voice chat parties over ENet on 127.0.0.1, each recording and playing through a ring-buffer
// sound system the test drives.
#include "core/Messaging/MessageCentral.h"
#include "core/RefPtr.h"
#include "core/StringDatabase.h"
#include "network/System.h"
#include "platform/audio/RingSystem.h"
#include "platform/net/RakPeerInterface.h"
#include "services/integration/Voice/Voice_Win32.h"
#include "core/Core.h"
#include "sound/SoundSystem.h"
#include "support/NullSoundDevice.h"
#include "support/Loopback.h"
#include "support/RecordedReports.h"
#include "support/ReplacedInstance.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace VoiceTest {

// settings() hands out the addresses of `sound` and `port`, so a Party has to stay in one place
// while its voice service runs; party() therefore returns it by unique_ptr. Members are destroyed
// in reverse order, so the voice service reference goes before the sound service it uses.
struct Party {
    Core::RefPtr<Sound::SoundSystem> service = Core::makeRef<Sound::SoundSystem>();
    Sound::SoundSystem& sound = *service;
    audio::RingSystem* ring = nullptr; // owned by the sound service's device
    Core::RefPtr<Integration::Voice_Win32> voice = Core::makeRef<Integration::Voice_Win32>();
    // 0 until the voice service's init writes the port it listens on.
    std::uint16_t port = 0;

    Integration::Voice::Settings settings(std::uint32_t sampleRate = 16000)
    {
        Integration::Voice::Settings made;
        made.sound = &sound;
        made.port = &port;
        made.sampleRate = sampleRate;
        made.punchthroughHost = "127.0.0.1";
        // A test that needs punch-through replaces this with the port of its own lobby.
        made.punchthroughPort = 1;
        return made;
    }
    std::uint64_t guid() const { return voice->getSystem()->getOwnGuid(); }
};

class VoiceFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_strings = Core::makeRef<Core::StringDatabase>();
        m_replacedStrings.emplace(m_strings.get());
        m_central = Core::makeRef<Core::MessageCentral>();
        m_replacedCentral.emplace(m_central.get());
        // Passing null returns the factory that was installed, which TearDown puts back.
        m_previousFactory = net::RakPeerInterface::replaceFactory(nullptr);
    }
    // Undoes SetUp in reverse: each replacement is taken back before the object it pointed to is
    // released.
    void TearDown() override
    {
        net::RakPeerInterface::replaceFactory(m_previousFactory);
        m_replacedCentral.reset();
        m_central.reset();
        m_replacedStrings.reset();
        m_strings.reset();
    }

    // A party whose sound service has a ring system with the drivers (none: a service without a
    // sound system).
    static std::unique_ptr<Party> party(std::optional<std::vector<audio::RingDriver>> drivers =
                                            std::vector<audio::RingDriver>{audio::RingDriver{}})
    {
        // With no driver list the sound service is left unstarted and `ring` stays null. An empty
        // list is different: the service starts with a ring system that has no drivers.
        auto made = std::make_unique<Party>();
        if (drivers) {
            auto ring = std::make_unique<audio::RingSystem>(*drivers);
            // Taken before the move, since ownership passes to the device afterwards.
            made->ring = ring.get();
            startService(*made, std::move(ring));
        }
        return made;
    }

    // Starts the party's sound service on a null device whose voice system is the given one.
    static void startService(Party& party, std::unique_ptr<audio::System> voice)
    {
        // A lambda holding the unique_ptr itself could not be copied, so the pointer sits in a
        // shared holder. The first call moves the system out, so the factory can deliver it once.
        auto holder = std::make_shared<std::unique_ptr<audio::System>>(std::move(voice));
        const sndkit::DeviceFactory previous = sndkit::replaceDeviceFactory(
            [holder] { return std::make_unique<sndkit::NullDevice>(sndkit::NullDevice::Script{}, std::move(*holder)); });
        party.sound.setManualStep(true);
        static Core::Core owner; // never started: the sound thread needs no memory router here
        EXPECT_EQ(party.sound.init(&owner, {}, 2, false), 0);
        // The check above does not stop the function, so the previous factory comes back even if
        // init fails.
        sndkit::replaceDeviceFactory(previous);
    }

    // Admits the peers listening on the ports.
    static void admitPorts(Party& party, std::vector<std::uint16_t> ports)
    {
        // The ports are captured by value because the check is called long after this function
        // returns. The guid is ignored.
        party.voice->setPeerCheck([ports](std::uint64_t, const net::SystemAddress& address) {
            for (const std::uint16_t port : ports) {
                if (address.port == port) {
                    return true;
                }
            }
            return false;
        });
    }

    static bool until(const std::function<bool()>& condition, std::initializer_list<Party*> parties,
                      const std::function<void()>& before = {})
    {
        // In each round `before` runs ahead of the updates, so sound it captures is there for the
        // update that follows.
        std::vector<Party*> all(parties);
        return TestSupport::pollUntil(condition, [&] {
            if (before) {
                before();
            }
            for (Party* p : all) {
                p->voice->update();
            }
        });
    }

    static int reportsContaining(const std::string& text) { return TestSupport::RecordedReports::count(text); }

    // One voice buffer (1024 samples at 16000 Hz) of a 440 Hz tone, continuing from `start`.
    static std::vector<std::int16_t> tone(std::uint32_t start, std::uint32_t count = 1024)
    {
        std::vector<std::int16_t> samples(count);
        for (std::uint32_t i = 0; i < count; ++i) {
            // The phase comes from `start + i`, so a buffer starting at 1024 joins the one from 0
            // without a jump. The peak is 8000 and a period is about 36 samples.
            samples[i] = static_cast<std::int16_t>(8000.0 * std::sin(2.0 * 3.14159265358979 * 440.0 * (start + i) / 16000.0));
        }
        return samples;
    }

    TestSupport::RecordedReports m_reports;

private:
    Core::RefPtr<Core::StringDatabase> m_strings;
    std::optional<TestSupport::ReplacedInstance<Core::StringDatabase>> m_replacedStrings;
    Core::RefPtr<Core::MessageCentral> m_central;
    std::optional<TestSupport::ReplacedInstance<Core::MessageCentral>> m_replacedCentral;
    net::RakPeerInterface::Factory m_previousFactory = nullptr;
};

} // namespace VoiceTest
