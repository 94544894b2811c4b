// Calls into the client's views that are not built yet. Each body does no work and names the
// view it stands for; the code that builds the real thing replaces it here.
#include "client/View/Object/BirdComponent.h"
#include "client/View/Object/BuildingAnimationComponent.h"
#include "client/View/Object/BuildingComponent.h"
#include "client/View/Object/CitizenBase.h"
#include "client/View/Object/CitizenComponent.h"
#include "client/View/Object/GatePreviewComponent.h"
#include "client/View/Object/GroundFog.h"
#include "client/View/Object/IceFloe.h"
#include "client/View/Object/StaticLineComponent.h"
#include "client/View/Object/StaticLineRenderer.h"
#include "client/View/Object/StaticRouteComponent.h"
#include "client/View/Object/TownDecoComponent.h"
#include "client/View/Object/TownViewEffectComponent.h"
#include "client/View/Object/WallComponent.h"
#include "client/View/ObjectView.h"
#include "client/View/SeaBattleView.h"
#include "client/View/SeaMapView.h"
#include "client/View/TownView.h"
#include "components/SkeletonComponent.h"

namespace Client {

// The sea-map view: its terrain, convoys and lines come with the sea map's own issue.
SeaMapView::SeaMapView() = default;
SeaMapView::~SeaMapView() = default;
void SeaMapView::init(ClientData*) {}
void SeaMapView::release() {}
void SeaMapView::render() {}

// The town view: its terrain, buildings and town life come with the town's issues.
TownView::TownView() = default;
TownView::~TownView() = default;
void TownView::init(ClientData*) {}
void TownView::release() {}
void TownView::render() {}

// The sea-battle view: its sea, ships and effects come with the sea battle's issue.
SeaBattleView::SeaBattleView() = default;
SeaBattleView::~SeaBattleView() = default;
void SeaBattleView::init(ClientData*) {}
void SeaBattleView::release() {}
void SeaBattleView::render() {}

// The object preview of the shipyard and the cart depot: comes with the sea battle's issue.
ObjectView::ObjectView() = default;
ObjectView::~ObjectView() = default;
void ObjectView::init(ClientData*, const char*, const char*, const char*, GameCam*) {}
void ObjectView::release() {}
void ObjectView::update(float) {}
void ObjectView::render() {}

} // namespace Client


namespace Client {

// The line renderer of a registry: its ribbon meshes come with the sea map's static lines.
StaticLineRenderer::StaticLineRenderer(Render::Device*, ClientData*, std::span<Render::Unit* const>) {}
StaticLineRenderer::~StaticLineRenderer() = default;
bool StaticLineRenderer::rebuild() { return false; }
void StaticLineRenderer::submit(Render::Batch*) {}
void StaticLineRenderer::clearRow(std::uint32_t) {}
void StaticLineRenderer::clearAll() {}
void StaticLineRenderer::addPolyline(std::uint32_t, const std::vector<anim::Vector4>&) {}

// The line objects: their polylines from roads, areas and routes come with the static lines.
StaticLineComponent::StaticLineComponent(std::uint32_t ownerValue)
    : LogicInterface("StaticLineComponent"), m_ownerValue(ownerValue)
{
}
StaticLineComponent::~StaticLineComponent() = default;
void StaticLineComponent::place() {}
void StaticLineComponent::onMessage(const Core::Message&) {}
void StaticLineComponent::getSubscriptions(std::vector<std::uint32_t>&) {}

} // namespace Client

namespace Client {

// The logic of a town building: its placement, smoke, workers and sounds come with the town's
// building components.
BuildingComponent::BuildingComponent(Database::Building* record, ClientData* client)
    : LogicInterface("BuildingComponent"), m_record(record), m_client(client)
{
}
BuildingComponent::~BuildingComponent() = default;
void BuildingComponent::place() {}
void BuildingComponent::onMessage(const Core::Message&) {}
void BuildingComponent::getSubscriptions(std::vector<std::uint32_t>&) {}

} // namespace Client

