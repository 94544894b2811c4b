// Calls into the client that are not built yet. Each body does no work but note the call; the
// code that builds the real thing replaces it here.
#include "client/Interim/CallLog.h"
#include "client/Interim/UiProxyGame.h"

namespace Client {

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
