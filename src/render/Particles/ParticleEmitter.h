#pragma once
#include "core/ReferencedObject.h"
#include "platform/kit/Matrix4.h"
#include "render/Particles/Particle.h"
#include "render/Particles/ParticleData.h"

#include <cstdint>

namespace Core {
class MT19937;
} // namespace Core

namespace Render {

// Creates the particles of one emitter record: owes particles by rate and by the way travelled,
// counts them against the limit and gives each its place, direction, colour, size, speed, life
// and rotation. The base only counts; PointEmitter and VolumeEmitter place particles.
class ParticleEmitter : public Core::ReferencedObject {
public:
    static constexpr const char* kTypeName = "Render::ParticleEmitter";

    enum Override : std::uint8_t { kRateOverride = 0x1, kDirectionOverride = 0x2, kValueOverride = 0x4 };
    enum State : std::uint32_t { kReloadCopy = 0x1, kRecordReplaced = 0x2, kHasEmitted = 0x4, kEnabled = 0x8 };

    // The generator is the manager's and outlives the emitter.
    explicit ParticleEmitter(Core::MT19937* generator);
    ~ParticleEmitter() override;

    // Adds this step's particles to the owed ones and returns them (0 when disabled).
    virtual float owedCount(float dt);
    virtual float owed() const { return m_owed; }
    // Placement matrix = frame × local (row vectors); position = the record's position placed.
    virtual void updatePlacement(float dt);
    virtual void emit(Particle& particle);
    // Takes the record's reload marker when it changed or the record was replaced.
    virtual void refreshRecord();
    virtual const ParticleEmitterRecord* record() const { return m_record; }
    virtual void setRecord(const ParticleEmitterRecord* record);

    bool isEnabled() const { return (m_state & kEnabled) != 0; }
    void setEnabled(bool enabled);
    std::uint32_t state() const { return m_state; }
    std::uint32_t emitted() const { return m_emitted; }

    void setRate(float particlesPerSecond);
    void setDirectionOverride(const ParticleVector& direction);
    void setValue(float value);
    void clearOverrides(std::uint8_t overrides) { m_overrides &= static_cast<std::uint8_t>(~overrides); }
    std::uint8_t overrides() const { return m_overrides; }
    // Used only when above 0.
    void setLimitOverride(std::int32_t limit) { m_limitOverride = limit; }

    const kit::Matrix4& localTransform() const { return m_local; }
    void setLocalTransform(const kit::Matrix4& transform) { m_local = transform; }
    const kit::Matrix4& frameTransform() const { return m_frame; }
    void setFrameTransform(const kit::Matrix4& transform) { m_frame = transform; }
    const kit::Matrix4& placement() const { return m_placement; }
    const ParticleVector& position() const { return m_position; }
    const ParticleVector& path() const { return m_path; }

    // Starts the emitter again at the point, throwing along the direction (a spawn message).
    void restartAt(const ParticleVector& point, const ParticleVector& direction);

protected:
    // The has-emitted mark and the limit; false when the emitter is (now) disabled.
    bool countEmission();
    // The generator's next draw in 0 … 1.
    float draw();
    // The limit in force: the override when above 0, else the record's.
    std::uint32_t limit() const;
    // Direction, colour, size, speed, life and rotation after the position; the owed count.
    void finishParticle(Particle& particle, bool pointEmitter);

    float m_owed = 0.0f;
    const ParticleEmitterRecord* m_record = nullptr;
    std::uint8_t m_overrides = 0;
    float m_rate = 0.0f;
    ParticleVector m_directionOverride{};
    float m_value = 0.0f;
    std::int32_t m_limitOverride = -1;
    kit::Matrix4 m_local;
    kit::Matrix4 m_frame;
    kit::Matrix4 m_placement;
    ParticleVector m_position{};
    ParticleVector m_previousPosition{};
    ParticleVector m_path{};
    std::uint32_t m_emitted = 0;
    std::uint32_t m_state = kEnabled;
    Core::MT19937* m_generator;
};

// Places each particle on the way the emitter travelled in the last step.
class PointEmitter : public ParticleEmitter {
public:
    using ParticleEmitter::ParticleEmitter;
    void emit(Particle& particle) override;
};

// Places each particle in the box of the record's dimension from the emitter's position.
class VolumeEmitter : public ParticleEmitter {
public:
    using ParticleEmitter::ParticleEmitter;
    void emit(Particle& particle) override;
};

// p × m with all four components (row vector).
ParticleVector transformRow(const ParticleVector& p, const kit::Matrix4& m);

} // namespace Render
