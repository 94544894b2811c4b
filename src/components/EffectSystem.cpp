/*
 * Runs the client's particle effects: it steps the particle manager frame by frame, builds
 * particle systems from effect records and hangs assets on the locators of other assets. A system
 * is made in two steps, createParticleSystem first and then buildParticleSystem, which adds
 * emitters, forces and an animator from the same record. Those parts are given addresses inside
 * the data manager's records, so the records must outlive them. Systems that spawn others share
 * one message queue, which update dispatches between stepping the manager and filling the units.
 * Until the settings have loaded and configure has run, update steps nothing.
 */
#include "components/EffectSystem.h"

#include "components/Asset/Asset.h"
#include "components/Asset/AssetDatabase.h"
#include "components/Component.h"
#include "components/EffectComponent.h"
#include "components/Effects/EffectDataMgr.h"
#include "components/Effects/EffectHandle.h"
#include "components/Locator.h"
#include "components/RenderMeshComponent.h"
#include "core/Hash.h"
#include "core/Report.h"
#include "render/Particles/ForceVolume.h"
#include "render/Particles/ParticleSystemMgr.h"
#include "render/Unit.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace Components {

namespace {

// The shared pools' materials: the asset of the effect's name. The units made here hold the
// materials until the pools have taken them.
class PoolMaterials final : public Render::ParticleMaterials {
public:
    PoolMaterials(AssetDatabase& assets, Render::Device* device) : m_assets(&assets), m_device(device) {}

    // An effect without an asset, or whose asset has no material, gives an empty result. The local
    // asset reference has to stay for the whole method, because the material pointer leads into
    // the asset's own mesh group.
    Found particleMaterial(const std::string& effectName) override
    {
        const Core::RefPtr<Asset> asset = m_assets->asset(effectName.c_str());
        const AssetMaterial* material = asset ? EffectSystem::effectMaterial(*asset) : nullptr;
        if (material == nullptr) {
            return {};
        }
        Core::RefPtr<Render::Unit> unit = AssetDatabase::createMaterialUnit(*material, m_device);
        // The material pointer is read before the unit is moved into m_units; after the move the
        // local reference would be empty. If no unit could be made, the material is null but the
        // buckets are still passed on.
        Found found{unit ? unit->material() : nullptr, material->buckets};
        m_units.push_back(std::move(unit));
        return found;
    }

private:
    AssetDatabase* m_assets;
    Render::Device* m_device;
    std::vector<Core::RefPtr<Render::Unit>> m_units;
};

} // namespace

// The pointer leads into the asset's vectors, so the caller has to hold the asset for as long as
// it uses the material.
const AssetMaterial* EffectSystem::effectMaterial(const Asset& asset)
{
    if (asset.meshGroups.empty() || asset.meshGroups[0].materials.empty()) {
        return nullptr;
    }
    return &asset.meshGroups[0].materials[0];
}

EffectSystem::EffectSystem()
    : m_dataMgr(Core::makeRef<EffectDataMgr>()), m_particleMgr(Core::makeRef<Render::ParticleSystemMgr>()),
      m_queue(Core::RefPtr<Core::MessageQueue>::adopt(new Core::MessageQueue(nullptr, false)))
{
}

EffectSystem::~EffectSystem()
{
    // The manager lets go of its systems while the queue and the effect records still exist. The
    // data manager is dropped last because emitters, forces and animators were given addresses
    // inside its records.
    m_particleMgr->releaseAll();
    m_registered.clear();
    m_locatorSets.clear();
    m_queue.reset();
    m_particleMgr.reset();
    m_dataMgr.reset();
}

void EffectSystem::configure()
{
    const EffectDataMgr::Settings& settings = m_dataMgr->settings();
    m_particleMgr->setParticleBudget(settings.maxParticles);
    m_particleMgr->setTicksPerSecond(settings.ticksPerSec);
    // No ticks a second leave the tick time 0: nothing is ever stepped.
    m_particleMgr->setTickTime(settings.ticksPerSec > 0 ? 1.0f / static_cast<float>(settings.ticksPerSec) : 0.0f);
    // update calls configure just while this value is 0, so setting it last ends the calls once
    // the budget and the tick values are in place.
    m_particleMgr->setConfigured(1);
}

