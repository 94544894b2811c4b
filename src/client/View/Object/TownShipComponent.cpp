/*
 * Rocks a moored ship on the spot and puts its rig on the mesh. The constructor takes two phase
 * offsets from an instance seed, and place() turns the map position into the world position and
 * the first tilt. Each time step shows the tilt worked out by the step before and then computes
 * the next one, so place() has to run first. The rig is applied when the owner's object is
 * complete, and time steps keep trying as long as it is not bound.
 */
#include "client/View/Object/TownShipComponent.h"

#include "client/Simulation/MessageSimuTimeStep.h"
#include "client/View/Object/ComponentSupport.h"
#include "client/View/Object/ObjectLookups.h"
#include "client/View/Object/ObjectMessage.h"
#include "components/Asset/Asset.h"
#include "components/Object.h"
#include "components/RenderMeshComponent.h"
#include "database/Fleet/Ship.h"
#include "shared/Data/Files/DataMgr.h"

#include <cmath>
#include <numbers>

namespace Client {

namespace {

constexpr float kPi = std::numbers::pi_v<float>;
// About 3.6 degrees to either side; the pitch below swings twice as far, about 7.2 degrees.
constexpr float kRollAmplitude = kPi * 0.02f;
constexpr float kPitchAmplitude = kPi * 0.04f;

// The rig binds to a mesh with its units and more than the root node.
bool riggable(const Components::RenderableInterface* renderable)
{
    return renderable != nullptr && renderable->unitCount() >= 1 && renderable->nodeCount() > 1;
}

} // namespace

TownShipComponent::TownShipComponent(const anim::Vector4& position, Database::Ship* ship, float heading,
                                     ClientData* client)
    : LogicInterface(kClassName), m_ship(ship), m_client(client), m_position(position), m_heading(heading)
{
    const std::uint32_t seed = ComponentSupport::instanceSeed(client);
    // The two offsets use separate bits of the seed, the low 16 and the top 8. A seed of
    // 0x80004000 gives 16384 and 128, which become phases of a quarter and half of pi.
    m_h = static_cast<std::uint16_t>(seed & 0xFFFFu);
    m_k = static_cast<std::uint8_t>(seed >> 24);
    // Without a ship the rig is set up for kNoType, so a null ship is accepted here.
    m_rig.init(ship != nullptr ? ship->type() : Database::Ship::kNoType, ObjectLookup::rulesOf(client), false, true);
}

TownShipComponent::~TownShipComponent() = default;

void TownShipComponent::getSubscriptions(std::vector<std::uint32_t>& ids)
{
    ids.push_back(ObjectMessage::objectCompleteId(owner() != nullptr ? owner()->messageNumber() : 0));
    ids.push_back(MessageSimuTimeStep::kId);
}

void TownShipComponent::place()
{
    if (m_client == nullptr || owner() == nullptr) {
        return;
    }
    // Always from the map position, so that placing again does not move the ship.
    m_world = ComponentSupport::mapToWorld(m_client, m_position);
    // Must follow the conversion, whose height it replaces.
    m_world.y = kWaterline;
    ComponentSupport::setPose(owner(), m_world, ComponentSupport::aboutVertical(m_heading));
    // The same formula as in the time step with a swell of 0.
    m_roll = std::sin(kPi * static_cast<float>(m_h) / 65536.0f) * kRollAmplitude;
    m_pitch = std::sin(kPi * static_cast<float>(m_k) / 256.0f) * kPitchAmplitude;
}

void TownShipComponent::applyRig(int times)
{
    Components::RenderableInterface* renderable = ComponentSupport::renderableOf(owner());
    // A mesh that is not ready is left alone and the rig stays unbound, so the next time step
    // tries again.
    if (!riggable(renderable)) {
        return;
    }
    for (int i = 0; i < times; ++i) {
        m_rig.apply(*renderable);
    }
}

void TownShipComponent::onMessage(const Core::Message& message)
{
    if (m_client == nullptr || owner() == nullptr) {
        return;
    }
    if (message.id() == ObjectMessage::objectCompleteId(owner()->messageNumber())) {
        applyRig(1);
        return;
    }
    const auto* step = dynamic_cast<const MessageSimuTimeStep*>(&message);
    if (step == nullptr) {
        return;
    }
    // Uses the roll and pitch stored earlier, before they are renewed below.
    ComponentSupport::moveTo(owner(), m_world,
                             ComponentSupport::aboutVertical(m_heading) * ComponentSupport::about(1, 0, 0, m_roll) *
                                 ComponentSupport::about(0, 0, 1, m_pitch),
                             kRockGlide);
    if (!m_rig.bound()) {
        // Once to bind, once to set the bones from the bound pose.
        applyRig(2);
    }
    // The sine repeats after 2 pi, so wrapping the time causes no jump and keeps the argument
    // small: 10 seconds become about 3.72. One full rocking takes about 6.28 seconds.
    m_swell = std::fmod(step->seconds(), 2.0f * kPi);
    // Roll and pitch share the swell but have their own offsets, so they need not peak together.
    m_roll = std::sin(m_swell + kPi * static_cast<float>(m_h) / 65536.0f) * kRollAmplitude;
    m_pitch = std::sin(m_swell + kPi * static_cast<float>(m_k) / 256.0f) * kPitchAmplitude;
}

} // namespace Client
