// Calls into the client's views that are not built yet. Each body does no work and names the
// view it stands for; the code that builds the real thing replaces it here.
#include "client/View/Object/BirdComponent.h"
#include "client/View/Object/BuildingAnimationComponent.h"
#include "client/View/Object/BuildingComponent.h"
#include "client/View/Object/GatePreviewComponent.h"
#include "client/View/Object/GroundFog.h"
#include "client/View/Object/IceFloe.h"
#include "client/View/Object/TownDecoComponent.h"
#include "client/View/Object/TownViewEffectComponent.h"
#include "client/View/Object/WallComponent.h"
#include "client/View/ObjectView.h"
#include "client/View/SeaBattleView.h"
#include "client/View/Helper/BoidMan.h"
#include "client/View/Helper/ObjectGrid.h"
#include "client/View/Object/LogicInterface.h"
#include "client/View/TownObjects.h"
#include "client/View/TownView.h"
#include "components/SkeletonComponent.h"
#include "database/TownMap/DecoObject.h"

namespace Client {

// The town view's handlers of the town's record changes, its construction preview and the
// ground fog of the town's status come with the town's record handlers.
void TownView::subscribeHandlers() {}
void TownView::updateConstructionPreview() {}
void TownView::clearConstructionPreview() {}
void TownView::addStatusFog(Database::Town&) {}

// The building status icons come with their own issue; the ownership view is only kept.
BuildingIconMgr::BuildingIconMgr() = default;
BuildingIconMgr::~BuildingIconMgr() = default;
void BuildingIconMgr::setOwnView(bool on) { m_ownView = on; }
void BuildingIconMgr::reset() {}

// The flock keeps its birds; their steering comes with the boid flocking.
BoidMan::BoidMan() = default;
BoidMan::~BoidMan() = default;
void BoidMan::addBoid(const anim::Vector4& position, const anim::Vector4& velocity, LogicInterface* component)
{
    m_boids.push_back({position, velocity, {0.0f, 1.0f, 0.0f, 0.0f}, Core::RefPtr<LogicInterface>(component)});
}
void BoidMan::update(float) {}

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

// Seagulls, ground fog, decorations, ice floes, wall pieces and gate previews: their behaviour
// comes with the environment components, the town's decoration and wall components and the
// siege's gate preview.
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

// Town creation: the effects of the town view and the building animations keep what they are
// made with; their timing and removal come with the town objects.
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

} // namespace Client

// --- Convoys, treks, storms, sea-battle objects and siege troops ---

#include "client/View/Object/BattleShipComponent.h"
#include "client/View/Object/ObstacleComponent.h"
#include "client/View/Object/ProjectileComponent.h"
#include "client/View/Object/StormComponent.h"
#include "client/View/Object/TownConvoyComponent.h"
#include "client/View/Object/TownProjectileComponent.h"
#include "client/View/Object/TownRamComponent.h"
#include "client/View/Object/TownShipComponent.h"
#include "client/View/Object/TownSoldierComponent.h"
#include "components/Object.h"
#include "components/SkeletonComponent.h"
#include "database/Battles/Projectile.h"
#include "database/Battles/SeaBattleObstacle.h"
#include "database/Battles/SeaBattleShip.h"
#include "database/Battles/TownBattle.h"
#include "database/Fleet/Convoy.h"
#include "database/Fleet/Ship.h"
#include "database/Fleet/Trek.h"
#include "database/SeaMap/Storm.h"

