/*
 * Works out how many particles an emitter owes in each step and fills in every new one.
 * owedCount() adds to a fractional debt and records the way travelled; emit() in the derived
 * emitters passes the limit check in countEmission(), sets the position and lets finishParticle()
 * draw the rest and take one off the debt. Positions and directions go through the placement
 * matrix, so updatePlacement() must run after a transform or record changes and before particles
 * are emitted.
 */
#include "render/Particles/ParticleEmitter.h"

#include "core/MT19937.h"

#include <algorithm>
#include <cmath>

namespace Render {

namespace {

// Within 0.001 of the origin on x, y and z.
bool nearOrigin(const ParticleVector& p)
{
    return std::fabs(p[0]) < 0.001f && std::fabs(p[1]) < 0.001f && std::fabs(p[2]) < 0.001f;
}

} // namespace

// A fourth component of 1 picks up the translation in elements 12 to 14; with 0 it is ignored,
// which is what directions need.
ParticleVector transformRow(const ParticleVector& p, const kit::Matrix4& m)
{
    ParticleVector out{};
    for (std::size_t column = 0; column < 4; ++column) {
        out[column] = p[0] * m[column] + p[1] * m[4 + column] + p[2] * m[8 + column] + p[3] * m[12 + column];
    }
    return out;
}

ParticleEmitter::ParticleEmitter(Core::MT19937* generator)
    : m_local(kit::identity4())
    , m_frame(kit::identity4())
    , m_placement(kit::identity4())
    , m_generator(generator)
{
}

ParticleEmitter::~ParticleEmitter() = default;

void ParticleEmitter::setEnabled(bool enabled)
{
    m_state = enabled ? (m_state | kEnabled) : (m_state & ~kEnabled);
}

void ParticleEmitter::setRate(float particlesPerSecond)
{
    m_rate = particlesPerSecond;
    m_overrides |= kRateOverride;
}

void ParticleEmitter::setDirectionOverride(const ParticleVector& direction)
{
    m_directionOverride = direction;
    m_overrides |= kDirectionOverride;
}

void ParticleEmitter::setValue(float value)
{
    m_value = value;
    m_overrides |= kValueOverride;
}

std::uint32_t ParticleEmitter::limit() const
{
    if (m_limitOverride > 0) {
        return static_cast<std::uint32_t>(m_limitOverride);
    }
    return m_record != nullptr ? m_record->limit : 0;
}

float ParticleEmitter::owedCount(float dt)
{
    if (!isEnabled() || m_record == nullptr) {
        return 0.0f;
    }
    // The emitter's own place: the translation of its local transform.
    const ParticleVector current{m_local[12], m_local[13], m_local[14], m_local[15]};
    // A previous position at the origin stands for "none yet", so the first step after
    // construction or restartAt() counts no travelled way.
    if (nearOrigin(m_previousPosition)) {
        m_previousPosition = current;
    }
    float byPath = 0.0f;
    if (m_record->stepSize > 0.0f) {
        for (std::size_t i = 0; i < 4; ++i) {
            // The path points backwards, from the current place to the previous one, which lets
            // PointEmitter add a share of it to the current position.
            m_path[i] = m_previousPosition[i] - current[i];
        }
        const float length = std::sqrt(m_path[0] * m_path[0] + m_path[1] * m_path[1] + m_path[2] * m_path[2]);
        byPath = length / m_record->stepSize;
    }
    m_previousPosition = current;
    const float rate = (m_overrides & kRateOverride) != 0 ? m_rate : m_record->rateMin;
    // The larger of the two counts is added, not their sum. Moving 2 units with a step size of 0.5
    // owes 4, while a rate of 30 over 0.1 s owes 3, so 4 are added.
    m_owed += std::max(byPath, rate * dt);
    const std::uint32_t most = limit();
    // With a limit of 10, 8 emitted and 5 owed, the debt is cut to 2.
    if (most != 0 && static_cast<float>(m_emitted) + m_owed > static_cast<float>(most)) {
        // Never below 0: an override under the emitted count owes nothing.
        m_owed = std::max(0.0f, static_cast<float>(most) - static_cast<float>(m_emitted));
    }
    return m_owed;
}

void ParticleEmitter::updatePlacement(float)
{
    // The local transform applied first, then the frame (row vectors).
    m_placement = kit::multiply4(m_local, m_frame);
    if (m_record != nullptr) {
        m_position = transformRow(m_record->position, m_placement);
    }
}

// With a limit of 3 the first three calls count and return true; the fourth disables the emitter
// and returns false. A limit of 0 means no limit, and then m_emitted does not rise.
bool ParticleEmitter::countEmission()
{
    m_state |= kHasEmitted;
    const std::uint32_t most = limit();
    if (most != 0) {
        if (m_emitted < most) {
            ++m_emitted;
        } else {
            setEnabled(false);
        }
    }
    return isEnabled();
}

void ParticleEmitter::emit(Particle&) { countEmission(); }

float ParticleEmitter::draw() { return m_generator->nextFloat(); }

// Needs a record, which the callers check first. The order of the draws decides which random
// number feeds which property, so moving one changes the particles that follow from a given
// generator state.
void ParticleEmitter::finishParticle(Particle& particle, bool pointEmitter)
{
    const ParticleEmitterRecord& r = *m_record;
    const bool overridden = pointEmitter && (m_overrides & kDirectionOverride) != 0;
    const ParticleVector& around = overridden ? m_directionOverride : r.direction;
    const float r1 = draw();
    const float r2 = draw();
    const float r3 = draw();
    // Each axis strays by at most half its divergence to either side: a divergence of 2 gives -1
    // to 1.
    ParticleVector direction{around[0] + (r3 - 0.5f) * r.divergence[0], around[1] + (r2 - 0.5f) * r.divergence[1],
                             around[2] + (r1 - 0.5f) * r.divergence[2], 0.0f};
    // An override direction is used as given, without the placement matrix; the record's direction
    // is turned by it.
    if (!overridden) {
        direction = transformRow(direction, m_placement);
    }
    const float length =
        std::sqrt(direction[0] * direction[0] + direction[1] * direction[1] + direction[2] * direction[2]);
    for (std::size_t i = 0; i < 3; ++i) {
        particle.direction[i] = length != 0.0f ? direction[i] / length : direction[i];
    }
    particle.colour = r.colour;
    particle.size = r.sizeMin + (r.sizeMax - r.sizeMin) * draw();
    if (pointEmitter && (m_overrides & kValueOverride) != 0) {
        // A value of 10 gives speeds from 4 to 8.
        particle.speed = 0.4f * m_value + 0.4f * m_value * draw();
    } else {
        particle.speed = r.velocityMin + (r.velocityMax - r.velocityMin) * draw();
    }
    particle.life = r.lifeMin + (r.lifeMax - r.lifeMin) * draw();
    particle.age = 0.0f;
    particle.rotation = r.initialRotation;
    particle.rotationSpeed = r.rotationSpeedMin + (r.rotationSpeedMax - r.rotationSpeedMin) * draw();
    // The fraction stays for later steps: a debt of 2.4 is 0.4 after two particles.
    m_owed -= 1.0f;
}

void ParticleEmitter::refreshRecord()
{
    if (m_record == nullptr) {
        return;
    }
    // The kReloadCopy bit mirrors the record's toggle as last seen, so a difference shows that the
    // toggle has changed since.
    const std::uint32_t marker = m_record->reloadToggle != 0 ? std::uint32_t{kReloadCopy} : 0u;
    if ((m_state & kRecordReplaced) != 0 || (m_state & kReloadCopy) != marker) {
        m_state = (m_state & ~(kReloadCopy | kRecordReplaced)) | marker;
    }
}

void ParticleEmitter::setRecord(const ParticleEmitterRecord* record)
{
    m_record = record;
    m_state |= kRecordReplaced;
}

// Clearing the value override returns the speed to the record's range, while a rate or limit
// override stays in force.
void ParticleEmitter::restartAt(const ParticleVector& point, const ParticleVector& direction)
{
    setEnabled(true);
    m_previousPosition = {};
    m_owed = 0.0f;
    m_emitted = 0;
    m_frame[12] = point[0];
    m_frame[13] = point[1];
    m_frame[14] = point[2];
    m_directionOverride = direction;
    m_overrides = static_cast<std::uint8_t>((m_overrides | kDirectionOverride) & ~kValueOverride);
    if (m_record != nullptr) {
        m_position = transformRow(m_record->position, m_placement);
    }
}

void PointEmitter::emit(Particle& particle)
{
    // The count runs before the record test, so a call without a record still uses up the limit.
    // On a false result the particle is left untouched.
    if (!countEmission() || m_record == nullptr) {
        return;
    }
    // One draw serves all three axes, which keeps the point on the straight line travelled.
    const float along = draw();
    for (std::size_t i = 0; i < 3; ++i) {
        particle.position[i] = m_position[i] + m_path[i] * along;
    }
    finishParticle(particle, true);
}

void VolumeEmitter::emit(Particle& particle)
{
    if (!countEmission() || m_record == nullptr) {
        return;
    }
    for (std::size_t i = 0; i < 3; ++i) {
        // A separate draw for each axis fills the box, with the emitter's position as one corner
        // rather than the centre.
        particle.position[i] = m_position[i] + m_record->dimension[i] * draw();
    }
    finishParticle(particle, false);
}

} // namespace Render
