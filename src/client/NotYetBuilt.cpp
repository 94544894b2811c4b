// The proxies still to come that the built ones call: the game proxy's part of the network game's
// removal notice, the cart-train list's selection and orders and the construction proxy's clicks.
// Until they come these bodies keep what their callers read, and each call is logged in the one
// log of calls into services still to come.
#include "client/ClientData.h"
#include "client/Interim/CallLog.h"
#include "client/Interim/RecordText.h"
#include "client/Interim/UiProxyConstruction.h"
#include "client/Interim/UiProxyTrekList.h"
#include "client/State/StateMgr.h"
#include "client/Ui/UiProxyNet.h"
#include "database/Fleet/Trek.h"
#include "database/Towns/Town.h"
#include "client/Ui/UiProxyGame.h"

#include <string>

namespace Client {

// The cart-train list's selection, ahead of the list: it stands for selecting with the camera's
// move and the list's signals; only the state manager's selection is made.
void UiProxyTrekList::selectTrek(Database::Trek* trek)
{
    Interim::logCall("UiProxyTrekList::selectTrek(" + Interim::idText(trek) + ")");
    if (StateMgr* states = m_client != nullptr ? m_client->getStateMgr() : nullptr) {
        states->selectTrek(trek);
    }
}

// What the town-info proxy's clicks ask of the cart-train list and the construction proxy: calls
// ahead into their coming issues, logged with the records' network ids.
void UiProxyTrekList::sendTrekToTown(Database::Town* town)
{
    Interim::logCall("UiProxyTrekList::sendTrekToTown(" + Interim::idText(town) + ")");
}
void UiProxyTrekList::openDepotPage() { Interim::logCall("UiProxyTrekList::openDepotPage"); }

void UiProxyConstruction::selectPlot(std::uint8_t plot)
{
    Interim::logCall("UiProxyConstruction::selectPlot(" + std::to_string(plot) + ")");
}
void UiProxyConstruction::click(bool left)
{
    Interim::logCall(left ? "UiProxyConstruction::click(1)" : "UiProxyConstruction::click(0)");
}
void UiProxyConstruction::turnBuilding(float turns)
{
    Interim::logCall("UiProxyConstruction::turnBuilding(" + std::to_string(turns) + ")");
}

} // namespace Client
