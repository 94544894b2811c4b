// Particle effects come from the game's data and from folders the player can fill: the sources
// (".effect.xml") are converted into binary ".effect" files, which the effect data manager reads.
// The converter must take any text without reading past it; what it writes, the reader must take
// back; the reader must refuse any bytes that do not hold a whole file without reading past them.
// Data the reader took drives particle systems for a few steps: no index of it may lead outside
// its arrays. Reports are fine; nothing may end the process.
#include "components/Effects/EffectFile.h"
#include "components/Effects/EffectHandle.h"
#include "core/Report.h"
#include "render/Particles/ParticleSystemMgr.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace {

void quiet(std::uint32_t, int level, const char*, int)
{
    if (level == Core::ReportLevelError) {
        __builtin_trap(); // the effect files never end the process
    }
}

// A few steps of a system of the data, with its emitters, forces and animator.
void run(const Render::ParticleData& data)
{
    const auto manager = Core::makeRef<Render::ParticleSystemMgr>();
    manager->setTickTime(1.0f / 30.0f);
    const auto system = manager->create<Render::ParticleSystem>();
    system->bind(nullptr, &data);
    for (const Render::ParticleEmitterRecord& record : data.emitters) {
        if (const auto emitter = manager->create<Render::ParticleEmitter>(record.type)) {
            emitter->setRecord(&record);
            system->addEmitter(emitter.get());
        }
    }
    for (const Render::ParticleForceRecord& record : data.forces) {
        if (const auto force = manager->create<Render::ParticleForce>(record.type)) {
            force->setRecord(&record);
            if (const auto volume = manager->create<Render::ForceVolume>(static_cast<std::uint32_t>(record.volume.type))) {
                volume->setRecord(&record.volume);
                force->setVolume(volume.get());
            }
            system->addForce(force.get());
        }
    }
    if (const auto animator = manager->create<Render::ParticleAnimator>(data.animator.type)) {
        animator->setData(&data);
        system->setAnimator(animator.get());
    }
    manager->addSystem(system.get());
    for (int i = 0; i < 4; ++i) {
        manager->update(0.1f);
    }
}

void readBack(const char* bytes, std::size_t size, bool mustRead)
{
    std::string error;
    const auto file = Components::EffectFile::read(bytes, size, error);
    if (!file) {
        if (mustRead) {
            __builtin_trap(); // the converter's output is always a whole file
        }
        return;
    }
    if (file->write() != std::vector<char>(bytes, bytes + size) && mustRead) {
        __builtin_trap();
    }
    Render::ParticleData data;
    data.loaded = 1;
    data.system = file->system;
    data.forces = file->forces;
    data.emitters = file->emitters;
    data.animator = file->animator;
    // Keep the work per input small.
    if (data.system.particleMax <= 2000 && data.animator.varianceCount <= 2000) {
        run(data);
    }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    Core::replaceReportSink(&quiet);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const auto* bytes = reinterpret_cast<const char*>(data);
    const std::vector<char> converted = Components::EffectHandle::parse(std::string_view(bytes, size));
    if (!converted.empty()) {
        readBack(converted.data(), converted.size(), true);
    }
    readBack(bytes, size, false);
    return 0;
}