namespace Client {

// Line objects, seagulls, ground fog, decorations, ice floes, wall pieces and gate previews:
// their polylines come with the static lines, their behaviour with the environment components,
// the town's decoration and wall components and the siege's gate preview.
StaticLineComponent::StaticLineComponent(std::span<const Database::Vector2>, float, std::uint32_t ownerValue)
    : StaticLineComponent(ownerValue)
{
    m_row = 0;
}
StaticLineComponent::StaticLineComponent(const Database::Route*, std::uint32_t, std::uint32_t ownerValue,
                                         ClientData*)
    : StaticLineComponent(ownerValue)
{
    m_row = 0;
}
Visibility::Aabb StaticLineComponent::bounds() const { return {}; }

StaticRouteComponent::StaticRouteComponent(std::uint32_t ownerValue, Database::Convoy*, ClientData*)
    : StaticLineComponent(ownerValue)
{
}
StaticRouteComponent::StaticRouteComponent(std::uint32_t ownerValue, Database::Trek*, ClientData*)
    : StaticLineComponent(ownerValue)
{
}
StaticRouteComponent::~StaticRouteComponent() = default;

BirdComponent::BirdComponent(const anim::Vector4&, ClientData*) : LogicInterface("BirdComponent") {}
BirdComponent::~BirdComponent() = default;
void BirdComponent::place() {}
void BirdComponent::onMessage(const Core::Message&) {}
void BirdComponent::getSubscriptions(std::vector<std::uint32_t>&) {}

GroundFog::GroundFog(const anim::Vector4&, ClientData*, float) : AnimatedInterface("GroundFog") {}
GroundFog::~GroundFog() = default;
void GroundFog::onMessage(const Core::Message&) {}
void GroundFog::getSubscriptions(std::vector<std::uint32_t>&) {}

IceFloe::IceFloe(const anim::Transform&, ClientData*) : AnimatedInterface("IceFloe") {}
IceFloe::~IceFloe() = default;
void IceFloe::onMessage(const Core::Message&) {}
void IceFloe::getSubscriptions(std::vector<std::uint32_t>&) {}

TownDecoComponent::TownDecoComponent(Database::DecoObject* record, ClientData*)
    : LogicInterface("TownDecoComponent"), m_record(record)
{
}
TownDecoComponent::~TownDecoComponent() = default;
void TownDecoComponent::place() {}
void TownDecoComponent::onMessage(const Core::Message&) {}
void TownDecoComponent::getSubscriptions(std::vector<std::uint32_t>&) {}

WallComponent::WallComponent(const WallPiece& piece, ClientData*) : LogicInterface("WallComponent"), m_piece(piece) {}
WallComponent::~WallComponent() = default;
void WallComponent::place() {}
void WallComponent::onMessage(const Core::Message&) {}
void WallComponent::getSubscriptions(std::vector<std::uint32_t>&) {}

GatePreviewComponent::GatePreviewComponent(std::uint8_t gate, ClientData*)
    : LogicInterface("GatePreviewComponent"), m_gate(gate)
{
}
GatePreviewComponent::~GatePreviewComponent() = default;
void GatePreviewComponent::place() {}
void GatePreviewComponent::onMessage(const Core::Message&) {}
void GatePreviewComponent::getSubscriptions(std::vector<std::uint32_t>&) {}

} // namespace Client

namespace Client {

// Town creation: the effects of the town view, the building animations and the citizens' bodies
// keep what they are made with; their timing, removal and walking come with the town objects and
// the citizens.
TownViewEffectComponent::TownViewEffectComponent(ClientData* client, const Database::CollisionBox& placement,
                                                 float lifetime, std::uint32_t relatedId)
    : LogicInterface("TownViewEffectComponent"), m_client(client), m_placement(placement), m_lifetime(lifetime),
      m_relatedId(relatedId)
{
}
TownViewEffectComponent::~TownViewEffectComponent() = default;
void TownViewEffectComponent::place() {}
void TownViewEffectComponent::onMessage(const Core::Message&) {}
void TownViewEffectComponent::getSubscriptions(std::vector<std::uint32_t>&) {}

BuildingAnimationComponent::BuildingAnimationComponent(ClientData* client, const Database::CollisionBox& placement,
                                                       std::int32_t repeats, std::uint32_t relatedId)
    : LogicInterface("BuildingAnimationComponent"), m_client(client), m_placement(placement), m_repeats(repeats),
      m_relatedId(relatedId)
{
}
BuildingAnimationComponent::~BuildingAnimationComponent() = default;
void BuildingAnimationComponent::place() {}
void BuildingAnimationComponent::onMessage(const Core::Message&) {}
void BuildingAnimationComponent::getSubscriptions(std::vector<std::uint32_t>&) {}

CitizenComponent::CitizenComponent(CitizenBase* walker, ClientData* client, float scale, std::uint16_t palette)
    : LogicInterface("CitizenComponent"), m_walker(walker), m_client(client), m_scale(scale), m_palette(palette)
{
}
CitizenComponent::~CitizenComponent() = default;
void CitizenComponent::place() {}
void CitizenComponent::onMessage(const Core::Message&) {}
void CitizenComponent::getSubscriptions(std::vector<std::uint32_t>&) {}
void CitizenComponent::setPuppeteer(Components::PuppeteerInterface* puppeteer) { m_puppeteer = puppeteer; }

} // namespace Client
