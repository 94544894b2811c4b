// One particle-system manager stepping 20 systems of 1,000 particles, each with a linear and a
// drag force and the generic animator, and writing every particle's quad (the vertices a unit's
// fill writes into its locked buffer). The reference, measured in the same run, is a plain copy of
// as many vertex bytes ("per_memcpy").
#include "BenchReference.h"

#include "render/Particles/ParticleSystemMgr.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstring>
#include <vector>

namespace {

using BenchReference::referenceSeconds;
using BenchReference::secondsPerIteration;

// Builds a scene of full particle systems once, then repeatedly steps it and writes the quads into
// one plain buffer. The scene owns the manager, the records that configure the systems, and the
// buffer. Before timing, the benchmark checks the particle total, because both the buffer size and
// the copied byte count assume it. The frame time is then divided by the time of the copy.
constexpr int kSystems = 20;
constexpr int kParticles = 1000;
// The braces make the product a std::size_t from its first factor, so it is not computed in int.
constexpr std::size_t kVertexBytes = std::size_t{kSystems} * kParticles * Render::ParticleUnit::kQuadBytes;

// The systems are given addresses inside data, so a Scene is meant to stay where it was built.
struct Scene {
    Scene()
    {
        manager = Core::makeRef<Render::ParticleSystemMgr>();
        manager->setTickTime(1.0f / 30.0f);
        data.loaded = 1;
        data.system.particleMax = kParticles;
        // Both vectors get their final size before the loop below takes addresses of their
        // elements; growing them later could move the records.
        data.emitters.resize(1);
        Render::ParticleEmitterRecord& e = data.emitters[0];
        // Emission far above the cap: 1.0e6 over a step of 0.02 is 20,000, against a particleMax
        // of 1,000. The equally large lifetimes keep particles from expiring during the run, so
        // the count stays constant.
        e.rateMin = 1.0e6f;
        e.lifeMin = 1.0e6f;
        e.lifeMax = 1.0e6f;
        e.sizeMin = 0.5f;
        e.sizeMax = 1.0f;
        e.velocityMin = 0.5f;
        e.velocityMax = 1.0f;
        e.direction = {0.0f, 1.0f, 0.0f, 0.0f};
        e.divergence = {0.5f, 0.5f, 0.5f, 0.0f};
        e.rotationSpeedMin = -1.0f;
        e.rotationSpeedMax = 1.0f;
        data.forces.resize(2);
        data.forces[0].type = 0;
        data.forces[0].velocity = 0.01f;
        data.forces[0].direction = {1.0f, 0.0f, 0.0f, 0.0f};
        data.forces[1].type = 1;
        data.forces[1].velocity = 0.001f;
        for (int i = 0; i < kSystems; ++i) {
            const auto system = manager->create<Render::ParticleSystem>();
            system->bind(nullptr, &data);
            const auto emitter = manager->create<Render::ParticleEmitter>(0);
            emitter->setRecord(&data.emitters[0]);
            system->addEmitter(emitter.get());
            // Taken by reference because setRecord receives the element's address; a copy would be
            // gone after the pass.
            for (const Render::ParticleForceRecord& record : data.forces) {
                const auto force = manager->create<Render::ParticleForce>(record.type);
                force->setRecord(&record);
                system->addForce(force.get());
            }
            const auto animator = manager->create<Render::ParticleAnimator>(0);
            animator->setData(&data);
            system->setAnimator(animator.get());
            manager->addSystem(system.get());
        }
        manager->update(0.02f); // every system full
        vertices.resize(kVertexBytes);
    }

    // Needs full systems and no more than kSystems * kParticles particles, since the write
    // position is not checked against the end of the buffer.
    void frame()
    {
        manager->update(0.02f);
        char* out = vertices.data();
        for (const auto& system : manager->systems()) {
            for (const Render::Particle& particle : system->particles()) {
                Render::ParticleUnit::writeQuad(out, particle, system->unit()->atlas());
                // Quads lie back to back across systems: with 1,000 in each, particle 5 of system
                // 2 starts at 2005 * kQuadBytes.
                out += Render::ParticleUnit::kQuadBytes;
            }
        }
        benchmark::DoNotOptimize(vertices.data());
    }

    Core::RefPtr<Render::ParticleSystemMgr> manager;
    Render::ParticleData data;
    std::vector<char> vertices;
};

void BM_ParticleFrame(benchmark::State& state)
{
    Scene scene;
    std::size_t particles = 0;
    for (const auto& system : scene.manager->systems()) {
        particles += system->particleCount();
    }
    // A smaller total would make the frame look cheap beside a copy of the full size, and a larger
    // one would run past the buffer, so the benchmark stops with an error instead.
    if (particles != std::size_t{kSystems} * kParticles) {
        state.SkipWithError("the systems did not fill");
        return;
    }
    // Both buffers are filled on construction, so their memory has been written once before the
    // copy is timed.
    std::vector<char> from(kVertexBytes, 1);
    std::vector<char> to(kVertexBytes);
    const double copy = referenceSeconds([&] {
        std::memcpy(to.data(), from.data(), from.size());
        benchmark::DoNotOptimize(to.data());
    });
    std::chrono::steady_clock::duration spent{};
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        // Stepping and writing are timed together; the ratio covers both.
        scene.frame();
        spent += std::chrono::steady_clock::now() - start;
    }
    state.counters["per_memcpy"] = secondsPerIteration(state, spent) / copy;
}
BENCHMARK(BM_ParticleFrame)->Unit(benchmark::kMillisecond);

} // namespace
