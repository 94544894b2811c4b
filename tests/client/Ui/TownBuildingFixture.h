#pragma once
// A client in a town of a small world, for the proxies of the town's buildings: the state
// manager, send queue, dialog list and GUI signals are real; requests are read back from the
// send queue, window requests from the state manager and dialogs from the dialog list. The
// first trader is the local player; the second a rival.
#include "client/Ui/UiProxySet.h"
#include "database/Towns/Town.h"
#include "database/Traders/Trader.h"
#include "database/World/World.h"
#include "database/World/WorldOwner.h"
#include "support/ProxyFixture.h"
#include "support/TestWorld.h"

#include <cstdint>
#include <string>
#include <vector>

namespace ClientTest {

class TownBuildingFixture : public ProxyFixture {
protected:
    TownBuildingFixture()
    {
        showWorld(world.get());
        makeLocal(player);
        enter(Client::StateMgr::kTown, home);
    }

    void makeMayor(Database::Trader* trader) { home->setResidentTrader(trader, 0); }

    // The class names of the queued dialogs, in order.
    std::vector<std::string> dialogs()
    {
        std::vector<std::string> names;
        for (const auto& entry : client.proxies.dialogList().entries()) {
            names.push_back(entry->className);
        }
        return names;
    }

    std::size_t requestCount()
    {
        std::size_t count = 0;
        for (auto* request = sendQueue.head(); request != nullptr; request = request->next()) {
            ++count;
        }
        return count;
    }

    // The window requests since the last look, taken.
    std::vector<Client::StateMgr::WindowRequest> takeWindowRequests()
    {
        std::vector<Client::StateMgr::WindowRequest> requests = state().windowRequests();
        state().processWindowRequests();
        return requests;
    }

    Database::WorldOwner world = TestSupport::TestWorld()
                                     .town({.market = true, .mayorBalance = true})
                                     .town({.market = true})
                                     .trader({.home = 0, .player = true, .money = 100000})
                                     .trader({.home = 0, .player = true})
                                     .build();
    Database::Town* home = world->towns()[0].get();
    Database::Town* other = world->towns()[1].get();
    Database::Trader* player = world->traders()[0].get();
    Database::Trader* rival = world->traders()[1].get();
};

} // namespace ClientTest
