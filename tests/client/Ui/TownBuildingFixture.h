#pragma once
// A client in a town of a small world, for the proxies of the town's buildings: the state
// manager, send queue, dialog list and GUI signals are real; requests are read back from the
// send queue, window requests from the state manager and dialogs from the dialog list. The
// first trader is the local player; the second a rival.
#include "../StateMgrFixture.h"
#include "client/Simulation/Simulation.h"
#include "database/Towns/Town.h"
#include "database/Traders/Trader.h"
#include "database/World/World.h"
#include "database/World/WorldOwner.h"
#include "shared/Data/Files/DataMgr.h"
#include "support/TestWorld.h"

#include <cstdint>
#include <string>
#include <vector>

namespace ClientTest {

class TownBuildingFixture : public StateMgrFixture {
protected:
    TownBuildingFixture()
    {
        simulation.init(&client, *rules);
        client.simulation = &simulation;
        simulation.setWorld(world.get());
        client.proxies.connect(&client);
        observation().setLocalPlayer(player);
        observation().setLocalPlayerSlot(0);
        goTo(Client::StateMgr::kTown);
        observation().observeTown(home);
        sendQueue.clear();
        takeSignals();
    }
    ~TownBuildingFixture() override
    {
        client.proxies.reset();
        observation().clear();
        observation().destroy();
        sendQueue.clear();
        simulation.reset();
        client.simulation = nullptr;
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

    Core::RefPtr<Shared::DataMgr> rules = Core::makeRef<Shared::DataMgr>();
    Client::Simulation simulation;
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
