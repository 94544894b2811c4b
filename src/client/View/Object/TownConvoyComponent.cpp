/*
 * Moves a ship model between two harbour points by one number, m_progress, which each simulation
 * step raises while the ship arrives and lowers while it leaves. A step first settles the
 * direction from the convoy's state, then poses the ship, sets sails and rig, and only afterwards
 * computes the sway and progress that the next step will show. Binding the rig is retried until
 * the mesh has its nodes, and the course is then applied again. Smoke and fire follow the convoy's
 * condition.
 */
#include "client/View/Object/TownConvoyComponent.h"

#include "client/ClientData.h"
#include "client/Simulation/MessageSimuTimeStep.h"
#include "client/Ui/Observation.h"
#include "client/State/StateMgr.h"
#include "client/View/Object/ComponentSupport.h"
#include "client/View/Object/ObjectLookups.h"
#include "client/View/Object/ObjectMessage.h"
#include "client/View/Object/PathFollower.h"
#include "components/Asset/Asset.h"
#include "components/EffectComponent.h"
#include "components/Object.h"
#include "components/RenderMeshComponent.h"
#include "database/Fleet/Convoy.h"
#include "database/Towns/Town.h"
#include "shared/DbAccess/ShipCosts.h"
#include "shared/DbAction/Convoy/ConvoyChanges.h"
#include "shared/SeaBattle/SeaBattleGeometry.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace Client {

namespace {

constexpr float kPi = std::numbers::pi_v<float>;
// Radians: 1.8 degrees to either side for roll, 3.6 for pitch.
constexpr float kRollAmplitude = kPi * 0.01f;
constexpr float kPitchAmplitude = kPi * 0.02f;
constexpr const char* kSmokeEffect = "smoke_ship";
constexpr const char* kFireEffect = "fire";

float headingOfVector(const anim::Vector4& v) { return Shared::headingAngle({v.x, v.y, v.z, v.w}); }

// Gives both end points the same height, so every position interpolated between them stays level.
anim::Vector4 atWaterline(anim::Vector4 point)
{
    point.y = TownConvoyComponent::kWaterline;
    return point;
}

bool riggable(const Components::RenderableInterface* renderable)
{
    return renderable != nullptr && renderable->unitCount() >= 1 && renderable->nodeCount() > 1;
}

} // namespace

TownConvoyComponent::TownConvoyComponent(Database::Convoy* convoy, std::uint8_t shipType, const TownBerth& berth,
                                         ClientData* client)
    : LogicInterface(kClassName), m_client(client), m_convoy(convoy), m_shipType(shipType), m_berth(berth),
      m_approach(atWaterline(ComponentSupport::mapToWorld(client, berth.approach))),
      m_berthPoint(atWaterline(ComponentSupport::mapToWorld(client, berth.berth))),
      m_progress(berth.startAtSea ? 0.0f : 1.0f), m_lastTime(ComponentSupport::simulationTime(client))
{
    // The bow points from approach to berth even when the ship starts at its berth, matching
    // m_arriving's initial true.
    m_heading = ComponentSupport::aboutVertical(headingOfVector(m_berthPoint - m_approach));
    m_rig.init(shipType, ObjectLookup::rulesOf(client), berth.startAtSea, true);
    const std::uint32_t seed = ComponentSupport::instanceSeed(client);
    // Two separate seed bytes shift roll and pitch, so ships with different seeds sway out of step
    // with each other.
    m_k1 = static_cast<std::uint8_t>(seed & 0xFFu);
    m_k2 = static_cast<std::uint8_t>(seed >> 8);
}

TownConvoyComponent::~TownConvoyComponent() = default;

void TownConvoyComponent::getSubscriptions(std::vector<std::uint32_t>& ids)
{
    ids.push_back(ObjectMessage::objectCompleteId(owner() != nullptr ? owner()->messageNumber() : 0));
    ids.push_back(MessageSimuTimeStep::kId);
}

// Snaps to one of the two end points: any progress below 1 restarts at the approach point, so a
// passage under way is not preserved.
void TownConvoyComponent::place()
{
    if (m_client == nullptr || owner() == nullptr) {
        return;
    }
    if (m_progress >= 1.0f) {
        m_progress = 1.0f;
        ComponentSupport::setPose(owner(), m_berthPoint, m_heading);
    } else {
        m_progress = 0.0f;
        ComponentSupport::setPose(owner(), m_approach, m_heading);
    }
}

