/*
 * Steers a flock of birds towards a shared target while pushing close neighbours apart. For each
 * bird, update turns both pulls into a change of velocity, damps it, holds a least speed, moves
 * the bird and derives its up vector, then passes the pose to a component of the bird kind. Birds
 * change in place one after another, so their order in the list affects the result.
 */
#include "client/View/Helper/BoidMan.h"

#include "client/View/Object/BirdComponent.h"
#include "client/View/Object/LogicInterface.h"

#include <algorithm>

namespace Client {

namespace {

constexpr float kLongestStep = 1.0f; // seconds
constexpr float kDamping = 0.3f;     // per second
constexpr float kAttraction = 5.0f;
constexpr float kSeparation = 3.0f;
constexpr float kPersonalSpace = 2.0f;
constexpr float kLeastSpeed = 6.0f;
// A change of velocity below this keeps the bird level.
constexpr float kLeastTurn = 0.001f;
constexpr anim::Vector4 kLevel{0.0f, 1.0f, 0.0f, 0.0f};

} // namespace

BoidMan::BoidMan() = default;
BoidMan::~BoidMan() = default;

void BoidMan::addBoid(const anim::Vector4& position, const anim::Vector4& velocity, LogicInterface* component)
{
    m_boids.push_back({position, velocity, kLevel, Core::RefPtr<LogicInterface>(component)});
}

void BoidMan::update(float dt)
{
    // Capping a long frame limits the jump and keeps the damping factor below from falling under
    // 0.7.
    dt = std::min(dt, kLongestStep);
    if (m_boids.empty()) {
        return;
    }
    const float keep = 1.0f - kDamping * dt;
    for (std::size_t i = 0; i < m_boids.size(); ++i) {
        Boid& boid = m_boids[i];
        anim::Vector4 toTarget = target - boid.position;
        const float distance = anim::length3(toTarget);
        if (distance != 0.0f) {
            toTarget = toTarget * (1.0f / distance);
        }
        anim::Vector4 steer = toTarget * kAttraction;

        // Later birds see the places the earlier ones took in this step.
        anim::Vector4 apart{};
        for (std::size_t j = 0; j < m_boids.size(); ++j) {
            if (j == i) {
                continue;
            }
            const anim::Vector4 d = m_boids[j].position - boid.position;
            const float dist = anim::length3(d);
            // Two birds at one place have no direction to part in: they leave it to the others.
            if (dist < kPersonalSpace && dist != 0.0f) {
                // The push grows as the gap closes: 1.5 long at a distance of 0.5, and fading to
                // nothing at 2.
                apart = apart - d * ((kPersonalSpace - dist) / dist);
            }
        }
        steer = steer + apart * kSeparation;
        steer.y += target.y + (target.y - boid.position.y);

        anim::Vector4 v = (boid.velocity + steer * dt) * keep;
        const float speed = anim::length3(v);
        // Checked after damping, so drag cannot slow a bird below the least speed; a speed of 3 is
        // doubled. A zero velocity has no direction to scale.
        if (speed < kLeastSpeed && speed != 0.0f) {
            v = v * (kLeastSpeed / speed);
        }
        boid.position = boid.position + v * dt;

        // Needs the old velocity, so the new one is stored only afterwards.
        const anim::Vector4 change = v - boid.velocity;
        const float turn = anim::length3(change);
        if (turn > kLeastTurn) {
            // Adding the level vector to the unit change leans the bird into its turn, 45 degrees
            // for a purely sideways change. A change straight down cancels it to zero, hence the
            // fallback to level.
            const anim::Vector4 up = change * (1.0f / turn) + kLevel;
            const float length = anim::length3(up);
            boid.up = length != 0.0f ? up * (1.0f / length) : kLevel;
        } else {
            boid.up = kLevel;
        }
        boid.velocity = v;

        if (boid.component && boid.component->logicType() == LogicInterface::kBird) {
            static_cast<BirdComponent*>(boid.component.get())->setPose(boid.up, boid.position, boid.velocity);
        }
    }
}

} // namespace Client
