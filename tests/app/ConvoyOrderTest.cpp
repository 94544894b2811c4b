// An order to sail from the convoy proxy to the server thread and back: the player's convoy lies
// in a town, the fleet list is open, the convoy is told to sail to another town; once the
// server's batch has come back the convoy is at sea and its row in the fleet list shows it under
// way.
#include "GameFixture.h"
#include "client/Action/Send/ActionGame.h"
#include "client/Action/Send/SendActionQueue.h"
#include "client/State/StateMgr.h"
#include "client/Ui/Observation.h"
#include "client/Ui/UiProxySet.h"
#include "client/UserOptions.h"
#include "database/Trade/GoodsContainer.h"
#include "support/ClientServices.h"
#include "support/RuleWorld.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>

namespace {

using AppTest::GameHarness;
using Client::StateMgr;

class ConvoyOrder : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(harness.coreStarted()); }

    TestSupport::ClientServices services;
    GameHarness harness{&AppTest::dataSetRules};
};

TEST_F(ConvoyOrder, AnOrderToSailSendsTheConvoyOutAndItsRowShowsItUnderWay)
{
    ASSERT_TRUE(harness.start());
    Client::Client::Data& client = harness.client();
    StateMgr& states = *client.getStateMgr();
    ASSERT_TRUE(harness.startGame(
        [](Server::ServerData& server, std::uint32_t step, const Shared::NewGameSettings&) {
            auto world = TestSupport::RuleWorld::build(server.rules(), step, {});
            // Holds that carry their cargo: no convoy is too heavily laden to sail.
            for (const auto& trader : world->traders()) {
                for (const auto& convoy : trader ? trader->convoys : Database::RecordArray<Database::Convoy>{}) {
                    if (convoy && convoy->cargo() != nullptr) {
                        for (const auto& ship : convoy->ships()) {
                            ship->setCapacity(1000);
                        }
                        convoy->recalculate();
                    }
                }
            }
            return world;
        }));

    // The player's convoy lying in a town that its cargo does not overload, and another town with
    // a harbour to sail to.
    Database::Trader& player = *states.observation().localPlayer();
    Client::UiProxySet& proxies = *client.getUiProxies();
    proxies.townList().fillFromWorld();
    Database::Convoy* convoy = nullptr;
    for (const auto& own : player.convoys) {
        const auto* lying = own ? dynamic_cast<const Database::Town*>(own->location()) : nullptr;
        const Database::GoodsContainer* cargo = own ? own->cargo() : nullptr;
        if (lying != nullptr && !own->ships().empty() && (cargo == nullptr || cargo->total() <= cargo->capacity())) {
            convoy = own.get();
            break;
        }
    }
    ASSERT_NE(convoy, nullptr) << "the world gives the player a convoy in a town";
    std::int32_t target = -1;
    for (std::int32_t i = 0; i < static_cast<std::int32_t>(proxies.townList().towns().size()); ++i) {
        const Database::Town* town = proxies.townList().town(i);
        if (town != convoy->location() && (town->stickyFlags() & Client::UiProxyConvoy::kAccessNoHarbour) == 0) {
            target = i;
            break;
        }
    }
    ASSERT_GE(target, 0) << "another town with a harbour";

    Client::UiProxyConvoy& convoys = proxies.convoy();
    convoys.showFleetList(true);
    convoys.selectConvoy(convoy);
    ASSERT_EQ(states.observation().convoy(), convoy);
    const auto rowOf = [&]() -> const Client::UiConvoyRow* {
        const std::int32_t id = convoys.selectedConvoyId();
        const auto& rows = convoys.fleetRows();
        const auto found = std::find_if(rows.begin(), rows.end(), [&](const auto& row) { return row.id == id; });
        return found != rows.end() ? &*found : nullptr;
    };
    ASSERT_NE(rowOf(), nullptr);
    EXPECT_GE(rowOf()->town, 0) << "lying in a listed town";
    harness.frame(); // the fleet list's request goes

    convoys.sendConvoyToTown(target);
    ASSERT_FALSE(client.getSendQueue()->empty()) << "the order is queued";
    ASSERT_TRUE(harness.framesWithServerSteps(
        [&] {
            const Client::UiConvoyRow* row = rowOf();
            return convoy->location() == nullptr && row != nullptr && row->town == -1;
        },
        "the convoy at sea in the server's batch and in its row"));
    const Client::UiConvoyRow* row = rowOf();
    EXPECT_EQ(row->target, target) << "its row names the town it sails for";
    EXPECT_EQ(row->status, 0) << "under way along its route";

    convoys.showFleetList(false);
    ASSERT_TRUE(states.requestState(StateMgr::kMainMenu));
    ASSERT_TRUE(harness.framesUntil([&] { return states.currentState() == StateMgr::kMainMenu; }, "the main menu"));
}

} // namespace