void EffectSystem::update(float time)
{
    // The first call has no earlier time to measure from and so yields a step of 0, however large
    // the absolute time is.
    if (!m_hasPrevious) {
        m_previous = time;
        m_hasPrevious = true;
    }
    if (!m_enabled || !s_effectsOn) {
        // The time is followed even while switched off, so the pause is not made up for later: off
        // from 10 s to 70 s and on again at 70.5 s gives a step of 0.5, not 60.5.
        m_previous = time;
        return;
    }
    const float step = time - m_previous;
    m_previous = time;
    // Read once, before configure can change it: the frame that configures the manager neither
    // steps it nor fills units, and stepping starts with the next frame.
    const bool configured = m_particleMgr->configured() != 0;
    if (configured) {
        m_particleMgr->update(step);
    } else if (m_dataMgr->settings().loaded != 0) {
        configure();
    }
    // Dispatching after the step and before fillUnits lets messages queued by this step take
    // effect in the units filled in the same frame.
    m_queue->dispatchAll();
    if (configured) {
        m_particleMgr->fillUnits();
    }
}

void EffectSystem::createLocatorSet(const char* assetName, const RenderableInterface& renderable)
{
    // The map hashes and compares the pointer, not the text, so each key and each lookup has to go
    // through internName. A null name counts as the empty one.
    const char* key = internName(assetName != nullptr ? assetName : "");
    if (m_locatorSets.contains(key)) {
        return;
    }
    auto set = Core::makeRef<LocatorSet>(key);
    const std::uint32_t count = renderable.nodeCount();
    for (std::uint32_t i = 0; i < count; ++i) {
        set->addNode(renderable.nodeName(i), renderable.nodeMatrix(i));
    }
    m_locatorSets.emplace(key, std::move(set));
}

// The set stays owned by the map, which drops its sets only in the destructor; callers get a plain
// pointer without a reference.
LocatorSet* EffectSystem::locatorSet(const char* assetName) const
{
    const auto found = m_locatorSets.find(internName(assetName != nullptr ? assetName : ""));
    return found != m_locatorSets.end() ? found->second.get() : nullptr;
}

void EffectSystem::attachLocatorAssets(const char* assetName, Render::Device* device, AssetDatabase& assets,
                                       RenderableInterface& owner, const char* childAssetName, std::int32_t n)
{
    const LocatorSet* set = locatorSet(assetName);
    if (set == nullptr || n <= 0) {
        return;
    }
    const char* child = internName(childAssetName != nullptr ? childAssetName : "");
    const std::uint32_t kind = Locator::kindOf(Locator::ChildAsset);
    std::int32_t attached = 0;
    for (const Core::RefPtr<Locator>& locator : set->locators()) {
        if (attached >= n) {
            break;
        }
        if (locator->kind() != kind || locator->name() != child) {
            continue;
        }
        // A match counts before its asset is looked up, so one without a mesh still uses up a
        // place. With n = 2 and three matches, the first lacking a mesh group, only the second is
        // drawn.
        ++attached;
        const Core::RefPtr<Asset> asset = assets.asset(locator->name());
        if (!asset || asset->meshGroups.empty()) {
            continue;
        }
        if (const auto renderable = createRenderMeshComponent(asset->meshGroups[0], device)) {
            owner.copyUnits(locator->nodeName(), *renderable);
        }
    }
}

