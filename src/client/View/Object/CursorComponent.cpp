/*
 * Runs the ghost of a building off the timer. The first tick that finds render units hooks one
 * tint parameter into their state sets, and the ticks after it call update(), which reads the
 * construction placement, recolours the ghost and moves the owner. When the type or the alternate
 * flag changes, update() goes through rebuildModel(), which clears m_tintApplied so that a later
 * tick prepares the new units in turn. place() enters update() directly, without waiting for the
 * tint.
 */
#include "client/View/Object/CursorComponent.h"

#include "client/ClientData.h"
#include "client/Ui/Observation.h"
#include "client/Ui/UiProxySet.h"
#include "client/Simulation/Simulation.h"
#include "client/State/StateMgr.h"
#include "client/View/Object/ObjectDecorations.h"
#include "client/View/Object/ObjectLookups.h"
#include "client/View/View.h"
#include "client/View/ViewMgr.h"
#include "components/Asset/Asset.h"
#include "components/Asset/AssetDatabase.h"
#include "components/EffectComponent.h"
#include "components/Messages.h"
#include "components/Object.h"
#include "components/RenderMeshComponent.h"
#include "components/SkeletonComponent.h"
#include "core/StringDatabase.h"
#include "platform/animation/Quaternion.h"
#include "render/DeviceObjects/StateSet.h"
#include "render/Unit.h"
#include "shared/Data/Files/DataMgr.h"

