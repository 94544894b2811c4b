/*
 * Advances single particles by one time step and prepares the random vectors that go with an
 * effect. setData() stores a pointer to the shared effect data and draws the variance vectors;
 * animate() then reads the animator part of that data for each particle it is given. Within a step
 * the colour, bounce and size come first, then the move, then the age, so fades see the age from
 * before the step and the move uses the direction and speed left by a bounce. Without data a
 * particle still turns, moves and ages.
 */
#include "render/Particles/ParticleAnimator.h"

#include "core/MT19937.h"
#include "render/Particles/CollisionMsg.h"
#include "render/Particles/ParticleSystem.h"

#include <algorithm>
#include <cmath>

namespace Render {

namespace {

constexpr float kTwoToMinus32 = 2.3283064365386963e-10f;

} // namespace

CollisionMsg::CollisionMsg(ParticleSystem* target, const ParticleVector& point, float speed,
                           const ParticleVector& direction)
    : Message(kId)
    , m_target(target)
    , m_point(point)
    , m_speed(speed)
    , m_direction(direction)
{
}

CollisionMsg::~CollisionMsg() = default;

ParticleAnimator::ParticleAnimator(Core::MT19937* generator) : m_generator(generator) {}

ParticleAnimator::~ParticleAnimator() = default;

void ParticleAnimator::setSpawn(Core::MessageQueue* queue, ParticleSystem* target)
{
    m_spawnQueue = queue;
    m_spawnTarget = target;
}

void ParticleAnimator::onSpawn(Particle& particle)
{
    if (m_data != nullptr && m_data->animator.fadeInPercentage > 0.0f) {
        particle.colour = m_data->animator.fadeInStart;
    }
}

void ParticleAnimator::update(float) {}

// Each channel is mixed as a fraction of 255 and cut down, not rounded: from 0x00 to 0xFF with k =
// 0.5 gives 127.5, stored as 127.
std::uint32_t ParticleAnimator::blend(std::uint32_t start, std::uint32_t end, float k)
{
    std::uint32_t packed = 0;
    for (int shift = 24; shift >= 0; shift -= 8) {
        const float s = static_cast<float>((start >> shift) & 0xFFu) / 255.0f;
        const float e = static_cast<float>((end >> shift) & 0xFFu) / 255.0f;
        const float mixed = s + (e - s) * k;
        // The clamp would let a NaN through, and converting that to an integer is undefined, so it
        // becomes 0 first.
        const float channel = std::isnan(mixed) ? 0.0f : std::clamp(mixed, 0.0f, 1.0f);
        packed |= static_cast<std::uint32_t>(channel * 255.0f) << shift;
    }
    return packed;
}

void ParticleAnimator::animate(float dt, Particle& p)
{
    if (std::fabs(p.rotationSpeed) > kParticleEpsilon) {
        p.rotation += p.rotationSpeed * dt;
    }
    if (m_data != nullptr) {
        const ParticleAnimatorRecord& a = m_data->animator;
        if (a.fades != 0) {
            const float life = p.life;
            const float age = p.age;
            const float fadeIn = a.fadeInPercentage * life;
            const float fadeOut = life * a.fadeOutPercentage;
            // With an age of 0 or more, this branch is reached only when fadeIn is above 0, so the
            // division has no zero divisor.
            if (age < fadeIn) {
                p.colour = blend(a.fadeInStart, a.fadeInEnd, age / fadeIn);
            } else if (fadeOut > 0.0f && age > life - fadeOut) {
                // A life of 10 s with a fade-out share of 0.2 starts fading at 8 s; at 9 s the
                // factor is 0.5. Between the two fades the colour is left as it is.
                p.colour = blend(a.fadeOutStart, a.fadeOutEnd, (age - (life - fadeOut)) / fadeOut);
            }
        }
        // An axis the file names outside x, y, z leaves the collision off.
        if (a.collisionEnabled != 0 && a.collisionAxis < 3) {
            const std::size_t axis = a.collisionAxis;
            const float d = a.collisionDirection;
            const float o = a.collisionOffset;
            const float at = p.position[axis];
            // A positive direction keeps particles above the offset, anything else keeps them
            // below it.
            if ((d > 0.0f && at < o) || (d <= 0.0f && at > o)) {
                p.direction[axis] = -p.direction[axis];
                // The threshold and the message use the speed from before the bounce factor, but
                // the direction already turned.
                if (m_spawnQueue && p.speed > 4.0f) {
                    // The plane's value always goes into y, whatever the axis.
                    const auto message = Core::makeRef<CollisionMsg>(
                        m_spawnTarget, ParticleVector{p.position[0], o * d, p.position[2], 0.0f}, p.speed,
                        ParticleVector{p.direction[0], p.direction[1], p.direction[2], 0.0f});
                    m_spawnQueue->post(*message);
                }
                p.speed *= a.collisionBounce;
            }
        }
        if (std::fabs(a.resize) > kParticleEpsilon) {
            p.size += a.resize * dt;
        }
    }
    for (std::size_t i = 0; i < 3; ++i) {
        p.position[i] += p.direction[i] * (p.speed * dt);
    }
    p.age += dt;
}

void ParticleAnimator::setData(const ParticleData* data)
{
    // Only the pointer is kept, so the data must outlive its use here. Old vectors are dropped
    // even when the new data is null or has no emitters.
    m_data = data;
    m_variance.clear();
    if (data == nullptr || data->emitters.empty()) {
        return;
    }
    const ParticleVector& first = data->emitters.front().direction;
    // Doubling the first emitter's direction makes it outweigh the random part, which lies in -1
    // to 1. A direction of (0, 1, 0) gives a y between 1 and 3 before normalising, so the vectors
    // all lean that way.
    const ParticleVector bias{2.0f * first[0], 2.0f * first[1], 2.0f * first[2], 2.0f * first[3]};
    m_variance.reserve(data->animator.varianceCount);
    for (std::uint32_t i = 0; i < data->animator.varianceCount; ++i) {
        const float r1 = static_cast<float>(m_generator->nextUInt32());
        const float r2 = static_cast<float>(m_generator->nextUInt32());
        const float r3 = static_cast<float>(m_generator->nextUInt32());
        // The draws are used in reverse, the third for x and the first for z; reordering them
        // changes the vectors a given generator state yields.
        ParticleVector v{2.0f * r3 * kTwoToMinus32 - 1.0f + bias[0], 2.0f * r2 * kTwoToMinus32 - 1.0f + bias[1],
                         2.0f * r1 * kTwoToMinus32 - 1.0f + bias[2], bias[3]};
        const float length = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
        if (length == 0.0f) {
            v = {};
        } else {
            // The fourth component is divided too, though it does not count towards the length.
            for (float& component : v) {
                component /= length;
            }
        }
        m_variance.push_back(v);
    }
}

} // namespace Render
