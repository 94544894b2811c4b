#include "client/View/Object/StormComponent.h"

#include "client/Simulation/MessageSimuTimeStep.h"
#include "client/View/Object/ComponentSupport.h"
#include "client/View/Object/ObjectLookups.h"
#include "components/Asset/Asset.h"
#include "components/Object.h"
#include "components/RenderMeshComponent.h"
#include "database/SeaMap/Storm.h"
#include "render/DeviceObjects/StateSet.h"
#include "render/Unit.h"
#include "shared/Data/Files/DataMgr.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace Client {

namespace {

constexpr const char* kColourName = "g_selectionColor";

} // namespace

StormComponent::StormComponent(Database::Storm* storm, ClientData* client, bool fadeIn)
    : LogicInterface(kClassName), m_storm(storm), m_client(client), m_alpha(fadeIn ? 0.0f : 1.0f)
{
}

StormComponent::~StormComponent() = default;

void StormComponent::getSubscriptions(std::vector<std::uint32_t>& ids) { ids.push_back(MessageSimuTimeStep::kId); }

anim::Vector4 StormComponent::worldPoint() const
{
    const Database::Mover& mover = m_storm->mover();
    anim::Vector4 point = ComponentSupport::mapToWorld(m_client, {mover.x(), 0.0f, mover.y(), 0.0f});
    point.y = kHeight;
    return point;
}

void StormComponent::place()
{
    if (m_client != nullptr && m_storm && owner() != nullptr) {
        ComponentSupport::setPose(owner(), worldPoint(), anim::Quaternion::identity());
        m_placeTime = ComponentSupport::simulationTime(m_client);
    }
    if (m_colour || owner() == nullptr) {
        return;
    }
    m_colour = Core::makeRef<Render::VectorParameter>(Components::internName(kColourName),
                                                      Render::Vector4{1.0f, 1.0f, 1.0f, m_alpha});
    if (Components::RenderableInterface* renderable = ComponentSupport::renderableOf(owner())) {
        for (std::uint32_t i = 0; i < renderable->unitCount(); ++i) {
            if (Render::Unit* unit = renderable->unit(i); unit != nullptr && unit->stateSet() != nullptr) {
                unit->stateSet()->add(m_colour.get());
            }
        }
    }
}

void StormComponent::onMessage(const Core::Message& message)
{
    const auto* step = dynamic_cast<const MessageSimuTimeStep*>(&message);
    if (step == nullptr || m_client == nullptr || !m_storm || owner() == nullptr || !m_storm->mover().isLinked()) {
        return;
    }
    const anim::Vector4 point = worldPoint();
    // Since placing, not since the last step.
    const float elapsed = step->seconds() - m_placeTime;
    if (m_alpha < 1.0f && m_colour) {
        m_alpha = std::min(m_alpha + kFadeRate * elapsed, 1.0f);
        m_colour->setValue({1.0f, 1.0f, 1.0f, m_alpha});
    }
    const Shared::DataMgr* rules = ObjectLookup::rulesOf(m_client);
    const float rate = rules != nullptr ? rules->seaMapMovement.stormSpeedRotation : 0.0f;
    const float angle = std::fmod(-elapsed * rate, 2.0f * std::numbers::pi_v<float>);
    ComponentSupport::moveTo(owner(), point, ComponentSupport::aboutVertical(angle),
                             ComponentSupport::stepLength(m_client) * kGlideSteps);
}

} // namespace Client
