// Culling 5,000 box entries spread over the town grid (2,100 × 2,100 in 21 × 21 columns) with a
// camera that sees part of the town, beside the same entries in a flat list, in the same run:
// "per_list" is the grid's cull time over the list's. "groups" and "visible" count what the
// grid's cull reports.
//
// A sorted ray query from the camera through a house, through the whole grid beside the same
// query through the list ("per_list" again), and the same query against only the entries of the
// last cull ("visible" queries, grid over list).
#include "core/RefPtr.h"
#include "platform/animation/Transform.h"
#include "render/Camera.h"
#include "render/Visibility/Grid.h"
#include "render/Visibility/List.h"

#include "BenchReference.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <memory>
#include <vector>

namespace {

using BenchReference::referenceSeconds;
using BenchReference::secondsPerIteration;
using Visibility::Aabb;
using Visibility::Vector4;

constexpr int kEntries = 5000;

class Thing : public Core::ReferencedObject {};

// Both structures over the same entries: each entry twice, once registered in each.
struct Town {
    Town()
    {
        grid = Core::makeRef<Visibility::Grid>(Aabb{{-300, -10, -1800, 0}, {1800, 100, 300, 0}},
                                               Vector4{50, 50, 50, 0});
        list = Core::makeRef<Visibility::List>();
        gridState = grid->create(Visibility::State::kTypeName, nullptr);
        listState = list->create(Visibility::State::kTypeName, nullptr);
        transforms.resize(kEntries);
        // A fixed scatter (a linear congruential walk) of houses of a few sizes.
        std::uint32_t seed = 12345;
        const auto next = [&seed] {
            seed = seed * 1664525u + 1013904223u;
            return static_cast<float>(seed >> 8) / static_cast<float>(1u << 24);
        };
        for (int i = 0; i < kEntries; ++i) {
            transforms[static_cast<std::size_t>(i)].setTranslation({-300 + 2100 * next(), 0, -1800 + 2100 * next(), 0});
            const float size = 2 + 8 * next();
            const Aabb bounds{{-size, 0, -size, 0}, {size, 2 * size, size, 0}};
            for (Visibility::Base* structure : {static_cast<Visibility::Base*>(grid.get()),
                                                static_cast<Visibility::Base*>(list.get())}) {
                auto entry = Core::RefPtr<Visibility::AabbVisible>::adopt(static_cast<Visibility::AabbVisible*>(
                    structure->create(Visibility::AabbVisible::kTypeName, nullptr).release()));
                entry->setUserData(&things[static_cast<std::size_t>(i)]);
                entry->setTransform(&transforms[static_cast<std::size_t>(i)]);
                entry->setAabb(bounds);
                structure->add(entry.get());
                entries.push_back(entry);
            }
        }
        // A town-view camera above the middle looking down at 45°.
        camera.position = {750, 250, -1000, 1};
        camera.target = {750, 0, -750, 1};
        camera.setPerspective(45.0f, 4.0f / 3.0f, 1.0f, 2000.0f);
        camera.updateView();
        for (Visibility::State* state : {states().first, states().second}) {
            state->setView(camera.view);
            state->setProjection(camera.projection);
        }
    }

    std::pair<Visibility::State*, Visibility::State*> states() const
    {
        return {static_cast<Visibility::State*>(gridState.get()), static_cast<Visibility::State*>(listState.get())};
    }

    Core::RefPtr<Visibility::Grid> grid;
    Core::RefPtr<Visibility::List> list;
    Core::RefPtr<Core::ReferencedObject> gridState;
    Core::RefPtr<Core::ReferencedObject> listState;
    std::vector<anim::Transform> transforms;
    std::unique_ptr<Thing[]> things = std::make_unique<Thing[]>(kEntries);
    std::vector<Core::RefPtr<Visibility::AabbVisible>> entries;
    Render::Camera camera;
};

Town& town()
{
    static Town instance;
    return instance;
}

void BM_GridCull(benchmark::State& state)
{
    Town& t = town();
    Visibility::State* gridState = t.states().first;
    Visibility::State* listState = t.states().second;
    const double listSeconds = referenceSeconds([&] { t.list->cull(listState); });
    std::chrono::steady_clock::duration spent{};
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        t.grid->cull(gridState);
        spent += std::chrono::steady_clock::now() - start;
    }
    std::vector<Core::ReferencedObject*> collected;
    for (int group = 0; group < gridState->groupCount(); ++group) {
        gridState->collectGroup(group, collected);
    }
    state.counters["groups"] = gridState->groupCount();
    state.counters["visible"] = static_cast<double>(collected.size());
    state.counters["list_visible"] = listState->groupSizeHint(0);
    state.counters["per_list"] = secondsPerIteration(state, spent) / listSeconds;
}
BENCHMARK(BM_GridCull)->Unit(benchmark::kMicrosecond);

// The ray from the camera through a house ahead, sorted.
template <bool kVisibleOnly>
void rayQuery(benchmark::State& state)
{
    Town& t = town();
    Visibility::State* gridState = t.states().first;
    Visibility::State* listState = t.states().second;
    t.grid->cull(gridState);
    t.list->cull(listState);
    const Vector4 from{t.camera.position.x, t.camera.position.y, t.camera.position.z, 1};
    // Through the first house inside the view, so that the query has hits to sort.
    Vector4 to{760, 0, -700, 1};
    for (const anim::Transform& placed : t.transforms) {
        const Vector4& at = placed.translation();
        if (at.x > 700 && at.x < 800 && at.z > -800 && at.z < -650) {
            to = {at.x, 1, at.z, 1};
            break;
        }
    }
    Visibility::Hits hits;
    hits.reserve(64);
    const double listSeconds = referenceSeconds([&] {
        hits.clear();
        if constexpr (kVisibleOnly) {
            t.list->rayQueryVisible(listState, from, to, hits, true);
        } else {
            t.list->rayQuery(from, to, hits, true);
        }
    });
    const std::size_t listHits = hits.size();
    std::chrono::steady_clock::duration spent{};
    for (auto _ : state) {
        hits.clear();
        const auto start = std::chrono::steady_clock::now();
        if constexpr (kVisibleOnly) {
            t.grid->rayQueryVisible(gridState, from, to, hits, true);
        } else {
            t.grid->rayQuery(from, to, hits, true);
        }
        spent += std::chrono::steady_clock::now() - start;
    }
    state.counters["hits"] = static_cast<double>(hits.size());
    state.counters["list_hits"] = static_cast<double>(listHits);
    state.counters["per_list"] = secondsPerIteration(state, spent) / listSeconds;
}

void BM_GridRayQuery(benchmark::State& state) { rayQuery<false>(state); }
BENCHMARK(BM_GridRayQuery)->Unit(benchmark::kMicrosecond);

void BM_GridRayQueryVisible(benchmark::State& state) { rayQuery<true>(state); }
BENCHMARK(BM_GridRayQueryVisible)->Unit(benchmark::kMicrosecond);

} // namespace
