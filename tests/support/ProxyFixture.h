#pragma once
// A client with its proxy set over a real state manager (the state manager fixture's client:
// its send queue, dialog list and GUI signals are real), and a simulation over rule tables of the
// test's own. The proxies' tests build their world and put the client into it step by step: the
// simulation shows the world and the proxies are connected, a trader becomes the local player,
// the client enters a state (observing a town). A test without a world connects the proxies
// alone. When the test is done the proxies are reset, the observation cleared and destroyed and
// the simulation lets the world go, before any member of the test goes; a test that has more to
// undo first does it in its own TearDown and then calls this one.
#include "client/StateMgrFixture.h"
#include "client/Simulation/Simulation.h"
#include "client/State/StateMgr.h"
#include "core/RefPtr.h"
#include "database/Towns/Town.h"
#include "database/Traders/Trader.h"
#include "database/World/World.h"
#include "shared/Data/Files/DataMgr.h"

#include <cstdint>

namespace ClientTest {

class ProxyFixture : public StateMgrFixture {
protected:
    void TearDown() override
    {
        client.proxies.reset();
        observation().clear();
        observation().destroy();
        sendQueue.clear();
        simulation.reset();
        client.simulation = nullptr;
    }

    // Once: a later call leaves the set as it is. The video proxy counts the towns of the
    // simulation's rule tables when it connects.
    void connectProxies() { client.proxies.connect(&client); }
    // The client's simulation over the rule tables shows the world (as they are now: the
    // simulation's clock takes the game speeds when it starts), and the proxies are connected.
    void showWorld(Database::World* world)
    {
        simulation.init(&client, *rules);
        client.simulation = &simulation;
        simulation.setWorld(world);
        connectProxies();
    }
    void makeLocal(Database::Trader* player, std::uint8_t slot = 0)
    {
        observation().setLocalPlayer(player);
        observation().setLocalPlayerSlot(slot);
    }
    // The state current and the town observed when one is given; the requests and signals so far
    // are taken.
    void enter(std::uint32_t state, Database::Town* town = nullptr)
    {
        goTo(state);
        if (town != nullptr) {
            observation().observeTown(town);
        }
        sendQueue.clear();
        takeSignals();
    }

    Core::RefPtr<Shared::DataMgr> rules = Core::makeRef<Shared::DataMgr>();
    Client::Simulation simulation;
};

} // namespace ClientTest
