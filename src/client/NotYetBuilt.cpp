// The game proxy's load and save, options and new-game operations come with the load-and-save
// issue of the UI data layer; until then these bodies keep what their callers read, and each
// call is logged in the one log of calls into services still to come.
#include "client/Action/Send/ActionGame.h"
#include "client/Action/Send/SendActionQueue.h"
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
#include "services/integration/Saves/SaveGameRequest_Win32.h"

#include <string>

namespace Client {

void UiProxyGame::loadChosenGame() { Interim::logCall("UiProxyGame::loadChosenGame"); }
void UiProxyGame::deleteChosenGame() { Interim::logCall("UiProxyGame::deleteChosenGame"); }
void UiProxyGame::forgetChosenDeleteSave() { Interim::logCall("UiProxyGame::forgetChosenDeleteSave"); }
void UiProxyGame::sendSaveGame() { Interim::logCall("UiProxyGame::sendSaveGame"); }
void UiProxyGame::keepOptions(bool keep)
{
    Interim::logCall(keep ? "UiProxyGame::keepOptions(1)" : "UiProxyGame::keepOptions(0)");
}
void UiProxyGame::cancelControlAssignment() { Interim::logCall("UiProxyGame::cancelControlAssignment"); }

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
    net.onDisconnect(outcome);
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
