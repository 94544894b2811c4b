// The event project reader and the sample decoder on arbitrary bytes: a refusal is fine, a crash
// or a sanitizer report is not; an accepted project is also loaded into an event system on the
// null device and its events are played for a while.
#include "platform/sound/NullDevice.h"
#include "platform/sound/Project.h"
#include "platform/sound/SoundKit.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    sndkit::Sample sample;
    sndkit::decodeMemory(data, static_cast<std::uint32_t>(size), sample);
    sndkit::readBank(data, size);
    const auto project = sndkit::readProject(data, size);
    if (!project.value) {
        return 0;
    }
    static const bool once = [] {
        sndkit::replaceDeviceFactory([] { return std::make_unique<sndkit::NullDevice>(); });
        return true;
    }();
    (void)once;
    sndkit::EventSystem* system = nullptr;
    sndkit::eventSystemCreate(&system);
    system->init(32, sndkit::kInitNormal, nullptr, 0);
    std::vector<sndkit::Event*> events;
    if (system->load(reinterpret_cast<const char*>(data), static_cast<std::uint32_t>(size), nullptr) == sndkit::Ok) {
        for (const sndkit::EventDefinition& definition : project.value->events) {
            sndkit::Event* event = nullptr;
            if (system->getEvent(definition.path.c_str(), 0, &event) == sndkit::Ok && event != nullptr) {
                event->start();
                events.push_back(event);
            }
        }
        for (int i = 0; i < 4; ++i) {
            static_cast<sndkit::NullDevice*>(system->device())->advance(1000);
            system->update();
        }
    }
    // Instances are their users' to release, as the wrappers do.
    for (sndkit::Event* event : events) {
        event->release(false, true);
    }
    system->release();
    return 0;
}
