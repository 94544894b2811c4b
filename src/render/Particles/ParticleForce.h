#pragma once
#include "core/RefPtr.h"
#include "core/ReferencedObject.h"
#include "platform/kit/Matrix4.h"
#include "render/BaseParameter.h"
#include "render/Particles/ForceVolume.h"
#include "render/Particles/Particle.h"
#include "render/Particles/ParticleData.h"

#include <array>
#include <cstdint>

namespace Render {


// Changes the speed and direction of the particles of a system, optionally only inside a
// volume, while their age lies within the record's time range. The base changes nothing.
class ParticleForce : public Core::ReferencedObject {
public:
    static constexpr const char* kTypeName = "Render::ParticleForce";
    static constexpr std::uint8_t kUseWind = 0x1;

    ParticleForce();
    ~ParticleForce() override;

    // The strength of this step (and, for a linear force, its force vector); m is the system's
    // transform.
    virtual void update(float dt, const kit::Matrix4& m);
    virtual const ParticleForceRecord* record() const { return m_record; }
    virtual void setRecord(const ParticleForceRecord* record) { m_record = record; }
    virtual void apply(float dt, Particle& particle);

    ForceVolume* volume() const { return m_volume.get(); }
    void setVolume(ForceVolume* volume) { m_volume = volume; }
    // The force's direction follows the x and z of the parameter's first two floats ("g_wind").
    void bindWind(BaseParameter* wind);
    std::uint8_t options() const { return m_options; }
    float strength() const { return m_strength[0]; }
    const ParticleVector& forceVector() const { return m_forceVector; }

protected:
    // The strength counts and the particle's age lies within the time range.
    bool acts(const Particle& particle) const;

    const ParticleForceRecord* m_record = nullptr;
    std::uint8_t m_options = 0;
    Core::RefPtr<BaseParameter> m_wind;
    Core::RefPtr<ForceVolume> m_volume;
    std::array<float, 4> m_strength{};
    ParticleVector m_forceVector{};
};

// Adds its force vector to the particle's velocity once per step (not scaled by the step).
class LinearForce : public ParticleForce {
public:
    void update(float dt, const kit::Matrix4& m) override;
    void apply(float dt, Particle& particle) override;
};

// Takes its strength off the particle's speed, down to 0.
class DragForce : public ParticleForce {
public:
    void apply(float dt, Particle& particle) override;
};

} // namespace Render
