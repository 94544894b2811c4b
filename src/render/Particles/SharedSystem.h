#pragma once
#include "platform/kit/Matrix4.h"
#include "render/Particles/ParticleSystem.h"

#include <vector>

namespace Render {

// A system of a shared pool: one simulated cloud drawn at the emitters of every owner that
// shows it, each place with its own matrix.
class SharedSystem : public ParticleSystem {
public:
    static constexpr const char* kTypeName = "Render::SharedSystem";

    struct Instance {
        Core::RefPtr<ParticleSystem> owner;
        std::uint32_t emitterIndex = 0;
        kit::Matrix4 matrix{}; // owner's emitter frame, then the owner's transform (row vectors)
    };

    SharedSystem(ParticleSystemMgr* manager, Core::RefPtr<SharedParticleUnit> unit);
    ~SharedSystem() override;

    // The ordinary step, then drops the instances of owners no longer shared and follows the
    // owners' transform changes.
    void update(float dt) override;

    void addInstance(ParticleSystem* owner, std::uint32_t emitterIndex);
    const std::vector<Instance>& instances() const { return m_instances; }
    // The particles written once for every instance whose owner's emitter is enabled.
    void fillShared();

    static kit::Matrix4 instanceMatrix(const ParticleSystem& owner, std::uint32_t emitterIndex);

private:
    static bool emitterEnabled(const Instance& instance);

    std::vector<Instance> m_instances;
};

} // namespace Render
