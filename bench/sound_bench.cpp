// The "sound" thread's pass with 32 events playing and their parameters changed each pass, on
// the null device, as a ratio to mixing as many samples (32 voices of one millisecond at 48 kHz)
// with std::transform in the same run.
#include "BenchReference.h"

#include "core/Core.h"
#include "core/StringDatabase.h"
#include "platform/sound/NullDevice.h"
#include "sound/EventSystem/Event.h"
#include "sound/EventSystem/EventParameter.h"
#include "sound/EventSystem/EventSystem.h"
#include "sound/SoundSystem.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <mutex>
#include <string>
#include <vector>

namespace {

// Measures one pass of the sound system over looping events, using a null device that is advanced
// by hand. project() writes the event project as text, which is loaded into the event system; each
// event is then started and its "region" parameter kept for the passes. A pass sets the
// parameters, advances the device and calls step(). The loop gives the reported time, while the
// two ratio counters come from separate measurements divided by mixSeconds().
constexpr int kEvents = 32;
// 32 voices times 48 samples make 1536 additions for each reference run.
constexpr std::size_t kSamples = kEvents * 48;

std::string project()
{
    std::string text = "<project name=\"bench\"><group path=\"vl/bench\"/>";
    for (int i = 0; i < kEvents; ++i) {
        text += "<event path=\"vl/bench/e" + std::to_string(i) +
                "\" group=\"vl/bench\" category=\"atmo\" length=\"250\" loop=\"1\"><parameter name=\"region\" min=\"0\" "
                "max=\"10\"/></event>";
    }
    return text + "</project>";
}

double mixSeconds()
{
    std::vector<float> mix(kSamples, 0.0f);
    std::vector<float> voice(kSamples, 0.25f);
    return BenchReference::referenceSeconds([&] {
        std::transform(mix.begin(), mix.end(), voice.begin(), mix.begin(), [](float a, float b) { return a + b * 0.5f; });
        benchmark::DoNotOptimize(mix.data());
    });
}

void BM_SoundThreadPass(benchmark::State& state)
{
    // Set by the factory below when a device is made. The pointer does not own the device, and the
    // factory refers to this local, so the previous factory has to be back in place before the
    // function returns.
    sndkit::NullDevice* device = nullptr;
    const sndkit::DeviceFactory previous = sndkit::replaceDeviceFactory([&device] {
        auto made = std::make_unique<sndkit::NullDevice>();
        device = made.get();
        return made;
    });
    auto strings = Core::makeRef<Core::StringDatabase>();
    Core::StringDatabase::replaceInstance(strings.get());
    Core::Core owner;
    auto service = Core::makeRef<Sound::SoundSystem>();
    service->setManualStep(true);
    service->init(&owner, {}, 2, false);
    const std::string text = project();
    service->eventSystem()->load(text.data(), static_cast<std::uint32_t>(text.size()));
    std::vector<Core::RefPtr<Sound::Event>> events;
    std::vector<Core::RefPtr<Sound::EventParameter>> parameters;
    for (int i = 0; i < kEvents; ++i) {
        const std::string path = "vl/bench/e" + std::to_string(i);
        events.push_back(service->findEvent(strings->intern(path.c_str())));
        service->startEvent(events.back().get());
        parameters.push_back(events.back()->getParameter("region"));
    }
    const double reference = mixSeconds();
    float value = 0.0f;
    for (auto _ : state) {
        // The value climbs in steps of 0.5 to 10 and then returns to 0, so it stays within the
        // declared range and differs from the pass before; the cycle is 21 passes long.
        value = value >= 10.0f ? 0.0f : value + 0.5f;
        for (const auto& parameter : parameters) {
            parameter->setValue(value);
        }
        device->advance(1);
        service->step();
    }
    const double perPass = BenchReference::referenceSeconds([&] {
        for (const auto& parameter : parameters) {
            parameter->setValue(value);
        }
        device->advance(1);
        service->step();
    });
    // The pass alone, without handing it to the thread and back.
    const double updateOnly = BenchReference::referenceSeconds([&] {
        for (const auto& parameter : parameters) {
            parameter->setValue(value);
        }
        device->advance(1);
        // update() is called directly from this thread here, so the sound lock is held around it.
        const std::lock_guard guard(service->soundLock());
        service->eventSystem()->update();
    });
    state.counters["ratio_to_transform_mix"] = perPass / reference;
    state.counters["ratio_update_only"] = updateOnly / reference;
    // The references to parameters and events are dropped while the service is still up; the
    // string database and the device factory go back only after the shutdown.
    parameters.clear();
    events.clear();
    service->shutdown();
    Core::StringDatabase::replaceInstance(nullptr);
    sndkit::replaceDeviceFactory(previous);
}
BENCHMARK(BM_SoundThreadPass)->Unit(benchmark::kMicrosecond);

} // namespace
