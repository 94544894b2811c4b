// Interim bodies of calls whose own code is not built yet. Each does no work and says which
// behaviour it stands for; the code that builds the behaviour replaces its entry. The calls the
// application makes are logged (client/Interim/CallLog.h), so that its tests see them.
#include "app/Game.h"
#include "client/Client.h"
#include "client/Interim/CallLog.h"
#include "client/ViewVectorParameter.h"
#include "core/Vfs/FsHandle.h"
#include "services/integration/ConsoleUtility_Win32.h"

// Stands for starting voice chat on the client's sound system: there is no voice chat yet.
void Game::initVoiceChat() {}

// Stands for the lobby's answer to a lobby request of the game.
void Game::onLobbyResult(const Core::Message&) {}

// Stand for the lobby and voice chat of network games: nothing is registered, searched in the
// lobby or connected.
void Game::registerLobbyGame() {}
void Game::deregisterLobbyGame() {}
void Game::searchLobbyGames(const Core::WideString&) {}
std::int32_t Game::connectVoicePeer() { return 0; }
void Game::disconnectVoicePeer() {}
bool Game::getVoiceGuid(std::uint64_t&) { return false; }
bool Game::isLobbyReady() { return true; }

namespace Client {

// Stands for the views moving a context parameter from its start value toward its target while
// its end time lies ahead (the views set them): until the views exist, the value stays.
void ViewVectorParameter::onFrameBegin(const Core::Message&) {}

} // namespace Client
