#pragma once
// The game as the client sees it, without a server: the state word moves as the game's does
// (a start leaves idle, a stop asks the server thread, which a test plays by calling
// finishStop), the world and the local player become known when the test says so, and every
// call is logged ("startServer(2)").
#include "client/ServerAccess.h"
#include "shared/DbAction/Net/ClientInfo.h"

#include <string>
#include <utility>
#include <vector>

namespace TestSupport {

class ServerAccessDouble : public Client::ServerAccess {
public:
    std::int32_t state = kStateIdle;
    std::int32_t serverType = kServerNone;
    bool worldSynchronised = false;
    bool localPlayerKnown = false;
    // A host or join whose network cannot be set up leaves the game idle.
    bool networkFails = false;
    Shared::ClientInfo lastClientInfo;
    std::uint64_t ownGuid = 0; // 0: no game connection
    std::vector<std::string> calls;
    // What the network screens asked: the joined game and its info, the answers with the
    // joiner's name, the last searched user name.
    std::uint32_t joinedServer = 0;
    Shared::ClientInfo joinInfo;
    std::vector<std::pair<bool, std::u16string>> answers;
    std::u16string searchedUser;
    // The world's download: percent while it arrives, -1 while none runs.
    std::int32_t loadProgress = -1;

    void startServer(std::int32_t type, Shared::ClientInfo& info) override
    {
        calls.push_back("startServer(" + std::to_string(type) + ")");
        lastClientInfo = info;
        if (state != kStateIdle) {
            return;
        }
        serverType = type;
        if (type != kServerLocal && networkFails) {
            return;
        }
        state = type == kServerLocal ? kStateLocal : kStateHosting;
    }
    void joinServer() override
    {
        calls.push_back("joinServer");
        if (state != kStateIdle || networkFails) {
            return;
        }
        serverType = kServerNone;
        state = kStateJoined;
    }
    void stopServer() override
    {
        calls.push_back("stopServer");
        if (state == kStateLocal) {
            state = kStateStopLocal;
        } else if (state == kStateHosting) {
            state = kStateStopHosted;
        } else if (state == kStateJoined) {
            state = kStateStopJoined;
        }
    }
    // The server thread's pass that ends a stopped game.
    void finishStop()
    {
        if (state != kStateIdle) {
            state = kStateIdle;
            serverType = kServerNone;
        }
    }
    std::int32_t getServerType() override { return serverType; }
    void startLanSearch() override { calls.push_back("startLanSearch"); }
    bool canSearch() override { return false; }
    void requestJoin(std::uint32_t serverId, Shared::ClientInfo& info) override
    {
        calls.push_back("requestJoin");
        joinedServer = serverId;
        joinInfo = info;
    }
    void acceptJoin(bool accept, Shared::ClientInfo& info) override
    {
        calls.push_back("acceptJoin");
        answers.emplace_back(accept, std::u16string(info.name.view()));
    }
    void requestServerInfo(std::uint32_t) override { calls.push_back("requestServerInfo"); }
    void registerLobbyGame() override { calls.push_back("registerLobbyGame"); }
    void deregisterLobbyGame() override { calls.push_back("deregisterLobbyGame"); }
    void searchLobbyGames(const Core::WideString& text) override
    {
        calls.push_back("searchLobbyGames");
        searchedUser = std::u16string(text.view());
    }
    std::uint64_t getOwnGuid() override { return ownGuid; }
    std::uint64_t getHostGuid() override { return 0; }
    std::int32_t connectVoicePeer() override
    {
        calls.push_back("connectVoicePeer");
        return 0;
    }
    void disconnectVoicePeer() override { calls.push_back("disconnectVoicePeer"); }
    bool getVoiceGuid(std::uint64_t&) override { return false; }
    bool isLobbyReady() override { return true; }
    std::uint32_t getNetworkVersion() override { return 8; }
    bool getLoadProgress(std::uint8_t& percent) override
    {
        if (loadProgress < 0) {
            return false;
        }
        percent = static_cast<std::uint8_t>(loadProgress);
        return true;
    }
    std::int32_t getState() override { return state; }
    bool isWorldSynchronised() override { return worldSynchronised; }
    bool isLocalPlayerKnown() override { return localPlayerKnown; }
};

} // namespace TestSupport
