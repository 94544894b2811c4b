#pragma once
#include "core/ReferencedObject.h"
#include "render/Particles/ParticleData.h"

#include <array>

namespace Render {

// Limits a force to the particles inside it.
class ForceVolume : public Core::ReferencedObject {
public:
    static constexpr const char* kTypeName = "Render::ForceVolume";

    virtual bool contains(const std::array<float, 3>& point) const = 0;
    virtual const ParticleVolumeRecord* record() const = 0;
    virtual void setRecord(const ParticleVolumeRecord* record) = 0;
};

// The inside of a sphere about the record's centre (strictly inside).
class Sphere : public ForceVolume {
public:
    bool contains(const std::array<float, 3>& point) const override;
    const ParticleVolumeRecord* record() const override { return m_record; }
    void setRecord(const ParticleVolumeRecord* record) override;

private:
    const ParticleVolumeRecord* m_record = nullptr;
    float m_radiusSquared = 0.0f;
};

} // namespace Render
