#pragma once
// The records of one particle effect as the particle systems read them: the system record, the
// force, emitter and animator records of an ".effect" file, held by the effect data manager and
// shared by every system of the effect. Names are our own strings; the file's name slots are not
// kept.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace Render {

using ParticleVector = std::array<float, 4>;

struct ParticleSystemRecord {
    std::string name;           // at most 63 characters
    ParticleVector position{};
    std::uint8_t spawnEnabled = 0;
    std::string spawnName;      // at most 63 characters
    std::uint32_t spawnId = 0;  // name hash of the spawn name
    std::uint32_t emittersUsed = 1;
    std::uint8_t worldSpace = 0;
    std::uint16_t particleMax = 0;
    ParticleVector atlas{};
    std::uint8_t emitOnCreation = 1;
    float initialTime = 0.0f; // seconds the systems are advanced by when made
};

struct ParticleVolumeRecord {
    std::int32_t type = -1; // -1: no volume
    ParticleVector center{};
    ParticleVector dimension{};
    float radius = 0.0f;
    float height = 0.0f;
    std::int32_t attachedTo = -1;
};

struct ParticleForceRecord {
    std::uint32_t type = 0; // 0 linear, 1 drag
    std::uint8_t worldSpace = 0;
    ParticleVector direction{};
    float velocity = 0.0f;
    float acceleration = 0.0f;
    float timeMin = -1.0f;
    float timeMax = -1.0f;
    std::int32_t param = -1; // 0 wind, 1 other, -1 none
    ParticleVolumeRecord volume;
};

struct ParticleEmitterRecord {
    std::uint32_t type = 0; // 0 point, 1 volume
    std::uint32_t limit = 0;
    std::uint8_t reloadToggle = 0;
    float lifeMax = 0.0f;
    float lifeMin = 0.0f;
    float sizeMax = 0.0f;
    float sizeMin = 0.0f;
    float velocityMax = 0.0f;
    float velocityMin = 0.0f;
    float rateMin = 0.0f; // particles per second
    float rateMax = 0.0f;
    float stepSize = 0.0f;
    ParticleVector direction{};
    ParticleVector divergence{};
    std::uint32_t colour = 0; // ARGB
    float initialRotation = 0.0f;
    float rotationSpeedMin = 0.0f;
    float rotationSpeedMax = 0.0f;
    ParticleVector position{};
    ParticleVector dimension{};
    std::int32_t param = -1;
};

// All zero when the file has no animator.
struct ParticleAnimatorRecord {
    std::uint32_t type = 0; // 1 leaf, 3 bow wave, else generic
    std::uint8_t fades = 0;
    float fadeInPercentage = 0.0f;
    std::uint32_t fadeInStart = 0;
    std::uint32_t fadeInEnd = 0;
    float fadeOutPercentage = 0.0f;
    std::uint32_t fadeOutStart = 0;
    std::uint32_t fadeOutEnd = 0;
    std::uint8_t collisionEnabled = 0;
    std::uint32_t collisionAxis = 0;  // 0 x, 1 y, 2 z
    float collisionDirection = 0.0f;  // +1 or -1
    float collisionOffset = 0.0f;
    float collisionBounce = 0.0f;     // 1 - friction
    std::uint16_t varianceCount = 0;
    float resize = 0.0f;              // size change per second
};

// One effect's data. After the first load the force and emitter arrays keep their counts and
// are never reallocated: systems keep pointers into them.
struct ParticleData {
    std::uint8_t loaded = 0;
    ParticleSystemRecord system;
    std::vector<ParticleForceRecord> forces;
    std::vector<ParticleEmitterRecord> emitters;
    ParticleAnimatorRecord animator;
};

} // namespace Render
