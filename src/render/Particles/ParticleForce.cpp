/*
 * Changes particle velocities by forces taken from effect records, and tests points against a
 * spherical volume. update() must run before apply() in a step: it works out the strength and, for
 * a linear force, the vector that apply() then uses on each particle. Both kinds of force ask
 * acts() first, which looks at strength and age but not at the volume.
 */
#include "render/Particles/ParticleForce.h"

#include "render/BaseParameter.h"

#include <algorithm>
#include <cmath>

namespace Render {

ParticleForce::ParticleForce() = default;

ParticleForce::~ParticleForce() = default;

void ParticleForce::update(float dt, const kit::Matrix4&)
{
    // Only the acceleration is scaled by time: 10 over 0.1 s plus a velocity of 2 gives a strength
    // of 3.
    const float strength = m_record != nullptr ? m_record->acceleration * dt + m_record->velocity : 0.0f;
    m_strength.fill(strength);
}

void ParticleForce::apply(float, Particle&) {}

void ParticleForce::bindWind(BaseParameter* wind)
{
    m_wind = wind;
    m_options = wind != nullptr ? static_cast<std::uint8_t>(m_options | kUseWind)
                                : static_cast<std::uint8_t>(m_options & ~kUseWind);
}

bool ParticleForce::acts(const Particle& particle) const
{
    if (m_record == nullptr || std::fabs(m_strength[0]) < kParticleEpsilon) {
        return false;
    }
    // Both bounds are exclusive, and a negative timeMax means no upper bound. The default timeMin
    // of -1 lets a particle of age 0 through.
    return particle.age > m_record->timeMin && (m_record->timeMax < 0.0f || particle.age < m_record->timeMax);
}

void LinearForce::update(float dt, const kit::Matrix4& m)
{
    // The base sets m_strength, which scales the vector below, so it has to come first.
    ParticleForce::update(dt, m);
    if (m_record == nullptr) {
        return;
    }
    ParticleVector direction = m_record->direction;
    const auto* wind = m_wind ? static_cast<const float*>(m_wind->getData()) : nullptr;
    // Wind replaces the record's direction; if its data is null or shorter than two floats, the
    // record's direction stays.
    if ((m_options & kUseWind) != 0 && wind != nullptr && m_wind->getDataSize() >= 2 * sizeof(float)) {
        direction = {wind[0], 0.0f, wind[1], 0.0f};
    }
    if (m_record->worldSpace != 0) {
        // Into the system's space: the transpose of the system's transform.
        ParticleVector turned{};
        for (std::size_t row = 0; row < 4; ++row) {
            turned[row] = direction[0] * m[4 * row] + direction[1] * m[4 * row + 1] + direction[2] * m[4 * row + 2] +
                          direction[3] * m[4 * row + 3];
        }
        direction = turned;
    }
    for (std::size_t i = 0; i < 4; ++i) {
        m_forceVector[i] = direction[i] * m_strength[i];
    }
}

void LinearForce::apply(float, Particle& particle)
{
    if (!acts(particle)) {
        return;
    }
    std::array<float, 3> v{};
    for (std::size_t i = 0; i < 3; ++i) {
        // Direction (1, 0, 0) at speed 3 plus a force of (0, 4, 0) gives speed 5 along (0.6, 0.8,
        // 0). If the sum is zero, the old direction is kept.
        v[i] = m_forceVector[i] + particle.direction[i] * particle.speed;
    }
    const float length = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
    particle.speed = length;
    if (length != 0.0f) {
        for (std::size_t i = 0; i < 3; ++i) {
            particle.direction[i] = v[i] / length;
        }
    }
}

void DragForce::apply(float, Particle& particle)
{
    if (acts(particle)) {
        particle.speed = std::max(0.0f, particle.speed - m_strength[0]);
    }
}

bool Sphere::contains(const std::array<float, 3>& point) const
{
    if (m_record == nullptr) {
        return false;
    }
    float distance = 0.0f;
    for (std::size_t i = 0; i < 3; ++i) {
        const float d = point[i] - m_record->center[i];
        distance += d * d;
    }
    return m_radiusSquared > distance;
}

void Sphere::setRecord(const ParticleVolumeRecord* record)
{
    m_record = record;
    // The square is stored here while the centre is read on each test, so a radius changed in the
    // record counts only after another setRecord().
    m_radiusSquared = record != nullptr ? record->radius * record->radius : 0.0f;
}

} // namespace Render
