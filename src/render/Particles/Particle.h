#pragma once
#include <array>
#include <cstdint>

namespace Render {

// One particle of a system, in the system's space (world space for a world-space effect).
struct Particle {
    std::array<float, 3> position{};
    float size = 0.0f;                 // half the edge of its quad
    std::array<float, 3> direction{};  // unit length
    std::uint32_t colour = 0;          // ARGB
    float speed = 0.0f;                // units per second along the direction
    float rotationSpeed = 0.0f;        // radians per second
    float rotation = 0.0f;             // radians
    float life = 0.0f;                 // seconds
    float age = 0.0f;                  // seconds

    // Dead once its age has passed its life.
    bool isDead() const { return age > life; }
};

// The smallest life or strength that counts as not zero.
inline constexpr float kParticleEpsilon = 1.1920929e-7f;

} // namespace Render
