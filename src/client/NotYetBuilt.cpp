// The proxy still to come that the built ones call: the game proxy's part of the network game's
// removal notice. Until it comes this body keeps what its callers read, and the call is logged in
// the one log of calls into services still to come.
#include "client/Interim/CallLog.h"
#include "client/Ui/UiProxyGame.h"
#include "client/Ui/UiProxyNet.h"

#include <string>

namespace Client {

// Stands also for clearing the proxy set's flag of the running game.
void UiProxyGame::showRemoval(std::uint32_t outcome, UiProxyNet& net)
{
    Interim::logCall("UiProxyGame::showRemoval(" + std::to_string(outcome) + ")");
    net.onDisconnect(outcome);
}

} // namespace Client