// Each child-asset locator gets a mesh component of its own, even where several name the same
// asset, and just the asset's first mesh group is used.
void EffectSystem::attachAllLocatorAssets(Render::Device* device, AssetDatabase& assets, RenderableInterface& owner,
                                          const char* assetName)
{
    const LocatorSet* set = locatorSet(assetName);
    if (set == nullptr) {
        return;
    }
    const std::uint32_t kind = Locator::kindOf(Locator::ChildAsset);
    for (const Core::RefPtr<Locator>& locator : set->locators()) {
        if (locator->kind() != kind) {
            continue;
        }
        const Core::RefPtr<Asset> asset = assets.asset(locator->name());
        if (!asset || asset->meshGroups.empty()) {
            continue;
        }
        if (const auto renderable = createRenderMeshComponent(asset->meshGroups[0], device)) {
            owner.copyUnits(locator->nodeName(), *renderable);
        }
    }
}

Core::RefPtr<Render::ParticleSystem> EffectSystem::createParticleSystem(std::uint32_t effectId, Render::Device* device,
                                                                       bool shared)
{
    const Render::ParticleData* data = m_dataMgr->particleData(effectId);
    if (data == nullptr) {
        return {};
    }
    // Makes the primary and the secondary system alike: a shared one is flagged and kept off the
    // manager's list, any other is added to it.
    const auto make = [&]() {
        Core::RefPtr<Render::ParticleSystem> system = m_particleMgr->create<Render::ParticleSystem>();
        if (!system) {
            return system;
        }
        if (shared) {
            system->setFlags(Render::ParticleSystem::kShared);
        } else {
            m_particleMgr->addSystem(system.get());
        }
        return system;
    };
    Core::RefPtr<Render::ParticleSystem> system = make();
    if (!system) {
        return {};
    }
    system->setEffectId(effectId);
    // An effect that spawns nothing, or whose spawned effect is unknown, is treated as a plain
    // one: it gets no secondary and is bound without a queue.
    const Render::ParticleData* spawnData =
        data->system.spawnEnabled != 0 ? m_dataMgr->particleData(data->system.spawnId) : nullptr;
    if (spawnData != nullptr) {
        if (Core::RefPtr<Render::ParticleSystem> secondary = make()) {
            secondary->setFlags(Render::ParticleSystem::kSpawned);
            // The secondary must not emit by itself; it is bound to the same queue as the primary,
            // over which it is triggered.
            secondary->clearFlags(Render::ParticleSystem::kEmitting);
            secondary->bind(m_queue.get(), spawnData);
            secondary->setEffectId(data->system.spawnId);
            if (Render::ParticleUnit* unit = secondary->unit()) {
                unit->setupUnit(device, spawnData->system.particleMax);
            }
            system->setSecondary(secondary.get());
        }
        system->bind(m_queue.get(), data);
    } else {
        system->bind(nullptr, data);
    }
    if (Render::ParticleUnit* unit = system->unit()) {
        unit->setupUnit(device, data->system.particleMax);
    }
    return system;
}

