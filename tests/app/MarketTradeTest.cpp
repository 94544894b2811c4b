// A trade at a market from the market proxy to the server thread and back: the player's convoy
// lies in a town, the market opens from the town list, a sale or a purchase is planned and
// committed; the server gets the request in the frame's request message, and once its batch has
// come back the convoy's cargo, the town's stock and the proxy's rows show the goods moved.
#include "GameFixture.h"
#include "RequestWatch.h"
#include "client/Action/Send/ActionGame.h"
#include "client/Action/Send/SendActionQueue.h"
#include "client/State/StateMgr.h"
#include "client/Ui/Observation.h"
#include "client/Ui/UiProxySet.h"
#include "client/UserOptions.h"
#include "database/Fleet/Convoy.h"
#include "database/Fleet/Ship.h"
#include "database/Trade/GoodsContainer.h"
#include "database/Trade/TradeContainer.h"
#include "shared/Data/Files/DataMgr.h"
#include "shared/DbAction/ActionMessage.h"
#include "shared/DbAction/Cl2SvActionType.h"
#include "support/ClientServices.h"
#include "support/RuleWorld.h"
#include "support/TestWorld.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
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

    using Extend = std::function<void(TestSupport::TestWorld& plan, const Shared::DataMgr& rules)>;

    // The game in the rule world with the extension applied on the server, the market not
    // pausing it.
    void startIn(Extend extend)
    {
        ASSERT_TRUE(harness.start());
        // The market does not pause the game here: the server's passes go on while it is open.
        harness.client().getUserOptions()->current.values.game.pauseTrade = false;
        ASSERT_TRUE(harness.startGame(
            [extend = std::move(extend)](Server::ServerData& server, std::uint32_t step, const Shared::NewGameSettings&) {
                const Shared::DataMgr& rules = server.rules();
                TestSupport::RuleWorld::Extend inWorld;
                if (extend) {
                    inWorld = [&](TestSupport::TestWorld& plan) { extend(plan, rules); };
                }
                return TestSupport::RuleWorld::build(rules, step, inWorld);
            }));
    }
    // The player's convoy that lies in a town with at least 20 of a good aboard, selected, and
    // the market of its town opened from the town list.
    void openMarketOfLoadedConvoy()
    {
        StateMgr& states = *harness.client().getStateMgr();
        Database::Trader& player = *states.observation().localPlayer();
        const AppTest::LoadedConvoy loaded = AppTest::loadedConvoyInTown(player);
        convoy = loaded.convoy;
        town = loaded.town;
        good = loaded.good;
        ASSERT_NE(convoy, nullptr) << "the world gives the player a loaded convoy in a town";
        states.selectConvoy(convoy);

        Client::UiProxySet& proxies = *harness.client().getUiProxies();
        proxies.townList().fillFromWorld();
        const std::int32_t index = proxies.townList().indexOf(town);
        ASSERT_GE(index, 0);
        Client::UiProxyTrade& trade = proxies.trade();
        trade.enterMarketOfListTown(index);
        ASSERT_TRUE(trade.isOpen());
        ASSERT_EQ(trade.pair(), Client::UiProxyTrade::kConvoyTown);
        ASSERT_EQ(trade.convoy(), convoy);
        harness.frame(); // the opening's requests go
    }
    // Plans the steps of the chosen good (below 0 a sale), commits them and waits until the
    // server's batch has moved the goods; the planned amount is what moved.
    void tradeThroughTheServer(std::int32_t steps, std::uint32_t expected)
    {
        Client::Client::Data& client = harness.client();
        Client::UiProxyTrade& trade = client.getUiProxies()->trade();
        const std::uint32_t cargoBefore = convoy->cargo()->amount(good);
        const std::uint32_t stockBefore = town->market()->amount(good);
        trade.selectGood(static_cast<std::int32_t>(good));
        trade.setSteps(steps);
        ASSERT_TRUE(trade.recompute());
        const std::uint32_t moved = trade.amount();
        ASSERT_EQ(moved, expected);
        EXPECT_GT(trade.total(), 0) << "the goods have their price";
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
        const bool sale = steps < 0;
        EXPECT_EQ(convoy->cargo()->amount(good), sale ? cargoBefore - moved : cargoBefore + moved);
        EXPECT_EQ(town->market()->amount(good), sale ? stockBefore + moved : stockBefore - moved);
        trade.refreshRows();
        EXPECT_EQ(trade.rows()[good].own.amount, convoy->cargo()->amount(good));
        EXPECT_EQ(trade.rows()[good].market.amount, town->market()->amount(good));
    }
    void leave()
    {
        StateMgr& states = *harness.client().getStateMgr();
        harness.client().getUiProxies()->trade().close();
        ASSERT_TRUE(states.requestState(StateMgr::kMainMenu));
        ASSERT_TRUE(harness.framesUntil([&] { return states.currentState() == StateMgr::kMainMenu; }, "the main menu"));
    }

    TestSupport::ClientServices services;
    GameHarness harness{&AppTest::dataSetRules};
    RequestWatch watch{GameProbe::serverQueue(*harness.game)};
    Database::Convoy* convoy = nullptr;
    Database::Town* town = nullptr;
    std::uint32_t good = 20;
};

TEST_F(MarketTrade, ASaleAtTheMarketReachesTheServerAndComesBackAsTheConvoysCargo)
{
    ASSERT_NO_FATAL_FAILURE(startIn({}));
    ASSERT_NO_FATAL_FAILURE(openMarketOfLoadedConvoy());
    ASSERT_NO_FATAL_FAILURE(tradeThroughTheServer(-10, 10)); // a stock of at least 20 on a scale of 200
    ASSERT_NO_FATAL_FAILURE(leave());
}

// The client's copy of a convoy carries the hold its ships give it on the server, so that the
// market lets it buy into its free room.
TEST_F(MarketTrade, APurchaseIntoTheConvoysFreeHoldGoesThrough)
{
    std::uint32_t hold = 0;
    ASSERT_NO_FATAL_FAILURE(startIn([&](TestSupport::TestWorld& plan, const Shared::DataMgr& rules) {
        Database::Convoy& own = plan.convoyAt(0); // the player's, in town 0
        for (const auto& ship : own.ships()) {
            ship->setCapacity(static_cast<std::uint16_t>(rules.shipTypes.at(ship->type()).capacity));
        }
        own.recalculate();
        hold = own.cargo()->capacity();
    }));
    ASSERT_GT(hold, 0u);
    ASSERT_NO_FATAL_FAILURE(openMarketOfLoadedConvoy());
    ASSERT_EQ(convoy->cargo()->capacity(), hold) << "the client's convoy has the server's hold";
    ASSERT_GT(hold, convoy->cargo()->total() + 10);
    const std::int32_t moneyBefore = convoy->owner()->money();
    ASSERT_NO_FATAL_FAILURE(tradeThroughTheServer(10, 10));
    EXPECT_LT(convoy->owner()->money(), moneyBefore) << "the player pays for it";
    ASSERT_NO_FATAL_FAILURE(leave());
}

} // namespace
