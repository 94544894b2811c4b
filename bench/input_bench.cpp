// The action map's translation: 1024 keyboard and mouse records through CActionMap::update with
// three contexts, as a ratio to one std::map lookup per record measured in the same run.
#include "BenchReference.h"

#include "input/CActionMap.h"
#include "input/CInputManager.h"
#include "input/CKeyboardDevice.h"
#include "input/CMouseDevice.h"
#include "platform/input/FakeBackend.h"
#include "platform/input/KeyTables.h"
#include "platform/input/SystemDevices.h"
#include "platform/window/Window.h"

#include <benchmark/benchmark.h>

#include <array>
#include <chrono>
#include <map>
#include <tuple>

namespace {

// Feeds scripted key and mouse records through a real input manager on a fake backend and times
// the action map alone. Setup binds the same keys in three contexts and times a lookup loop as the
// reference. Each iteration then queues records, has the manager poll them, and only afterwards
// starts the clock around the update and the draining of its events. The backend is installed
// before the manager is created, and polling comes before the update, so the timed part finds its
// input waiting.
constexpr int kRecords = 1024;
constexpr int kKeys = 32;
// The backend keeps 64 records per device between passes.
constexpr int kPerPass = 64;

void BM_ActionMapUpdate(benchmark::State& state)
{
    input::FakeBackend backend;
    const input::ScopedBackend installed(backend);
    window::RecordingWindow window;
    auto* manager = new CInputManager(CInputManager::Polling::Stepped);
    manager->init(nullptr, &window, CInputManager::kInterfaceVersion);
    CKeyboardDevice* keys = manager->getKeyboard(0);
    CMouseDevice* mouse = manager->getMouse();
    keys->setExclusive(false);
    keys->acquire();
    mouse->acquire();
    backend.calls.clear();

    // At least kKeys entries are needed here: the first 32 serve both as bindings and as the keys
    // pressed later.
    const std::span<const std::uint8_t> diks = input::keyboardDiks();
    CActionMap* map = manager->createActionMap("ui");
    map->bindModifier(CActionMap::kKeyboard, 0, keys->findButton(input::DIK_RCONTROL), 3);
    map->addContext(1, 0);
    map->addContext(2, 1);
    const std::array<std::uint32_t, 3> contexts{0, 1, 2};
    for (const std::uint32_t context : contexts) {
        // Context 0 is the default one, so it is bound without being added or selected.
        if (context != 0) {
            map->selectContext(context);
        }
        // Steps of 100 keep the action numbers of the contexts apart: context 2 has 200 to 231 and
        // 250 to 281 for keys, 290 to 292 for axes and 295 for the button.
        const auto base = static_cast<std::int32_t>(context * 100);
        for (int key = 0; key < kKeys; ++key) {
            map->bind(CActionMap::kKeyboard, 0, base + key, InputEvent::kButton, keys->findButton(diks[key]), 0);
            map->bind(CActionMap::kKeyboard, 0, base + 50 + key, InputEvent::kButton, keys->findButton(diks[key]), 3);
        }
        for (int axis = 0; axis < 3; ++axis) {
            map->bind(CActionMap::kMouse, 0, base + 90 + axis, InputEvent::kAxis, axis, 0);
        }
        map->bind(CActionMap::kMouse, 0, base + 95, InputEvent::kButton, 0, 0);
        if (context != 0) {
            map->selectDefaultContext();
        }
    }

    // The reference: one lookup per record in a table of as many bindings.
    std::map<std::tuple<int, int, int, int>, int> table;
    for (int context = 0; context < 3; ++context) {
        // 68 is the number of bindings in one context: 64 for keys, three axes and one button.
        // Three contexts make 204 entries.
        for (int key = 0; key < kKeys * 2 + 4; ++key) {
            table[{context % 2, 1, key, context}] = key;
        }
    }
    const double reference = BenchReference::referenceSeconds([&] {
        int found = 0;
        for (int record = 0; record < kRecords; ++record) {
            // Half of the lookups miss, because the first and last parts of the key must agree:
            // records 0, 1 and 2 hit, 3, 4 and 5 do not, and so on in sixes.
            const auto hit = table.find({record % 2, 1, record % (kKeys * 2 + 4), record % 3});
            found += hit != table.end() ? hit->second : 0;
        }
        benchmark::DoNotOptimize(found);
    });

    std::uint32_t time = 0;
    std::chrono::steady_clock::duration spent{};
    std::int64_t translated = 0;
    for (auto _ : state) {
        state.PauseTiming();
        // 1024 / (2 * 64) gives 8 passes, each with 64 keyboard and 64 mouse records.
        for (int pass = 0; pass < kRecords / (2 * kPerPass); ++pass) {
            for (int record = 0; record < kPerPass; ++record) {
                ++time;
                // Records 0 to 31 press the keys and 32 to 63 release them, so a pass ends with
                // them up and the next one brings real changes again.
                backend.key(diks[static_cast<std::size_t>(record % kKeys)], (record / kKeys) % 2 == 0, time);
                if (record % 4 == 3) {
                    backend.mouseButton(input::kMouseLeft, (record / 4) % 2 == 0, time);
                } else {
                    backend.mouse().report(static_cast<std::size_t>(record % 3), 1 + record % 5, time);
                }
            }
            manager->stepPoll();
        }
        state.ResumeTiming();
        const auto start = std::chrono::steady_clock::now();
        // Draining belongs to the timed part and leaves no events behind for the next iteration.
        map->update();
        InputEvent event;
        while (map->hasEvents()) {
            map->popEvent(&event);
            ++translated;
        }
        spent += std::chrono::steady_clock::now() - start;
    }
    state.counters["ratio_to_map_lookups"] = BenchReference::secondsPerIteration(state, spent) / reference;
    state.counters["events_per_update"] =
        static_cast<double>(translated) / static_cast<double>(std::max<std::int64_t>(1, state.iterations()));
    map->release();
    keys->release();
    mouse->release();
    manager->release();
}
BENCHMARK(BM_ActionMapUpdate)->Unit(benchmark::kMicrosecond);

} // namespace
