#pragma once
#include "core/Messaging/MessageQueue.h"
#include "core/RefPtr.h"
#include "core/ReferencedObject.h"
#include "platform/animation/Transform.h"

#include <cstdint>
#include <unordered_map>

namespace Render {
class Device;
class ParticleSystem;
class ParticleSystemMgr;
} // namespace Render

namespace Components {

class Asset;
class AssetDatabase;
struct AssetMaterial;
class EffectComponent;
class EffectDataMgr;
class LocatorSet;
class RenderableInterface;

// The client's one home of particle effects: the effect data, the particle-system manager, the
// queue over which particle systems trigger each other, the locator sets of all assets and the
// effect components whose smoke is drawn from the shared pools. Main thread only.
class EffectSystem : public Core::ReferencedObject {
public:
    // The effect whose systems are drawn from the manager's shared pools.
    static constexpr const char* kSharedEffect = "smoke";

    EffectSystem();
    ~EffectSystem() override;

    // Once a frame with the frame's absolute time in seconds: configures the particle manager
    // once the settings have loaded, then steps it, delivers the spawn messages and fills the
    // units. Nothing advances while the effects are switched off.
    void update(float time);

    // The locator set of the asset, built from the renderable's nodes the first time.
    void createLocatorSet(const char* assetName, const RenderableInterface& renderable);
    // The asset's set; null when none was built.
    LocatorSet* locatorSet(const char* assetName) const;
    // Draws the asset of every child-asset locator at its node of the owner's renderable.
    void attachAllLocatorAssets(Render::Device* device, AssetDatabase& assets, RenderableInterface& owner,
                                const char* assetName);
    // The same for the first n child-asset locators of the child asset's name.
    void attachLocatorAssets(const char* assetName, Render::Device* device, AssetDatabase& assets,
                             RenderableInterface& owner, const char* childAssetName, std::int32_t n);

    // A new system of the effect bound to its data, with its unit (and a spawned secondary
    // system when the effect spawns one); null for an unknown effect. Unless shared the manager
    // steps it.
    Core::RefPtr<Render::ParticleSystem> createParticleSystem(std::uint32_t effectId, Render::Device* device,
                                                             bool shared);
    // Gives the system the effect's emitters (n times each, at least once) at the transform,
    // its forces and its animator; the secondary system likewise.
    void buildParticleSystem(Render::ParticleSystem& system, std::uint32_t effectId, const anim::Transform& transform,
                             std::int32_t n);

    // Hands the component's smoke systems to the shared pools.
    void registerEffectComponent(Render::Device* device, AssetDatabase& assets, EffectComponent& component);
    void unregisterEffectComponent(EffectComponent& component);
    void unregisterAllEffectComponents();

    // The material an effect's asset draws with: the first of its first mesh group; none without.
    static const AssetMaterial* effectMaterial(const Asset& asset);

    EffectDataMgr* dataMgr() const { return m_dataMgr.get(); }
    Render::ParticleSystemMgr* particleMgr() const { return m_particleMgr.get(); }
    Core::MessageQueue* queue() const { return m_queue.get(); }
    bool isEnabled() const { return m_enabled; }
    void setEnabled(bool enabled) { m_enabled = enabled; }
    std::size_t registeredCount() const { return m_registered.size(); }

    // The client's effects switch (from the user's options; on at start): while off, nothing
    // advances and no effect component follows its object.
    static bool effectsOn() { return s_effectsOn; }
    static void setEffectsOn(bool on) { s_effectsOn = on; }

private:
    void configure();
    void unregister(EffectComponent& component);

    std::unordered_map<const char*, Core::RefPtr<LocatorSet>> m_locatorSets;
    Core::RefPtr<EffectDataMgr> m_dataMgr;
    Core::RefPtr<Render::ParticleSystemMgr> m_particleMgr;
    Core::RefPtr<Core::MessageQueue> m_queue;
    std::unordered_map<const EffectComponent*, Core::RefPtr<EffectComponent>> m_registered;
    bool m_enabled = true;
    bool m_hasPrevious = false;
    float m_previous = 0.0f;

    static inline bool s_effectsOn = true;
};

} // namespace Components
