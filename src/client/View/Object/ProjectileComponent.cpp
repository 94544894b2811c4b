/*
 * Keeps a projectile's object in line with its database record. Placing sets the pose at once;
 * after that each time step message reads position and velocity again and starts a timed move to
 * them. Both derive the turn from the velocity, whose length does not matter.
 */
#include "client/View/Object/ProjectileComponent.h"

#include "client/Simulation/MessageSimuTimeStep.h"
#include "client/View/Object/BattleShipComponent.h"
#include "client/View/Object/ComponentSupport.h"
#include "database/Battles/Projectile.h"

#include <cmath>
#include <numbers>

namespace Client {

namespace {

constexpr float kPi = std::numbers::pi_v<float>;
constexpr std::uint32_t kTimeStepKind = 0x25;

} // namespace

ProjectileComponent::ProjectileComponent(Database::Projectile* record, ClientData* client)
    : LogicInterface(kClassName), m_record(record), m_client(client)
{
}

ProjectileComponent::~ProjectileComponent() = default;

anim::Quaternion ProjectileComponent::orientation(const anim::Vector4& direction)
{
    anim::Vector4 d{direction.x, direction.y, direction.z, 0.0f};
    // Without this test a shot with no velocity would be divided by its zero length.
    if (anim::length3(d) != 0.0f) {
        d = anim::normalised3(d);
    }
    // (0, 0, -1) × d.
    anim::Vector4 axis{d.y, -d.x, 0.0f, 0.0f};
    if (anim::length3(axis) == 0.0f) {
        return anim::Quaternion::identity();
    }
    axis = anim::normalised3(axis);
    // The dot product of (0, 0, -1) and the direction. A velocity of (5, 0, 0) gives the axis (0,
    // -1, 0), cosine 0 and a quarter turn.
    const float cosine = -d.z;
    // Rounding can push the cosine just past 1 or -1, where acos would return NaN.
    float angle = cosine >= 1.0f ? 0.0f : cosine <= -1.0f ? kPi : std::acos(cosine);
    if (angle < 0.0f) {
        angle += 2.0f * kPi;
    }
    return anim::Quaternion::fromAxisAngle(axis, angle);
}

void ProjectileComponent::place()
{
    if (m_client == nullptr || owner() == nullptr || !m_record) {
        return;
    }
    const Database::Vector4& at = m_record->position();
    const Database::Vector4& v = m_record->velocity();
    ComponentSupport::setPose(owner(), ComponentSupport::mapToWorld(m_client, {at.x, at.y, at.z, at.w}),
                              orientation({v.x, v.y, v.z, 0.0f}));
}

void ProjectileComponent::onMessage(const Core::Message& message)
{
    // The message kind sits in bits 8 to 15 of the id, so the low byte is ignored: 0x2500 and
    // 0x2513 both pass.
    if (((message.id() >> 8) & 0xFFu) != kTimeStepKind || m_client == nullptr || owner() == nullptr || !m_record) {
        return;
    }
    const Database::Vector4& at = m_record->position();
    const Database::Vector4& v = m_record->velocity();
    ComponentSupport::moveTo(owner(), ComponentSupport::mapToWorld(m_client, {at.x, at.y, at.z, at.w}),
                             orientation({v.x, v.y, v.z, 0.0f}),
                             ComponentSupport::stepLength(m_client) * BattleShipComponent::kGlideSteps);
}

void ProjectileComponent::getSubscriptions(std::vector<std::uint32_t>& ids) { ids.push_back(MessageSimuTimeStep::kId); }

} // namespace Client
