#pragma once
#include "components/Component.h"
#include "core/RefPtr.h"
#include "render/Particles/ParticleData.h"

#include <cstdint>
#include <vector>

namespace Render {
class Device;
class ParticleSystem;
class ParticleSystemMgr;
} // namespace Render

namespace Components {

class AssetDatabase;
class EffectDataMgr;
class EffectSystem;

// What game code plays effects through, by effect name: a scene object's particle systems,
// stored under "EffectInterface".
class EffectInterface : public Component {
public:
    static constexpr const char* kInterfaceName = "EffectInterface";

    // The argument of playEffectAt.
    struct Parameters {
        Render::ParticleVector position{}; // each emitter's place (identity rotation)
        Render::ParticleVector direction{};
        float factor = 0.0f;  // the emitters' value, used only above 1.1920929e-7
        std::int32_t count = 0; // the emitters' particle limit, used only above 0
    };

    ~EffectInterface() override;

    // The system's emitting flag; false for an index without a system.
    virtual bool isEmitting(std::uint32_t index) const = 0;
    // Every system of the effect: emitting and every emitter on or off.
    virtual void setEffectEmitting(const char* name, bool on) = 0;
    virtual void playEffectAt(const char* name, bool on, const Parameters& parameters) = 0;
    virtual void setEmitting(std::uint32_t index, bool on) = 0;
    // The first n emitters of every system of the effect on, the rest off.
    virtual void setActiveEmitters(const char* name, std::int32_t n) = 0;
    virtual void setAllEmitting(bool on) = 0;
    // The emitters of the first (or the last) system of the effect; 0 without one.
    virtual std::int32_t emitterCount(const char* name, bool last) const;
    // Whole ticks of the particle manager within the seconds.
    virtual void advance(std::uint32_t index, float seconds) = 0;
    // Appends each system's interned effect name, in order.
    virtual void listEffects(std::vector<const char*>& out) const = 0;
    virtual bool isRegistered() const = 0;
    virtual void setRegistered(bool registered) = 0;

protected:
    explicit EffectInterface(const char* className);
};

// A scene object's particle systems: one per particle-system locator of its asset's mesh, each
// with the emitters of the emitter locators of its name. Follows its object's moves.
class EffectComponent final : public EffectInterface {
public:
    static constexpr const char* kClassName = "EffectComponent";
    // Seconds a system is advanced by when it is switched on.
    static constexpr float kStartStep = 0.05f;

    // The source is a component of the object (its owner's transform places the systems); the
    // systems come from the effect system's locator set of the asset.
    EffectComponent(Render::Device* device, EffectSystem& effects, AssetDatabase& assets, const Component* source,
                    const char* assetName);
    ~EffectComponent() override;

    void getSubscriptions(std::vector<std::uint32_t>& ids) override;
    // The owner's position: while the effects are switched on, every system follows it.
    void onMessage(const Core::Message& message) override;

    bool isEmitting(std::uint32_t index) const override;
    void setEffectEmitting(const char* name, bool on) override;
    void playEffectAt(const char* name, bool on, const Parameters& parameters) override;
    void setEmitting(std::uint32_t index, bool on) override;
    void setActiveEmitters(const char* name, std::int32_t n) override;
    void setAllEmitting(bool on) override;
    std::int32_t emitterCount(const char* name, bool last) const override;
    void advance(std::uint32_t index, float seconds) override;
    void listEffects(std::vector<const char*>& out) const override;
    bool isRegistered() const override { return m_registered; }
    void setRegistered(bool registered) override { m_registered = registered; }

    const std::vector<Core::RefPtr<Render::ParticleSystem>>& systems() const { return m_systems; }
    bool worldSpace() const { return m_worldSpace; }

private:
    // The systems share the manager's clock and the data's records: both stay while they do.
    Core::RefPtr<Render::ParticleSystemMgr> m_particleMgr;
    Core::RefPtr<EffectDataMgr> m_dataMgr;
    std::vector<Core::RefPtr<Render::ParticleSystem>> m_systems;
    bool m_worldSpace = false;
    bool m_registered = false;
};

} // namespace Components