// Call this once on a system from createParticleSystem, with the same effect id; a second call
// would add the emitters and forces again.
void EffectSystem::buildParticleSystem(Render::ParticleSystem& system, std::uint32_t effectId,
                                       const anim::Transform& transform, std::int32_t n)
{
    const Render::ParticleData* data = m_dataMgr->particleData(effectId);
    if (data == nullptr) {
        return;
    }
    const kit::Matrix4 local = transform.toMatrix();
    // An n of 0 or less still gives one emitter for each record; two records with n = 3 give six
    // emitters.
    const std::int32_t repeats = std::max(n, 1);
    for (const Render::ParticleEmitterRecord& record : data->emitters) {
        for (std::int32_t k = 0; k < repeats; ++k) {
            if (const auto emitter = m_particleMgr->create<Render::ParticleEmitter>(record.type)) {
                // The emitter gets the address of the record inside the effect data, not of a
                // copy. This works across reloads because the data manager sizes the record lists
                // just once.
                emitter->setRecord(&record);
                emitter->setLocalTransform(local);
                system.addEmitter(emitter.get());
            }
        }
    }
    for (const Render::ParticleForceRecord& record : data->forces) {
        const auto force = m_particleMgr->create<Render::ParticleForce>(record.type);
        if (!force) {
            continue;
        }
        force->setRecord(&record);
        // A negative type means that the force has no volume. The test has to come before the
        // cast, which would turn -1 into 4294967295.
        if (record.volume.type >= 0) {
            if (const auto volume =
                    m_particleMgr->create<Render::ForceVolume>(static_cast<std::uint32_t>(record.volume.type))) {
                volume->setRecord(&record.volume);
                force->setVolume(volume.get());
            }
        }
        system.addForce(force.get());
    }
    Render::ParticleSystem* secondary = system.secondary();
    if (const auto animator = m_particleMgr->create<Render::ParticleAnimator>(data->animator.type)) {
        if (secondary != nullptr) {
            animator->setSpawn(m_queue.get(), secondary);
        }
        animator->setData(data);
        system.setAnimator(animator.get());
    }
    if (secondary != nullptr) {
        // The secondary is filled by the same method, each of its records repeated emittersUsed
        // times. The clamp keeps the cast from going negative: 0xFFFFFFFF would become -1 and so
        // end up as a single repeat. A secondary made by createParticleSystem has no secondary of
        // its own, so the recursion stops there.
        buildParticleSystem(*secondary, data->system.spawnId, transform,
                            static_cast<std::int32_t>(std::min<std::uint32_t>(data->system.emittersUsed, 0x7FFFFFFF)));
    }
    // The run-in comes last because it needs the emitters, forces and animator in place. The
    // secondary has by then done its own run-in, inside the recursive call.
    if (data->system.initialTime > Render::kParticleEpsilon) {
        system.advance(data->system.initialTime);
    }
}

void EffectSystem::registerEffectComponent(Render::Device* device, AssetDatabase& assets, EffectComponent& component)
{
    if (m_registered.contains(&component)) {
        Core::raiseReport(EffectHandle::kReportChannel, "EffectSystem", __LINE__,
                          "Components::EffectSystem::registerEffectComponent",
                          "Failed to register effect component to shared effects. Was already registered!");
        return;
    }
    // Has to live through the whole loop, since its units hold the materials that shareSystem is
    // offered.
    PoolMaterials materials(assets, device);
    bool shared = false;
    for (const Core::RefPtr<Render::ParticleSystem>& system : component.systems()) {
        const Render::ParticleData* data = system->data();
        if (data == nullptr || data->system.name != kSharedEffect) {
            continue;
        }
        m_particleMgr->shareSystem(system.get(), device, &materials, m_dataMgr->particleData(system->effectId()),
                                   m_queue.get());
        system->setFlags(Render::ParticleSystem::kShared);
        shared = true;
    }
    // A component without a smoke system is left out without a report, so unregistering it later
    // raises the "could not be found" report.
    if (shared) {
        component.setRegistered(true);
        m_registered.emplace(&component, Core::RefPtr<EffectComponent>(&component));
    }
}

// Clears the shared flag on every system of the component, not just the smoke ones. Removing the
// entry from m_registered is left to the callers.
void EffectSystem::unregister(EffectComponent& component)
{
    component.setRegistered(false);
    for (const Core::RefPtr<Render::ParticleSystem>& system : component.systems()) {
        system->clearFlags(Render::ParticleSystem::kShared);
    }
}

void EffectSystem::unregisterEffectComponent(EffectComponent& component)
{
    const auto found = m_registered.find(&component);
    if (found == m_registered.end()) {
        Core::raiseReport(EffectHandle::kReportChannel, "EffectSystem", __LINE__,
                          "Components::EffectSystem::unregisterEffectComponent",
                          "Registered effect component could not be found!");
        return;
    }
    unregister(component);
    // The entry's reference may be the component's last.
    const Core::RefPtr<EffectComponent> held = std::move(found->second);
    m_registered.erase(found);
}

void EffectSystem::unregisterAllEffectComponents()
{
    std::unordered_map<const EffectComponent*, Core::RefPtr<EffectComponent>> held;
    // Emptying the member first means that m_registered is not being iterated while components are
    // changed or, at the end of the method, released.
    held.swap(m_registered);
    for (auto& [key, component] : held) {
        unregister(*component);
    }
}

} // namespace Components
