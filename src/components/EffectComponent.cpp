/*
 * Creates the particle systems of one asset's effects and switches, places and steps them for its
 * owner. The constructor does the building: for each particle-system locator it makes a system,
 * applies materials and adds the emitters whose locators share its name. All later calls work on
 * m_systems, picking a system by index or every system by effect name. Position messages copy the
 * owner's transform to the systems, and the destructor stops them before dropping its references.
 */
#include "components/EffectComponent.h"

#include "components/Asset/Asset.h"
#include "components/Asset/AssetDatabase.h"
#include "components/EffectSystem.h"
#include "components/Effects/EffectDataMgr.h"
#include "components/Locator.h"
#include "components/Messages.h"
#include "components/Object.h"
#include "core/Hash.h"
#include "render/Particles/ParticleSystem.h"
#include "render/Particles/ParticleSystemMgr.h"

#include <algorithm>
#include <cstring>

namespace Components {

namespace {

// The system's emitting flag.
void setSystemEmitting(Render::ParticleSystem& system, bool on)
{
    if (on) {
        system.setFlags(Render::ParticleSystem::kEmitting);
    } else {
        system.clearFlags(Render::ParticleSystem::kEmitting);
    }
}

// The flag and every emitter of the system.
void setEmittersEnabled(Render::ParticleSystem& system, bool on)
{
    // A system's flag and its emitters' switches are separate states; this sets both to the same
    // value.
    setSystemEmitting(system, on);
    for (const auto& emitter : system.emitters()) {
        emitter->setEnabled(on);
    }
}

bool isEffect(const Render::ParticleSystem& system, const char* name)
{
    // A null name or a system without data matches nothing, so the calls that take a name then
    // leave every system alone.
    return name != nullptr && system.data() != nullptr && system.data()->system.name == name;
}

kit::Matrix4 translation(const Render::ParticleVector& position)
{
    kit::Matrix4 m = kit::identity4();
    // Elements 12 to 14 are the translation row of a row-vector matrix.
    m[12] = position[0];
    m[13] = position[1];
    m[14] = position[2];
    return m;
}

} // namespace

EffectInterface::EffectInterface(const char* className) : Component(kInterfaceName, className) {}

EffectInterface::~EffectInterface() = default;

std::int32_t EffectInterface::emitterCount(const char*, bool) const { return 0; }

EffectComponent::EffectComponent(Render::Device* device, EffectSystem& effects, AssetDatabase& assets,
                                 const Component* source, const char* assetName)
    : EffectInterface(kClassName), m_particleMgr(effects.particleMgr()), m_dataMgr(effects.dataMgr())
{
    const LocatorSet* set = effects.locatorSet(assetName);
    // Without a locator set the component stays empty, and its later calls find no system to work
    // on.
    if (set == nullptr) {
        return;
    }
    const Object* object = source != nullptr ? source->owner() : nullptr;
    // The new systems start at the source's owner, or at the origin when there is no source or it
    // has no owner.
    const kit::Matrix4 placement = object != nullptr ? object->transform().toMatrix() : kit::identity4();
    const std::uint32_t systemKind = Locator::kindOf(Locator::ParticleSystem);
    const std::uint32_t emitterKind = Locator::kindOf(Locator::ParticleEmitter);
    const char* fallback = internName(AssetDatabase::kFallbackName);
    for (const Core::RefPtr<Locator>& locator : set->locators()) {
        if (locator->kind() != systemKind) {
            continue;
        }
        // The id is a hash of the locator's name, and the same value is used below to build the
        // emitters.
        const std::uint32_t effectId = Core::hashString(0, locator->name());
        Core::RefPtr<Render::ParticleSystem> system = effects.createParticleSystem(effectId, device, false);
        if (!system) {
            continue;
        }
        m_systems.push_back(system);
        const Core::RefPtr<Asset> asset = assets.asset(locator->name());
        // The material is applied only when the asset exists, has an effect material and the
        // system has a unit to receive it. Otherwise the system is kept without this step.
        if (const AssetMaterial* material = asset ? EffectSystem::effectMaterial(*asset) : nullptr;
            material != nullptr && system->unit() != nullptr) {
            AssetDatabase::createEffectUnit(*material, device, *system->unit());
        }
        const Render::ParticleData* data = system->data();
        if (Render::ParticleSystem* secondary = system->secondary(); secondary != nullptr && data != nullptr) {
            const Core::RefPtr<Asset> spawned = assets.asset(data->system.spawnName.c_str());
            // An asset bearing the fallback name counts the same as no asset. The fallback name is
            // interned so that it can be compared with the asset's name directly.
            if (!spawned || spawned->name() == fallback) {
                // Dropped: it dies out at once instead of waiting for particles it never gets.
                secondary->clearFlags(Render::ParticleSystem::kEmitting);
                secondary->setFlags(Render::ParticleSystem::kHasEmitted);
                system->setSecondary(nullptr);
            } else if (const AssetMaterial* material = EffectSystem::effectMaterial(*spawned);
                       material != nullptr && secondary->unit() != nullptr) {
                AssetDatabase::createEffectUnit(*material, device, *secondary->unit());
            }
        }
        if (data != nullptr && data->system.worldSpace != 0) {
            // One flag serves the whole component: a single world-space system makes onMessage
            // pass the placement to the emitters of every system.
            m_worldSpace = true;
        }
        system->setTransform(placement);
        // Goes through the whole set again for each system, so the order of locators in the file
        // does not matter. Two emitter locators with the system's name lead to two build calls.
        for (const Core::RefPtr<Locator>& emitter : set->locators()) {
            if (emitter->kind() == emitterKind && emitter->name() == locator->name()) {
                effects.buildParticleSystem(*system, effectId, emitter->transform(), 1);
            }
        }
    }
}

EffectComponent::~EffectComponent()
{
    m_registered = false;
    for (const Core::RefPtr<Render::ParticleSystem>& system : m_systems) {
        // The flags are changed while the component still holds its references. A system without
        // particles gets the same mark as a dropped secondary above, while one with particles only
        // stops emitting.
        system->clearFlags(Render::ParticleSystem::kShared);
        if (system->particleCount() == 0) {
            system->setFlags(Render::ParticleSystem::kHasEmitted);
        }
        system->clearFlags(Render::ParticleSystem::kEmitting);
    }
    m_systems.clear();
}

void EffectComponent::getSubscriptions(std::vector<std::uint32_t>& ids)
{
    ids.push_back(componentMessageId(ComponentMessageKind::PositionSet, owner()->messageNumber()));
}

void EffectComponent::onMessage(const Core::Message& message)
{
    const auto kind = static_cast<std::uint8_t>(message.id() >> 8);
    // While effects are switched off the move is not passed on, and the systems keep their old
    // placement until a position message arrives with effects on.
    if (kind != static_cast<std::uint8_t>(ComponentMessageKind::PositionSet) || owner() == nullptr ||
        !EffectSystem::effectsOn()) {
        return;
    }
    const kit::Matrix4 placement = owner()->transform().toMatrix();
    for (const Core::RefPtr<Render::ParticleSystem>& system : m_systems) {
        if (m_worldSpace) {
            for (const auto& emitter : system->emitters()) {
                emitter->setFrameTransform(placement);
            }
        }
        system->setTransform(placement);
    }
}

bool EffectComponent::isEmitting(std::uint32_t index) const
{
    // The range test comes first, so an unknown index answers false.
    return index < m_systems.size() && m_systems[index]->has(Render::ParticleSystem::kEmitting);
}

void EffectComponent::setEffectEmitting(const char* name, bool on)
{
    for (const Core::RefPtr<Render::ParticleSystem>& system : m_systems) {
        if (!isEffect(*system, name)) {
            continue;
        }
        setEmittersEnabled(*system, on);
        // Only switching on steps the system; switching off leaves its particles as they are.
        if (on) {
            system->advance(kStartStep);
        }
    }
}

void EffectComponent::playEffectAt(const char* name, bool on, const Parameters& parameters)
{
    // The position becomes each emitter's local transform, separate from the placement that
    // onMessage gives the system.
    const kit::Matrix4 local = translation(parameters.position);
    for (const Core::RefPtr<Render::ParticleSystem>& system : m_systems) {
        if (!isEffect(*system, name)) {
            continue;
        }
        setSystemEmitting(*system, on);
        for (const auto& emitter : system->emitters()) {
            emitter->setEnabled(on);
            emitter->setDirectionOverride(parameters.direction);
            // A factor that is not above the epsilon, or a count of zero or less, means no change:
            // the emitter keeps its current value or limit. The direction and position have no
            // such test and are set on each call.
            if (parameters.factor > Render::kParticleEpsilon) {
                emitter->setValue(parameters.factor);
            }
            if (parameters.count > 0) {
                emitter->setLimitOverride(parameters.count);
            }
            emitter->setLocalTransform(local);
            system->advance(kStartStep);
        }
    }
}

void EffectComponent::setEmitting(std::uint32_t index, bool on)
{
    if (index >= m_systems.size()) {
        return;
    }
    // Changes the system's flag alone. The emitters keep their own switches, unlike in
    // setAllEmitting.
    setSystemEmitting(*m_systems[index], on);
}

std::int32_t EffectComponent::emitterCount(const char* name, bool last) const
{
    std::int32_t count = 0;
    for (const Core::RefPtr<Render::ParticleSystem>& system : m_systems) {
        if (isEffect(*system, name)) {
            count = static_cast<std::int32_t>(system->emitters().size());
            // When several systems share the name, last picks which one counts. With 2 emitters in
            // the first and 5 in the second, false gives 2 and true gives 5; without a match the
            // result is 0.
            if (!last) {
                break;
            }
        }
    }
    return count;
}

void EffectComponent::setActiveEmitters(const char* name, std::int32_t n)
{
    for (const Core::RefPtr<Render::ParticleSystem>& system : m_systems) {
        if (!isEffect(*system, name)) {
            continue;
        }
        const auto& emitters = system->emitters();
        // Signed 64-bit values let a negative n compare correctly with the size. For 5 emitters, n
        // = 2 enables emitters 0 and 1 and disables the rest, n = 9 is cut to 5, and n = 0 or -1
        // disables all and clears the system's flag.
        const std::int64_t k = std::min<std::int64_t>(n, static_cast<std::int64_t>(emitters.size()));
        for (std::size_t i = 0; i < emitters.size(); ++i) {
            emitters[i]->setEnabled(static_cast<std::int64_t>(i) < k);
        }
        setSystemEmitting(*system, k > 0);
        if (k > 0) {
            system->advance(kStartStep);
        }
    }
}

void EffectComponent::setAllEmitting(bool on)
{
    for (const Core::RefPtr<Render::ParticleSystem>& system : m_systems) {
        setEmittersEnabled(*system, on);
    }
}

void EffectComponent::advance(std::uint32_t index, float seconds)
{
    if (index < m_systems.size()) {
        m_systems[index]->advance(seconds);
    }
}

void EffectComponent::listEffects(std::vector<const char*>& out) const
{
    for (const Core::RefPtr<Render::ParticleSystem>& system : m_systems) {
        if (system->data() != nullptr) {
            // Interned so that the pointer does not depend on the system's own string; without a
            // string database internName returns that string's text itself. Systems sharing a name
            // are listed once each, so the output may hold duplicates.
            out.push_back(internName(system->data()->system.name.c_str()));
        }
    }
}

} // namespace Components