// Leaves m_progress alone, so a ship that turns round continues from where it is.
void TownConvoyComponent::setCourse(bool arriving)
{
    m_arriving = arriving;
    const anim::Vector4 course = arriving ? m_berthPoint - m_approach : m_approach - m_berthPoint;
    const float angle = headingOfVector(course);
    m_heading = ComponentSupport::aboutVertical(angle);
    // The yards take the wind's angle relative to the course, wrapped because the plain difference
    // can exceed half a turn.
    m_rig.turnYards(wrapAngle(headingOfVector(m_berth.wind) - angle));
    m_rig.setWind(m_berth.wind, m_heading);
}

bool TownConvoyComponent::applyRig()
{
    Components::RenderableInterface* renderable = ComponentSupport::renderableOf(owner());
    return riggable(renderable) && m_rig.apply(*renderable);
}

void TownConvoyComponent::onMessage(const Core::Message& message)
{
    // step() relies on this check and uses the client and convoy without testing them again.
    if (m_client == nullptr || !m_convoy || owner() == nullptr) {
        return;
    }
    if (message.id() == ObjectMessage::objectCompleteId(owner()->messageNumber())) {
        // Yards and wind follow the course from the moment the rig has its bones.
        if (applyRig()) {
            setCourse(m_arriving);
        }
    } else if (const auto* step = dynamic_cast<const MessageSimuTimeStep*>(&message)) {
        this->step(step->seconds());
    }
}

void TownConvoyComponent::step(float time)
{
    const float dt = time - m_lastTime;
    m_lastTime = time;

    const StateMgr* state = m_client->getStateMgr();
    const Database::Town* here = state != nullptr ? state->observation().town() : nullptr;
    if (!m_arriving && here != nullptr && m_convoy->location() == here) {
        setCourse(true);
    }
    // Tested after the location, so a convoy that is still in this town but already has a target
    // cell ends up leaving.
    if (m_arriving && m_convoy->targetCell().x != Database::SeaMapCell::kNone) {
        setCourse(false);
    }

    anim::Vector4 position = m_berthPoint;
    float sailTarget = 0.0f;
    if (!m_arriving || m_progress < 1.0f) {
        // Below 0 the same formula carries the ship on past the approach point: at -1 it is a full
        // passage length beyond it.
        position = m_approach + (m_berthPoint - m_approach) * m_progress;
        sailTarget = 1.0f;
        if (!m_arriving && m_progress <= -1.0f && !m_removalRequested) {
            // The convoy lives on at sea: only its object goes.
            m_removalRequested = true;
            ComponentSupport::requestRemoval(m_client, owner());
        }
    }
    ComponentSupport::moveTo(owner(), position,
                             m_heading * ComponentSupport::about(1, 0, 0, m_roll) *
                                 ComponentSupport::about(0, 0, 1, m_pitch),
                             ComponentSupport::stepLength(m_client) * kGlideSteps);
    m_rig.setSail(sailTarget, dt);
    if (applyRig()) {
        setCourse(m_arriving);
    }

    // Whole turns are dropped without changing the sines. The seed byte adds from 0 to just under
    // half a turn: 128 adds a quarter turn, so at phase 0 the sway is at its peak.
    const float phase = std::fmod(m_lastTime, 2.0f * kPi);
    m_roll = std::sin(phase + kPi * static_cast<float>(m_k1) / 256.0f) * kRollAmplitude;
    m_pitch = std::sin(phase + kPi * static_cast<float>(m_k2) / 256.0f) * kPitchAmplitude;

    if (!(m_arriving && m_progress >= 1.0f)) {
        const float passage = ComponentSupport::stepLength(m_client) * static_cast<float>(kHarbourPassageSteps);
        // A step length of 0 would divide by zero; progress then stays put. Otherwise a step of
        // normal length changes it by 1/40 = 0.025, so leaving takes 40 steps to the approach
        // point and 80 to removal.
        if (passage > 0.0f) {
            m_progress += (m_arriving ? dt : -dt) / passage;
            m_progress = std::min(m_progress, 1.0f);
        }
    }

    // The initial -1 forces one reading on the first step; later the condition is read only during
    // repairs. At 0.5 the ship smokes without burning, at 0.1 it does both, and at exactly 0.6
    // neither.
    if (m_conditionSeen < 0.0f || m_convoy->mode() == Shared::kInPortRepairing) {
        const float condition = Shared::DbAccess::convoyCondition(*m_convoy);
        if (condition != m_conditionSeen) {
            if (auto* effects = ObjectLookup::componentOf<Components::EffectInterface>(
                    owner(), Components::EffectInterface::kInterfaceName)) {
                effects->setEffectEmitting(Components::internName(kSmokeEffect), condition < kSmokeBelow);
                effects->setEffectEmitting(Components::internName(kFireEffect), condition < kFireBelow);
            }
            m_conditionSeen = condition;
        }
    }
}

} // namespace Client
