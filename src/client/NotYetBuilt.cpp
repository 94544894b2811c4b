// The game proxy's load and save, options and new-game operations come with the load-and-save
// issue of the UI data layer; until then these bodies keep what their callers read, and each
// call is logged in the one log of calls into services still to come.
#include "client/Action/Send/ActionGame.h"
#include "client/Action/Send/SendActionQueue.h"
#include "client/Interim/CallLog.h"
#include "client/Ui/UiProxyNet.h"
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

} // namespace Client
