// Interim bodies of calls whose own code is not built yet. Each does no work and says which
// behaviour it stands for; the code that builds the behaviour replaces its entry. The calls the
// application makes are logged (client/Interim/CallLog.h), so that its tests see them.
#include "app/Game.h"
#include "client/Client.h"
#include "client/Interim/CallLog.h"
#include "client/MainApp.h"
#include "client/UserAccount.h"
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

// Stands for the account's user name: none until the account exists.
Core::WideString UserAccount::userName() const { return Core::WideString(); }

// Stands for signing the player in to the lobby service with the login data.
void UserAccount::init(const LoginData&) { Interim::logCall("UserAccount::init"); }

// Stands for connecting the lobby client to the lobby service: ready at once.
bool MainApp::init(ClientData*)
{
    Interim::logCall("MainApp::init");
    return true;
}

// Stands for the lobby client's frame: its requests, results and connection.
void MainApp::update(float) { Interim::logCall("MainApp::update"); }

// Stands for signing out and closing the lobby connection.
void MainApp::shutdown() { Interim::logCall("MainApp::shutdown"); }

// Stands for queuing the lobby request that updates the hosted match's data.
void MainApp::requestUpdateMatchData() { Interim::logCall("MainApp::requestUpdateMatchData"); }

} // namespace Client

namespace Integration {

// Stands for the console utility of the lobby service: its Lobby2 client, network system and
// process manager.
ConsoleUtility_Win32::ConsoleUtility_Win32(ClientApp*)
{
    Client::Interim::logCall("ConsoleUtility_Win32::ConsoleUtility_Win32");
}
ConsoleUtility_Win32::~ConsoleUtility_Win32() = default;

// Stands for the lobby connection's frame: its message, the network system, the running process
// and voice chat.
void ConsoleUtility_Win32::update() { Client::Interim::logCall("ConsoleUtility_Win32::update"); }

// Stands for voice chat, made on the first request: there is none yet.
Voice_Win32* ConsoleUtility_Win32::getVoice() { return nullptr; }

} // namespace Integration
