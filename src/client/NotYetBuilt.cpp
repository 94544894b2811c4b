// Interim bodies of calls whose own code is not built yet. Each does no work and says which
// behaviour it stands for; the code that builds the behaviour replaces its entry. The calls the
// application makes are logged (client/Interim/CallLog.h), so that its tests see them.
#include "app/Game.h"
#include "client/Client.h"
#include "client/Interim/CallLog.h"
#include "client/MainApp.h"
#include "client/UserAccount.h"
#include "client/ViewVectorParameter.h"
#include "shared/Data/Files/DataMgr.h"
#include "core/Vfs/FsHandle.h"
#include "services/integration/ConsoleUtility_Win32.h"

// Stands for making the server; the client object is made here already.
Game::Game(Core::Core& core) : m_client(Core::makeRef<Client::Client::Data>(core)) {}
Game::~Game() = default;

// Stands for initialising the server and connecting the game's handlers: only the client object
// is made, without the game's access until the game offers it.
bool Game::init(const Shared::TimeInfo& time, Render::Device* device, Client::CursorManager* cursors, HWND window,
                const Client::LoginData& login)
{
    Client::Interim::logCall("Game::init");
    // Stands for the rule tables of the game's own server data, which the game hands to its client.
    m_client->setRules(Shared::DataMgr::instance());
    return m_client->create(time, device, cursors, nullptr, login, window);
}

// Stands for the game's frame: dispatching the client-side queue, and the requests packed with no
// server to post them to; the client's update runs.
void Game::update(const Shared::TimeInfo& time)
{
    Client::Interim::logCall("Game::update");
    m_client->update(time);
    m_client->getSendQueue()->send();
}

// Stands for stopping the server thread and the server's shutdown; only the client shuts down.
void Game::shutdown()
{
    Client::Interim::logCall("Game::shutdown");
    m_client->shutdown();
}

Client::Client::Data* Game::getClient() const { return m_client.get(); }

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
