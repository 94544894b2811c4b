/*
 * Turns a battle record's pose into the motion of a ship's object. place sets the pose at once,
 * while a time-step message runs step, which derives the swell from the simulation time, glides
 * the object, poses sails and yards through the rig and finally checks for a sunk ship. Both paths
 * return early without a client, an owner or a record, so step uses all three unchecked.
 */
#include "client/View/Object/BattleShipComponent.h"

#include "client/Simulation/MessageSimuTimeStep.h"
#include "client/View/Object/ComponentSupport.h"
#include "client/View/Object/ObjectLookups.h"
#include "components/Asset/Asset.h"
#include "components/Object.h"
#include "components/RenderMeshComponent.h"
#include "database/Battles/SeaBattle.h"
#include "database/Battles/SeaBattleShip.h"
#include "database/Fleet/Ship.h"

#include <cmath>
#include <numbers>

namespace Client {

namespace {

constexpr float kPi = std::numbers::pi_v<float>;
constexpr float kRollAmplitude = kPi * 0.01f;
constexpr float kPitchAmplitude = kPi * 0.02f;
// The second byte of a message id names its kind; 0x25 is the simulation time step.
constexpr std::uint32_t kTimeStepKind = 0x25;

anim::Vector4 pointOf(const Database::Vector4& v) { return {v.x, v.y, v.z, v.w}; }

// Corrects by at most one full turn, which suffices for inputs between −3π and 3π: 1.5π becomes
// −0.5π.
float wrapped(float angle)
{
    if (angle > kPi) {
        angle -= 2.0f * kPi;
    } else if (angle < -kPi) {
        angle += 2.0f * kPi;
    }
    return angle;
}

} // namespace

BattleShipComponent::BattleShipComponent(Database::SeaBattleShip* record, ClientData* client)
    : LogicInterface(kClassName), m_record(record), m_client(client)
{
    const std::uint32_t seed = ComponentSupport::instanceSeed(client);
    // Two separate bytes of the seed let roll and pitch run out of step: 0x1234 gives roll phase
    // 0x34 = 52 and pitch phase 0x12 = 18.
    m_rollPhase = static_cast<std::uint8_t>(seed & 0xFFu);
    m_pitchPhase = static_cast<std::uint8_t>((seed >> 8) & 0xFFu);
    const Database::Ship* ship = record != nullptr ? record->ship() : nullptr;
    m_rig.init(ship != nullptr ? ship->type() : Database::Ship::kNoType, ObjectLookup::rulesOf(client), true, false);
    // Starting from the present time keeps the first step's dt down to the time since
    // construction.
    m_lastTime = ComponentSupport::simulationTime(client);
}

BattleShipComponent::~BattleShipComponent() = default;

void BattleShipComponent::getSubscriptions(std::vector<std::uint32_t>& ids) { ids.push_back(MessageSimuTimeStep::kId); }

void BattleShipComponent::place()
{
    if (m_client == nullptr || owner() == nullptr || !m_record) {
        return;
    }
    const Database::ShipPose& pose = m_record->pose();
    ComponentSupport::setPose(owner(), ComponentSupport::mapToWorld(m_client, pointOf(pose.position)),
                              ComponentSupport::aboutVertical(pose.heading));
}

void BattleShipComponent::onMessage(const Core::Message& message)
{
    if (((message.id() >> 8) & 0xFFu) != kTimeStepKind) {
        return;
    }
    if (m_client == nullptr || owner() == nullptr || !m_record) {
        return;
    }
    step();
}

void BattleShipComponent::step()
{
    const float t = ComponentSupport::simulationTime(m_client);
    const float dt = t - m_lastTime;
    m_lastTime = t;

    // The time is reduced to one turn, and each phase byte shifts its sine by up to just under
    // half a turn: 128 adds π/2. Roll peaks at 0.01π, or 1.8 degrees, and pitch at twice that.
    const float phase = std::fmod(t, 2.0f * kPi);
    m_roll = std::sin(phase + kPi * static_cast<float>(m_rollPhase) / 256.0f) * kRollAmplitude;
    m_pitch = std::sin(phase + kPi * static_cast<float>(m_pitchPhase) / 256.0f) * kPitchAmplitude;

    const Database::ShipPose& pose = m_record->pose();
    const Database::SeaBattle* battle = m_record->battle();
    m_rig.setSail(static_cast<float>(m_record->sailLevel()) * kSailQuarter, dt);
    if (battle != nullptr) {
        m_rig.turnYards(wrapped(battle->windAngle() - pose.heading));
    }

    const anim::Quaternion rotation = ComponentSupport::aboutVertical(pose.heading) *
                                      ComponentSupport::about(1, 0, 0, m_roll) *
                                      ComponentSupport::about(0, 0, 1, m_pitch);
    ComponentSupport::moveTo(owner(), ComponentSupport::mapToWorld(m_client, pointOf(pose.position)), rotation,
                             ComponentSupport::stepLength(m_client) * kGlideSteps);

    Components::RenderableInterface* renderable = ComponentSupport::renderableOf(owner());
    if (renderable != nullptr && renderable->unitCount() >= 1 && renderable->nodeCount() > 1) {
        m_rig.apply(*renderable);
        if (battle != nullptr) {
            m_rig.setWind(pointOf(battle->windDirection()), rotation);
        }
    }

    // The record stays in the battle until the battle ends: only the object goes, asked once.
    const Database::Ship* ship = m_record->ship();
    // Depth and hit points must both agree, so a ship that has lost its last hit points keeps its
    // object while it sinks.
    if (!m_removalAsked && pose.position.y < kSunkDepth && ship != nullptr && ship->hitPoints() == 0) {
        m_removalAsked = true;
        ComponentSupport::requestRemoval(m_client, owner());
    }
}

} // namespace Client
