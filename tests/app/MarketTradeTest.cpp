// A trade at a market from the market proxy to the server thread and back: the player's convoy
// lies in a town, the market opens from the town list, a sale is planned and committed; the
// server gets the request in the frame's request message, and once its batch has come back the
// convoy's cargo, the town's stock and the proxy's rows show the goods moved.
#include "GameFixture.h"
#include "RequestWatch.h"
#include "client/Action/Send/ActionGame.h"
#include "client/Action/Send/SendActionQueue.h"
#include "client/State/StateMgr.h"
#include "client/Ui/Observation.h"
#include "client/Ui/UiProxySet.h"
#include "client/UserOptions.h"
#include "database/Trade/GoodsContainer.h"
#include "database/Trade/TradeContainer.h"
#include "shared/DbAction/ActionMessage.h"
#include "shared/DbAction/Cl2SvActionType.h"
#include "support/ClientServices.h"
#include "support/RuleWorld.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <mutex>
#include <vector>

namespace {

using AppTest::GameHarness;
using AppTest::RequestWatch;
using Client::StateMgr;
using Shared::ActionMessage;

class MarketTrade : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(harness.coreStarted()); }

    TestSupport::ClientServices services;
    GameHarness harness{&AppTest::dataSetRules};
    RequestWatch watch{GameProbe::serverQueue(*harness.game)};
};

TEST_F(MarketTrade, ASaleAtTheMarketReachesTheServerAndComesBackAsTheConvoysCargo)
{
    ASSERT_TRUE(harness.start());
    Client::Client::Data& client = harness.client();
    StateMgr& states = *client.getStateMgr();
    // The market does not pause the game here: the server's passes go on while it is open.
    client.getUserOptions()->current.values.game.pauseTrade = false;
    ASSERT_TRUE(harness.startGame([](Server::ServerData& server, std::uint32_t step, const Shared::NewGameSettings&) {
        return TestSupport::RuleWorld::build(server.rules(), step, {});
    }));
    // The player's convoy that lies in a town, with goods in its cargo.
    Database::Trader& player = *states.observation().localPlayer();
    Database::Convoy* convoy = nullptr;
    Database::Town* town = nullptr;
    std::uint32_t good = 20;
    for (const auto& own : player.convoys) {
        auto* lying = own ? dynamic_cast<Database::Town*>(own->location()) : nullptr;
        if (lying == nullptr || lying->market() == nullptr || own->cargo() == nullptr) {
            continue;
        }
        for (std::uint32_t g = 0; g < 20 && good == 20; ++g) {
            if (own->cargo()->amount(g) >= 20) {
                good = g;
            }
        }
        if (good != 20) {
            convoy = own.get();
            town = lying;
            break;
        }
    }
    ASSERT_NE(convoy, nullptr) << "the world gives the player a loaded convoy in a town";
    states.selectConvoy(convoy);

    Client::UiProxySet& proxies = *client.getUiProxies();
    proxies.townList().fillFromWorld();
    const std::int32_t index = proxies.townList().indexOf(town);
    ASSERT_GE(index, 0);
    Client::UiProxyTrade& trade = proxies.trade();
    trade.enterMarketOfListTown(index);
    ASSERT_TRUE(trade.isOpen());
    ASSERT_EQ(trade.pair(), Client::UiProxyTrade::kConvoyTown);
    ASSERT_EQ(trade.convoy(), convoy);
    harness.frame(); // the opening's requests go

    const std::uint32_t cargoBefore = convoy->cargo()->amount(good);
    const std::uint32_t stockBefore = town->market()->amount(good);
    trade.selectGood(static_cast<std::int32_t>(good));
    trade.setSteps(-10);
    ASSERT_TRUE(trade.recompute());
    const std::uint32_t sold = trade.amount();
    ASSERT_EQ(sold, 10u) << "a stock of at least 20 on a scale of 200";
    EXPECT_GT(trade.total(), 0) << "the market pays for it";
    ASSERT_TRUE(client.getSendQueue()->empty());
    trade.commit();
    ASSERT_FALSE(client.getSendQueue()->empty());

    const auto traded = [&] {
        for (const std::uint8_t type : watch.firstTypes()) {
            if (type == static_cast<std::uint8_t>(Shared::Cl2SvActionType::Trade)) {
                return true;
            }
        }
        return false;
    };
    ASSERT_TRUE(harness.framesUntil(traded, "the trade request on the server"));
    ASSERT_TRUE(harness.framesWithServerSteps([&] { return convoy->cargo()->amount(good) != cargoBefore; },
                                              "the server's batch with the trade"));
    EXPECT_EQ(convoy->cargo()->amount(good), cargoBefore - sold);
    EXPECT_EQ(town->market()->amount(good), stockBefore + sold);
    trade.refreshRows();
    EXPECT_EQ(trade.rows()[good].own.amount, cargoBefore - sold);
    EXPECT_EQ(trade.rows()[good].market.amount, stockBefore + sold);

    trade.close();
    ASSERT_TRUE(states.requestState(StateMgr::kMainMenu));
    ASSERT_TRUE(harness.framesUntil([&] { return states.currentState() == StateMgr::kMainMenu; }, "the main menu"));
}

} // namespace