namespace Client {

namespace {

using ObjectLookup::componentOf;
using ObjectLookup::currentRegion;

using Components::internName;

// The tint's value from the preparing tick until an update with an active placement sets green or
// red.
constexpr Render::Vector4 kNeutral{1.0f, 1.0f, 1.0f, 1.0f};
constexpr Render::Vector4 kValid{0.0f, 1.0f, 0.0f, 1.0f};
constexpr Render::Vector4 kInvalid{1.0f, 0.0f, 0.0f, 1.0f};

} // namespace

// Without a generator m_random points at a member of this same object, so the pointer is valid
// only as long as the component stays where it is.
CursorComponent::CursorComponent(std::int32_t buildingType, ClientData* client, kit::Rand15* random)
    : LogicInterface(kClassName), m_buildingType(buildingType), m_client(client),
      m_random(random != nullptr ? random : &m_ownRandom)
{
}

CursorComponent::~CursorComponent() = default;

void CursorComponent::getSubscriptions(std::vector<std::uint32_t>& ids)
{
    ids.push_back(Components::MsgTimer::kId);
    // The position message's id is built from the owner's number, so the component must be
    // attached before its subscriptions are asked for; without an owner the number 0 is used.
    const std::uint32_t number = owner() != nullptr ? owner()->messageNumber() : 0;
    ids.push_back(Components::componentMessageId(Components::ComponentMessageKind::PositionSet, number));
}

void CursorComponent::onMessage(const Core::Message& message)
{
    // The message kind sits in bits 8 to 15 of the id: an id of 0x1234 would give kind 0x12.
    const auto kind = static_cast<Components::ComponentMessageKind>(static_cast<std::uint8_t>(message.id() >> 8));
    if (kind == Components::ComponentMessageKind::PositionSet) {
        ObjectDecorations::updateFlatTransform(owner());
        return;
    }
    if (kind != Components::ComponentMessageKind::Timer) {
        return;
    }
    if (m_tintApplied) {
        update();
        return;
    }
    auto* renderable =
        componentOf<Components::RenderableInterface>(owner(), Components::RenderableInterface::kInterfaceName);
    // Leaves m_tintApplied false, so the next tick tries again once the model has units.
    if (renderable == nullptr || renderable->unitCount() == 0) {
        return;
    }
    // The first tick only prepares: the ghost's units take the tint, its effects stay quiet.
    m_tint = Core::makeRef<Render::VectorParameter>(kTintName, kNeutral);
    // The units share the one parameter object, so a single setValue() in update() recolours the
    // whole ghost.
    for (std::uint32_t i = 0; i < renderable->unitCount(); ++i) {
        if (Render::Unit* unit = renderable->unit(i); unit != nullptr && unit->stateSet() != nullptr) {
            unit->stateSet()->add(m_tint.get());
        }
    }
    m_tintApplied = true;
    if (auto* effects = componentOf<Components::EffectInterface>(owner(), "EffectInterface")) {
        effects->setEmitting(0, false);
    }
}

void CursorComponent::update()
{
    UiProxySet* proxies = m_client != nullptr ? m_client->getUiProxies() : nullptr;
    if (proxies == nullptr || owner() == nullptr) {
        return;
    }
    UiProxyConstruction& construction = proxies->construction();
    if (!construction.placement().active) {
        return;
    }
    // Runs before the placement's fields are read below, so whatever it changes there already
    // counts in this tick.
    construction.update();
    const UiProxyConstruction::Placement& placement = construction.placement();
    if (m_tint) {
        m_tint->setValue(construction.isValid() ? kValid : kInvalid);
    }
    // A placement without a building type is treated as a decoration.
    const std::int32_t type = placement.hasBuildingType ? placement.buildingType : kDecoration;
    anim::Vector4 rows[3];
    anim::Quaternion::fromAxisAngle({0.0f, 1.0f, 0.0f, 0.0f}, placement.angle).toRows(rows[0], rows[1], rows[2]);
    anim::Vector4 position{placement.x, 0.0f, placement.z, 1.0f};
    const bool alternate = placement.mode < UiProxyConstruction::kAlternateModeLimit && placement.snap != 0;
    // Compared before the members are overwritten. As m_alternate starts out true, a first
    // placement without the alternate model rebuilds even if the type equals the constructor's.
    const bool rebuild = type != m_buildingType || alternate != m_alternate;
    m_buildingType = type;
    m_alternate = alternate;
    m_variant = 0;
    // Comes after the three members are stored, because rebuildModel() takes its choice from them
    // and not from arguments.
    if (rebuild) {
        rebuildModel();
    }
    ViewMgr* views = m_client->getViewMgr();
    if (View* view = views != nullptr ? views->currentView() : nullptr) {
        // If the view has no ground height for the spot, the ghost stays at height 0.
        float height = position.y;
        if (view->groundHeight(position.x, position.z, height)) {
            position.y = height;
        }
    }
    owner()->setTransform(anim::Transform(rows[0], rows[1], rows[2], position));
}

void CursorComponent::rebuildModel()
{
    Components::Object* object = owner();
    if (object == nullptr) {
        return;
    }
    // The new model's units do not carry the tint yet, so the preparing tick has to run again.
    m_tintApplied = false;
    const std::uint32_t region = currentRegion(m_client);
    // This name stays in force for types above kDecoration, such as 51, and when the simulation or
    // its rules are absent.
    const char* name = internName(kFallbackAsset);
    if (m_buildingType <= kDecoration) {
        const Simulation* simulation = m_client != nullptr ? m_client->getSimulation() : nullptr;
        if (const Shared::DataMgr* rules = simulation != nullptr ? simulation->rules() : nullptr) {
            // Decorations use m_variant, which update() sets to 0. Other types use 0 for the
            // alternate model and 1 otherwise, so type 12 with m_alternate false asks for variant
            // 1.
            const std::int32_t variant = m_buildingType == kDecoration ? m_variant : (m_alternate ? 0 : 1);
            name = rules->buildings.variantAsset(static_cast<std::uint32_t>(m_buildingType), region, variant);
        }
    }
    Components::AssetDatabase* assets = m_client != nullptr ? m_client->getAssetDatabase() : nullptr;
    const Core::RefPtr<Components::Asset> asset = assets != nullptr ? assets->asset(name) : Core::RefPtr<Components::Asset>{};
    Core::RefPtr<Components::RenderMeshComponent> renderable;
    if (asset && !asset->meshGroups.empty()) {
        // m_client needs no test here, since an asset can only have come from its database.
        renderable = Components::createRenderMeshComponent(asset->meshGroups.front(), m_client->getDevice());
    }
    // With no mesh to show, the previous model's mesh and skeleton must both go, or the old ghost
    // would stay on the object.
    if (!renderable) {
        object->removeInterface(internName(Components::RenderableInterface::kInterfaceName));
        object->removeInterface(internName(Components::PuppeteerInterface::kInterfaceName));
        return;
    }
    Core::RefPtr<Components::SkeletonComponent> skeleton;
    if (!asset->motionGraphs.empty()) {
        skeleton = Core::makeRef<Components::SkeletonComponent>(*asset, *m_random);
    }
    // Mesh and skeleton are both on the object before bindRenderable() is called.
    object->addInterface(renderable.get());
    if (skeleton) {
        object->addInterface(skeleton.get());
        skeleton->bindRenderable();
    } else {
        // Drops the skeleton an earlier animated model may have left behind, which does not belong
        // to the new static mesh.
        object->removeInterface(internName(Components::PuppeteerInterface::kInterfaceName));
    }
}

} // namespace Client
