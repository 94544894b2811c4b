// Calls into the client's views that are not built yet. Each body does no work and names the
// view it stands for; the code that builds the real thing replaces it here.
#include "client/Interim/CallLog.h"
#include "client/Interim/UiProxyGame.h"
#include "client/View/Object/BuildingAnimationComponent.h"
#include "client/View/Object/BuildingComponent.h"
#include "client/View/Object/TownDecoComponent.h"
#include "client/View/Object/TownViewEffectComponent.h"
#include "client/View/ObjectView.h"
#include "client/View/SeaBattleView.h"
#include "client/View/Helper/ObjectGrid.h"
#include "client/View/Object/LogicInterface.h"
#include "client/View/TownObjects.h"
#include "client/View/TownView.h"
#include "components/SkeletonComponent.h"
#include "database/TownMap/DecoObject.h"

namespace Client {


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


} // namespace Client

// --- Treks and sea-battle objects ---

#include "client/View/Object/BattleShipComponent.h"
#include "client/View/Object/ObstacleComponent.h"
#include "client/View/Object/ProjectileComponent.h"
#include "components/Object.h"
#include "components/SkeletonComponent.h"
#include "database/Battles/Projectile.h"
#include "database/Battles/SeaBattleObstacle.h"
#include "database/Battles/SeaBattleShip.h"
#include "database/Fleet/Convoy.h"
#include "database/Fleet/Ship.h"
#include "database/Fleet/Trek.h"

namespace Client {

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


// The game proxy's answers to its questions: p6-u02 (game control) and p6-u05 (load and save).
void UiProxyGame::loadChosenGame() { Interim::logCall("UiProxyGame::loadChosenGame"); }
void UiProxyGame::deleteChosenGame() { Interim::logCall("UiProxyGame::deleteChosenGame"); }
void UiProxyGame::forgetChosenDeleteSave() { Interim::logCall("UiProxyGame::forgetChosenDeleteSave"); }
void UiProxyGame::sendSaveGame() { Interim::logCall("UiProxyGame::sendSaveGame"); }
void UiProxyGame::showIngameMenu(bool show) { Interim::logCall(show ? "UiProxyGame::showIngameMenu(1)" : "UiProxyGame::showIngameMenu(0)"); }
void UiProxyGame::leaveNetworkGame(bool keepGame)
{
    Interim::logCall(keepGame ? "UiProxyGame::leaveNetworkGame(1)" : "UiProxyGame::leaveNetworkGame(0)");
}
void UiProxyGame::quitApplication() { Interim::logCall("UiProxyGame::quitApplication"); }
void UiProxyGame::keepOptions(bool keep) { Interim::logCall(keep ? "UiProxyGame::keepOptions(1)" : "UiProxyGame::keepOptions(0)"); }
void UiProxyGame::cancelControlAssignment() { Interim::logCall("UiProxyGame::cancelControlAssignment"); }

} // namespace Client
