/*
 * Runs the sound service against a device whose clock moves when a test advances it, with a small
 * event project and samples as its files. SetUp switches to manual stepping and sets the media
 * path; the test then calls init and loadProject, starts events, advances the clock and calls
 * step(), after which the kit's callbacks can be read as messages. messages() empties the queue,
 * so a call returns what was posted since the one before. TearDown stops the service while the
 * core and the device still exist.
 */
#pragma once
// The sound service over the null device on started core services, with its thread stepped by
// hand; a project and WAV samples in the working folder under "/sound", and the messages of the
// "Sound" queue read back in order.
#include "core/Hash.h"
#include "core/Messaging/MessageQueue.h"
#include "core/Vfs/ResourceBase.h"
#include "core/StringDatabase.h"
#include "core/Vfs/GenericManager.h"
#include "sound/EventMsg.h"
#include "sound/EventSystem/ChannelGroup.h"
#include "sound/EventSystem/Event.h"
#include "sound/EventSystem/EventParameter.h"
#include "sound/EventSystem/MusicSystem.h"
#include "sound/Message.h"
#include "sound/ResourceMessage.h"
#include "sound/SegmentMsg.h"
#include "sound/SoundSystem.h"
#include "support/NullSoundDevice.h"
#include "support/RecordedReports.h"
#include "support/StartedCore.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <ostream>
#include <optional>
#include <string>
#include <vector>

namespace SoundTest {

// A mono 16-bit WAV of the milliseconds at 22050 Hz.
inline std::string wavFile(std::uint32_t milliseconds)
{
    const std::uint32_t rate = 22050;
    const std::uint32_t samples = rate * milliseconds / 1000;
    const std::uint32_t data = samples * 2;
    std::string bytes;
    auto u32 = [&](std::uint32_t v) {
        for (int i = 0; i < 4; ++i) {
            bytes.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
        }
    };
    auto u16 = [&](std::uint16_t v) {
        bytes.push_back(static_cast<char>(v & 0xFF));
        bytes.push_back(static_cast<char>(v >> 8));
    };
    bytes += "RIFF";
    // The RIFF size counts what follows it: 4 bytes of "WAVE", 24 for the format chunk, 8 for the
    // data header, then the samples. For 100 ms that is 36 + 4410 = 4446.
    u32(36 + data);
    bytes += "WAVEfmt ";
    u32(16);
    u16(1);
    u16(1);
    u32(rate);
    u32(rate * 2);
    u16(2);
    u16(16);
    bytes += "data";
    u32(data);
    for (std::uint32_t i = 0; i < samples; ++i) {
        // A sawtooth of 50 steps from 0 to 19600, within the range of a signed 16-bit sample.
        u16(static_cast<std::uint16_t>((i % 50) * 400));
    }
    return bytes;
}

// The theme is declared 1000 ms long while its WAV lasts 200, so a test can tell the event's
// length from the sample's. One event has no sample at all.
inline const char* kProject = R"(<project name="test">
  <group path="vl/ui"/>
  <group path="vl/town/music"/>
  <event path="vl/ui/click" group="vl/ui" category="fx" sample="ui/click.wav" length="100"/>
  <event path="vl/town/music/theme" group="vl/town/music" category="music" sample="music/theme.wav" length="1000" loop="1">
    <parameter name="season" min="0" max="3"/>
  </event>
  <event path="vl/town/music/silent" group="vl/town/music" category="music" length="0"/>
</project>)";

// A message as read back: its id, and its path or value when it has one.
struct Posted {
    Posted(std::uint32_t id, const char* path = nullptr, std::optional<std::uint32_t> value = std::nullopt)
        : id(id), path(path), value(value)
    {
    }
    std::uint32_t id;
    const char* path;
    std::optional<std::uint32_t> value;
    // Compares path by address, not by text: expected paths have to come from intern().
    bool operator==(const Posted&) const = default;
};

inline std::ostream& operator<<(std::ostream& out, const Posted& p)
{
    return out << p.id << "(" << (p.path != nullptr ? p.path : "-") << ", " << (p.value ? std::to_string(*p.value) : "-") << ")";
}

class SoundFixture : public ::testing::Test {
protected:
    explicit SoundFixture(TestSupport::FolderFiles files = defaultFiles()) : core(files) {}

    static TestSupport::FolderFiles defaultFiles()
    {
        return {{"sound/project.fev", kProject}, {"sound/ui/click.wav", wavFile(100)},
                {"sound/music/theme.wav", wavFile(200)}};
    }

    void SetUp() override
    {
        ASSERT_TRUE(core.started());
        service->setManualStep(true);
        service->setMediaPath("/sound/");
    }
    void TearDown() override
    {
        service->shutdown();
        // The media path is kept outside the service, so it is emptied for the next test.
        service->setMediaPath("");
    }

    int init(int speakerModeCap = 2, bool profiling = false)
    {
        return service->init(&core.core(), Sound::SoundSystem::StartupValues{}, speakerModeCap, profiling);
    }

    static const char* intern(const char* text) { return Core::StringDatabase::instance()->intern(text); }

    // Frames until the condition holds (reads on the worker are waited for, never slept on).
    static bool framesUntil(const std::function<bool()>& condition)
    {
        Core::GenericManager* generic = Core::GenericManager::instance();
        for (int i = 0; i < 200; ++i) {
            // Read before the frame, so that a read ending during the frame is already past this
            // count and the wait below need not last.
            const std::uint64_t seen = generic != nullptr ? generic->endedReads() : 0;
            TestSupport::StartedCore::frame();
            if (condition()) {
                return true;
            }
            if (generic != nullptr) {
                generic->waitForEndedReads(seen, 50);
            }
        }
        // The last wait may have seen the read end, so the condition gets one more look.
        return condition();
    }

    // Requests the project and hands it over; the messages of the request are read.
    bool loadProject(const char* name = "project.fev")
    {
        const std::uint32_t id = service->requestResource(name);
        if (id == 0) {
            return false;
        }
        // True says that the project was handed over, not that it was accepted, since a refused
        // one leaves the requested list as well.
        const bool handed = framesUntil([&] {
            service->processLoaded();
            return service->requestedCount() == 0;
        });
        messages();
        return handed;
    }

    using Posted = SoundTest::Posted;
    // The messages posted so far, taken off the queue.
    std::vector<Posted> messages()
    {
        std::vector<Posted> taken;
        // pop gives null on an empty queue, which ends the loop. The type decides the field:
        // events carry a path, segments and resources a value, and other messages keep the id
        // alone.
        while (Core::RefPtr<const Core::Message> message = service->messageQueue().pop()) {
            Posted posted{message->id()};
            if (const auto* event = dynamic_cast<const Sound::EventMsg*>(message.get())) {
                posted.path = event->path();
            } else if (const auto* segment = dynamic_cast<const Sound::SegmentMsg*>(message.get())) {
                posted.value = segment->value();
            } else if (const auto* resource = dynamic_cast<const Sound::ResourceMessage*>(message.get())) {
                posted.value = resource->resourceId();
            }
            taken.push_back(posted);
        }
        return taken;
    }

    // Members go in reverse order: the service first, the core it runs on last.
    TestSupport::StartedCore core;
    TestSupport::NullSoundDevice device;
    TestSupport::RecordedReports reports;
    Core::RefPtr<Sound::SoundSystem> service = Core::makeRef<Sound::SoundSystem>();
};

} // namespace SoundTest
