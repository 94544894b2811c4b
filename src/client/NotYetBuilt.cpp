// Interim bodies of calls whose own code is not built yet. Each does no work and says which
// behaviour it stands for; the code that builds the behaviour replaces its entry. The calls the
// application makes are logged (client/Interim/CallLog.h), so that its tests see them.
#include "app/Game.h"
#include "client/Client.h"
#include "client/Interim/CallLog.h"
#include "client/ViewVectorParameter.h"
#include "core/Vfs/FsHandle.h"
#include "services/integration/ConsoleUtility_Win32.h"

// Stands for hosting a game: the host's game connection. None can be opened yet, so a hosted
// game does not start.
bool Game::createHostNetwork(bool lan)
{
    Client::Interim::logCall(lan ? "Game::createHostNetwork(lan)" : "Game::createHostNetwork(internet)");
    return false;
}

// Stands for joining a game: the game and information connections. None can be opened yet, so
// the joining screens stay without a game.
bool Game::createClientNetwork()
{
    Client::Interim::logCall("Game::createClientNetwork");
    return false;
}

// Stands for closing the network connections of a hosted or joined game: none is open.
void Game::releaseNetwork() {}

// Stands for sending a joined game's requests to its host (network message 133).
void Game::sendToHost(std::span<const std::uint8_t>) {}

// Stands for starting voice chat on the client's sound system: there is no voice chat yet.
void Game::initVoiceChat() {}

// Stand for the messages of joining and of the lobby: a player asking to join, the host's and
// the player's answer, the lobby's search results and its answer to a lobby request.
void Game::onJoinRequest(const Core::Message&) {}
void Game::onJoinAnswer(const Core::Message&) {}
void Game::onJoinAccepted(const Core::Message&) {}
void Game::onMatchmakingResults(const Core::Message&) {}
void Game::onLobbyResult(const Core::Message&) {}

// Stand for the server list, joining, the lobby and voice chat of network games: nothing is
// searched, joined, registered or connected.
void Game::startLanSearch() {}
bool Game::canSearch() { return false; }
void Game::requestJoin(std::uint32_t, Shared::ClientInfo&) {}
void Game::acceptJoin(bool, Shared::ClientInfo&) {}
void Game::requestServerInfo(std::uint32_t) {}
void Game::registerLobbyGame() {}
void Game::deregisterLobbyGame() {}
void Game::searchLobbyGames(const Core::WideString&) {}
std::int32_t Game::connectVoicePeer() { return 0; }
void Game::disconnectVoicePeer() {}
bool Game::getVoiceGuid(std::uint64_t&) { return false; }
bool Game::isLobbyReady() { return true; }

// Stands for the network version of the version resource: the build's constant.
std::uint32_t Game::getNetworkVersion() { return 8; }

// Stands for the progress of a joined game's world transfer: none arrives.
bool Game::getLoadProgress(std::uint8_t&) { return false; }

// Stand for the network side of a hosted game (its batches to the joined peers) and of a joined
// one (joining, the server list): there are no peers and no connection.
void NetAccess::sendToPeers(std::span<const std::uint8_t>) {}
void NetAccess::sendToPeer(std::span<const std::uint8_t>, std::uint64_t) {}
void NetAccess::update(float) {}

namespace Client {

// Stands for the views moving a context parameter from its start value toward its target while
// its end time lies ahead (the views set them): until the views exist, the value stays.
void ViewVectorParameter::onFrameBegin(const Core::Message&) {}

} // namespace Client
