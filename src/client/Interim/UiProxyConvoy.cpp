#include "client/Interim/UiProxyConvoy.h"

#include "client/Interim/CallLog.h"
#include "client/Interim/RecordText.h"
#include "database/Fleet/Convoy.h"
#include "database/Fleet/Ship.h"
#include "database/Towns/Town.h"

#include <string>

namespace Client {

// Each stands for the proxy's work on its lists.
void UiProxyConvoy::addConvoyRow(Database::Convoy* convoy)
{
    Interim::logCall("UiProxyConvoy::addConvoyRow(" + Interim::idText(convoy) + ")");
}

void UiProxyConvoy::removeConvoyRow(Database::Convoy* convoy)
{
    Interim::logCall("UiProxyConvoy::removeConvoyRow(" + Interim::idText(convoy) + ")");
}

void UiProxyConvoy::refreshConvoyRow(Database::Convoy* convoy)
{
    Interim::logCall("UiProxyConvoy::refreshConvoyRow(" + Interim::idText(convoy) + ")");
}

void UiProxyConvoy::forgetShip(std::uint32_t shipId)
{
    Interim::logCall("UiProxyConvoy::forgetShip(" + std::to_string(shipId) + ")");
}

void UiProxyConvoy::rebuildPendingShips() { Interim::logCall("UiProxyConvoy::rebuildPendingShips"); }

void UiProxyConvoy::updatePendingShip(Database::Ship* ship)
{
    Interim::logCall("UiProxyConvoy::updatePendingShip(" + Interim::idText(ship) + ")");
}

// Stands for counting the local player's convoys in the town's port and its office there into
// the town's counter; the counter stays as it is until the proxy exists.
void UiProxyConvoy::recountTownConvoys(Database::Town* town)
{
    Interim::logCall("UiProxyConvoy::recountTownConvoys(" + Interim::idText(town) + ")");
}

void UiProxyConvoy::reset()
{
    Interim::logCall("UiProxyConvoy::reset");
    m_client = nullptr;
}

// Answers to dialogs, ahead of their proxy.
void UiProxyConvoy::openCreateConvoy() { Interim::logCall("UiProxyConvoy::openCreateConvoy"); }
void UiProxyConvoy::sendToPendingTarget() { Interim::logCall("UiProxyConvoy::sendToPendingTarget"); }
void UiProxyConvoy::setPendingTarget(std::int32_t target) { Interim::logCall("UiProxyConvoy::setPendingTarget(" + std::to_string(target) + ")"); }
void UiProxyConvoy::answerConvoyDisband() { Interim::logCall("UiProxyConvoy::answerConvoyDisband"); }

} // namespace Client