namespace Client {

// The storm: its turning and fading come with the environment components.
StormComponent::StormComponent(Database::Storm* storm, ClientData* client, bool fadeIn)
    : LogicInterface(kClassName), m_storm(storm), m_client(client), m_alpha(fadeIn ? 0.0f : 1.0f)
{
}
StormComponent::~StormComponent() = default;
void StormComponent::place() {}
void StormComponent::onMessage(const Core::Message&) {}
void StormComponent::getSubscriptions(std::vector<std::uint32_t>&) {}

// The sea battle's ships, obstacles and cannon balls: their placing and gliding come with the
// sea-battle components.
BattleShipComponent::BattleShipComponent(Database::SeaBattleShip* record, ClientData* client)
    : LogicInterface(kClassName), m_record(record), m_client(client)
{
}
BattleShipComponent::~BattleShipComponent() = default;
void BattleShipComponent::place() {}
void BattleShipComponent::onMessage(const Core::Message&) {}
void BattleShipComponent::getSubscriptions(std::vector<std::uint32_t>&) {}

ObstacleComponent::ObstacleComponent(Database::SeaBattleObstacle* record, ClientData* client)
    : LogicInterface(kClassName), m_record(record), m_client(client)
{
}
ObstacleComponent::~ObstacleComponent() = default;
void ObstacleComponent::place() {}
void ObstacleComponent::onMessage(const Core::Message&) {}
void ObstacleComponent::getSubscriptions(std::vector<std::uint32_t>&) {}

ProjectileComponent::ProjectileComponent(Database::Projectile* record, ClientData* client)
    : LogicInterface(kClassName), m_record(record), m_client(client)
{
}
ProjectileComponent::~ProjectileComponent() = default;
void ProjectileComponent::place() {}
void ProjectileComponent::onMessage(const Core::Message&) {}
void ProjectileComponent::getSubscriptions(std::vector<std::uint32_t>&) {}

// The ships of the town's harbour: sailing in and out, rigs and swell come with the town's ships.
TownConvoyComponent::TownConvoyComponent(Database::Convoy* convoy, std::uint8_t shipType, const TownBerth& berth,
                                         ClientData* client)
    : LogicInterface(kClassName), m_client(client), m_convoy(convoy), m_shipType(shipType), m_berth(berth)
{
}
TownConvoyComponent::~TownConvoyComponent() = default;
void TownConvoyComponent::place() {}
void TownConvoyComponent::onMessage(const Core::Message&) {}
void TownConvoyComponent::getSubscriptions(std::vector<std::uint32_t>&) {}

TownShipComponent::TownShipComponent(const anim::Vector4& position, Database::Ship* ship, float heading,
                                     ClientData* client)
    : LogicInterface(kClassName), m_ship(ship), m_client(client), m_position(position), m_heading(heading)
{
}
TownShipComponent::~TownShipComponent() = default;
void TownShipComponent::place() {}
void TownShipComponent::onMessage(const Core::Message&) {}
void TownShipComponent::getSubscriptions(std::vector<std::uint32_t>&) {}

// The siege's ram, soldiers and shots: their paths, motions, sounds and hits come with the town
// siege components.
TownRamComponent::TownRamComponent(const anim::Vector4& position, Database::TownBattle* siege, float heading,
                                   ClientData* client)
    : LogicInterface(kClassName), m_siege(siege), m_client(client), m_position(position), m_heading(heading)
{
}
TownRamComponent::~TownRamComponent() = default;
void TownRamComponent::place() {}
void TownRamComponent::onMessage(const Core::Message&) {}
void TownRamComponent::getSubscriptions(std::vector<std::uint32_t>&) {}
void TownRamComponent::setPuppeteer(Components::PuppeteerInterface* puppeteer) { m_puppeteer = puppeteer; }

TownSoldierComponent::TownSoldierComponent(const anim::Vector4& position, Database::TownBattle* siege,
                                           std::uint16_t index, float heading, ClientData* client)
    : LogicInterface(kClassName), m_siege(siege), m_index(index), m_client(client), m_position(position),
      m_heading(heading)
{
}
TownSoldierComponent::~TownSoldierComponent() = default;
void TownSoldierComponent::place() {}
void TownSoldierComponent::onMessage(const Core::Message&) {}
void TownSoldierComponent::getSubscriptions(std::vector<std::uint32_t>&) {}
void TownSoldierComponent::setPuppeteer(Components::PuppeteerInterface* puppeteer) { m_puppeteer = puppeteer; }

TownProjectileComponent::TownProjectileComponent(Database::TownBattle* siege, std::uint16_t index, ClientData* client,
                                                 Objects* registry, std::uint32_t targetId)
    : LogicInterface(kClassName), m_client(client), m_siege(siege), m_index(index), m_registry(registry),
      m_targetId(targetId)
{
}
TownProjectileComponent::~TownProjectileComponent() = default;
void TownProjectileComponent::place() {}
void TownProjectileComponent::onMessage(const Core::Message&) {}
void TownProjectileComponent::getSubscriptions(std::vector<std::uint32_t>&) {}

} // namespace Client
