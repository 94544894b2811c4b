// A cart train formed through the cart-train list, through the server thread and back: the player
// has free carts in his home town, the town is chosen on the map, the create window opens and the
// train is formed with a name; the server gets the request, and once its batch has come back the
// player's new cart train is a row of the list under the name he gave it, and the GUI has been
// told to fill the list's rows again.
#include "GameFixture.h"
#include "RequestWatch.h"
#include "client/Action/Send/ActionGame.h"
#include "client/Action/Send/SendActionQueue.h"
#include "client/GuiSignalDispatcher.h"
#include "client/GuiSignal.h"
#include "client/GuiSignals.h"
#include "client/State/StateMgr.h"
#include "client/Ui/Observation.h"
#include "client/Ui/UiProxySet.h"
#include "client/Ui/UiProxyTrekList.h"
#include "database/Towns/Town.h"
#include "database/Traders/PlayerData.h"
#include "database/Traders/Trader.h"
#include "shared/DbAction/Cl2SvActionType.h"
#include "support/ClientServices.h"
#include "support/RuleWorld.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace {

using AppTest::GameHarness;
using AppTest::RequestWatch;
using Client::StateMgr;
using TestSupport::RuleWorld;

constexpr std::uint16_t kFreeCarts = 2;

class CartTrainList : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(harness.coreStarted()); }

    TestSupport::ClientServices services;
    GameHarness harness{&AppTest::dataSetRules};
    RequestWatch watch{GameProbe::serverQueue(*harness.game)};
};

TEST_F(CartTrainList, ACartTrainFormedThroughTheListComesBackAsItsRow)
{
    ASSERT_TRUE(harness.start());
    Client::Client::Data& client = harness.client();
    StateMgr& states = *client.getStateMgr();
    // The player's free carts wait in his home town, town 0.
    ASSERT_TRUE(harness.startGame(
        [](Server::ServerData& server, std::uint32_t step, const Shared::NewGameSettings&) {
            Database::WorldOwner world = RuleWorld::build(server.rules(), step, {});
            Database::Trader& player = RuleWorld::trader(*world, RuleWorld::Role::Player);
            player.playerData->setCartCount(kFreeCarts, 0);
            return world;
        }));

    Database::Trader& player = *states.observation().localPlayer();
    ASSERT_TRUE(player.playerData);
    ASSERT_EQ(player.playerData->getCartCount(0), kFreeCarts) << "the client knows the free carts";
    Database::Town* home = nullptr;
    for (const auto& town : player.world->towns()) {
        if (town && town->index == 0) {
            home = town.get();
        }
    }
    ASSERT_NE(home, nullptr);

    Client::UiProxyTrekList& list = client.getUiProxies()->trekList();
    list.rebuild();
    ASSERT_TRUE(list.rows().empty()) << "no cart train yet";
    states.selectTown(home);
    ASSERT_TRUE(list.canCreateTrek());
    ASSERT_TRUE(list.openCreate());
    harness.frame(); // the window opens
    // The GUI signals the client sends from here on.
    const auto signals = Core::makeRef<Core::MessageQueue>();
    client.getGuiSignals()->subscribe(*signals);
    list.createTrek(Core::WideString(u"Salt Wagon"));
    ASSERT_FALSE(client.getSendQueue()->empty());

    const auto requested = [&] {
        for (const std::uint8_t type : watch.firstTypes()) {
            if (type == static_cast<std::uint8_t>(Shared::Cl2SvActionType::Cl2SvTrekCreate)) {
                return true;
            }
        }
        return false;
    };
    ASSERT_TRUE(harness.framesUntil(requested, "the create request on the server"));
    ASSERT_TRUE(harness.framesUntil(
        [&] {
            harness.serverTicks += GameHarness::kFrequency / 20;
            return !list.rows().empty() && list.rows().front().name.view() == u"Salt Wagon";
        },
        "the server's batches with the new cart train and its name"));
    ASSERT_EQ(list.rows().size(), 1u);
    const Client::UiFleetInfo& row = list.rows().front();
    EXPECT_EQ(row.kind, 2);
    EXPECT_EQ(row.orderKind, 11) << "standing in its town";
    EXPECT_EQ(row.ownInTown, 1);
    EXPECT_EQ(player.playerData->getCartCount(0), kFreeCarts - 1) << "one free cart taken";
    ASSERT_EQ(player.treks.size(), 1u);
    EXPECT_EQ(row.id, static_cast<std::int32_t>(player.treks.front()->id()));
    bool listChanged = false;
    while (const auto message = signals->pop()) {
        const auto* signal = dynamic_cast<const Client::GuiSignal*>(message.get());
        listChanged = listChanged || (signal != nullptr && signal->signal() == Client::GuiSignalId::FleetList &&
                                      signal->a() == 1 && signal->b() == -1 && signal->c() == 0);
    }
    EXPECT_TRUE(listChanged) << "the list's rows to be filled again (signal 17 for the cart trains)";
    client.getGuiSignals()->unsubscribe(*signals);

    list.closeCreate();
    ASSERT_TRUE(states.requestState(StateMgr::kMainMenu));
    ASSERT_TRUE(harness.framesUntil([&] { return states.currentState() == StateMgr::kMainMenu; }, "the main menu"));
}

} // namespace
