// Calls into the client's views that are not built yet. Each body does no work and names the
// view it stands for; the code that builds the real thing replaces it here.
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


} // namespace Client

// The game proxy's load and save, options and new-game operations come with the load-and-save
// issue of the UI data layer; until then these bodies keep what their callers read, and each
// call is logged in the one log of calls into services still to come.
#include "client/Action/Send/ActionGame.h"
#include "client/Action/Send/SendActionQueue.h"
#include "client/Interim/CallLog.h"
#include "client/Interim/UiProxyNet.h"
#include "client/Ui/UiProxyGame.h"
#include "services/integration/Saves/SaveGameRequest_Win32.h"

#include <string>

namespace Client {

void UiProxyGame::endSession()
{
    Interim::logCall("UiProxyGame::endSession");
    m_unansweredSaves = 0;
}

void UiProxyGame::update()
{
    Interim::logCall("UiProxyGame::update");
    if (!m_writeRequest || m_writeRequest->doWork()) {
        return;
    }
    const std::int32_t result = m_writeRequest->getResult();
    Interim::logCall("UiProxyGame::saveWritten(" + std::to_string(result) + ")");
    // The older saves of the name go only once the new one is in place.
    if (result == Integration::Request::kResultDone && !m_writeAutosave && m_playerSave) {
        Interim::logCall("UiProxyGame::deleteSavesNamed(" + m_playerSave->displayName.toUtf8Buffer() + ")");
    }
    m_writeRequest.reset();
}

// Stands also for clearing the proxy set's flag of the running game.
void UiProxyGame::showRemoval(std::uint32_t outcome, UiProxyNet& net)
{
    Interim::logCall("UiProxyGame::showRemoval(" + std::to_string(outcome) + ")");
    net.leaveGame(outcome);
}

std::int32_t UiProxyGame::indexInStartTable(std::uint8_t mode)
{
    Interim::logCall("UiProxyGame::indexInStartTable(" + std::to_string(mode) + ")");
    return m_startTableIndex;
}

void UiProxyGame::networkGameTitle(Core::WideString& title)
{
    Interim::logCall("UiProxyGame::networkGameTitle");
    title = m_networkGameTitle;
}

void UiProxyGame::sendSaveGame(SendActionQueue& requests, std::uint8_t slot)
{
    Interim::logCall("UiProxyGame::sendSaveGame(" + std::to_string(slot) + ")");
    requests.push(new ActionGameSave(slot, false));
    ++m_unansweredSaves;
}

bool UiProxyGame::takeSaveRequest()
{
    if (m_unansweredSaves == 0) {
        return false;
    }
    --m_unansweredSaves;
    return true;
}

void UiProxyGame::onSaveWritten(Core::RefPtr<Integration::SaveGameRequest_Win32> request, bool autosave)
{
    Interim::logCall(std::string("UiProxyGame::onSaveWritten(") + (request ? "request" : "none") + ", " +
                     (autosave ? "1" : "0") + ")");
    m_writeRequest = std::move(request);
    m_writeAutosave = autosave;
}

} // namespace Client
