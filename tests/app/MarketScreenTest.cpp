// A sale through the market window in the running game: the player's convoy lies in a town, the
// market opens through its proxy, the mouse drags the trade overlay of a good's row to the left
// and leaves the row; the server thread applies the trade, and after its batch and the
// cargo signal the row shows the new amounts.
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
#include "database/World/World.h"
#include "screens/trade/GuiTrade.h"
#include "services/gui/Crc32.h"
#include "services/gui/GuiMovieBase.h"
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
using NGFxGUI::GuiTrade;

class MarketScreen : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(harness.coreStarted()); }

    // The market's screen among the player's open movies, with its movie.
    GuiTrade* findScreen() { return harness.openScreen<GuiTrade>("_level0.trade", &m_movie); }
    std::string text(const std::string& path) const
    {
        return m_movie->instance()->getVariable((path + ".textfeld.text").c_str()).toUtf8();
    }

    TestSupport::ClientServices services;
    GameHarness harness{&AppTest::dataSetRules, AppTest::WithGui::Yes};
    RequestWatch watch{GameProbe::serverQueue(*harness.game)};
    NGFxGUI::GuiMovieBase* m_movie = nullptr;
};

TEST_F(MarketScreen, DraggingARowAndLeavingItSellsOnTheServerAndTheRowShowsTheNewAmounts)
{
    ASSERT_TRUE(harness.start());
    Client::Client::Data& client = harness.client();
    StateMgr& states = *client.getStateMgr();
    client.getUserOptions()->current.values.game.pauseTrade = false;
    ASSERT_TRUE(harness.startGame(
        [](Server::ServerData& server, std::uint32_t step, const Shared::NewGameSettings&) {
            return TestSupport::RuleWorld::build(server.rules(), step, {});
        }));

    // The player's convoy lying in a town, with one of the goods of the first rows in its hold.
    Database::Trader& player = *states.observation().localPlayer();
    const auto [convoy, town, good] =
        AppTest::loadedConvoyInTown(player, static_cast<std::uint32_t>(GuiTrade::kTradeRows));
    const auto rowIndex = static_cast<std::int32_t>(good); // the list starts at good 0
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
    GuiTrade* screen = nullptr;
    ASSERT_TRUE(harness.framesUntil([&] { return (screen = findScreen()) != nullptr; }, "the market's screen"));
    ASSERT_EQ(screen->currentTab(), 0);
    ASSERT_GT(screen->tradeList()->itemCount(), rowIndex);

    const std::uint32_t cargoBefore = convoy->cargo()->amount(good);
    const std::uint32_t stockBefore = town->market()->amount(good);
    const std::int32_t goldBefore = player.money();
    const std::string row =
        "_level0.trade.dialog.trade.waren_liste.list_item_" + std::to_string(rowIndex) + ".button_set.";
    ASSERT_EQ(text(row + "menge_rechts"), std::to_string(cargoBefore));

    // The mouse enters the row, moves 100 pixels to the left (a sale) and leaves it.
    auto* element = NGFxGUI::guiCast<NGFxGUI::TradeListElement>(screen->tradeList()->rowElement(rowIndex));
    ASSERT_NE(element, nullptr);
    screen->overlay()->setLastPosition(500.0, 20.0);
    element->mask()->focus();
    ASSERT_TRUE(harness.framesUntil([&] { return screen->overlayOpen(); }, "the trade overlay"));
    screen->overlay()->onMouseMove(400.0, 20.0, 0.0);
    ASSERT_TRUE(harness.framesUntil([&] { return trade.amount() > 0; }, "an amount on the slider"));
    const std::uint32_t sold = trade.amount();
    ASSERT_TRUE(trade.isValid()) << sold;
    element->mask()->unfocus();
    ASSERT_TRUE(harness.framesUntil([&] { return !screen->overlayOpen(); }, "the overlay closed"));

    const auto traded = [&] {
        for (const std::uint8_t type : watch.firstTypes()) {
            if (type == static_cast<std::uint8_t>(Shared::Cl2SvActionType::Trade)) {
                return true;
            }
        }
        return false;
    };
    ASSERT_TRUE(harness.framesUntil(traded, "the trade request on the server"));
    ASSERT_TRUE(harness.framesUntil(
        [&] {
            harness.serverTicks += GameHarness::kFrequency / 20;
            return convoy->cargo()->amount(good) != cargoBefore;
        },
        "the server's batch with the trade"));
    EXPECT_EQ(convoy->cargo()->amount(good), cargoBefore - sold);
    EXPECT_EQ(town->market()->amount(good), stockBefore + sold);
    ASSERT_TRUE(harness.framesUntil([&] { return player.money() != goldBefore; }, "the player's gold"));
    EXPECT_GT(player.money(), goldBefore) << "the market pays for the goods";

    // The server's own records, read while its thread waits.
    harness.sleep.hold();
    harness.sleep.waitUntilHeld();
    const Database::World* world = harness.server().simulation().world();
    ASSERT_NE(world, nullptr);
    const Database::Town* served = nullptr;
    for (const auto& candidate : world->towns()) {
        if (candidate && candidate->index == town->index) {
            served = candidate.get();
        }
    }
    ASSERT_NE(served, nullptr);
    ASSERT_NE(served->market(), nullptr);
    EXPECT_EQ(served->market()->amount(good), stockBefore + sold) << "the server applied the trade";
    harness.sleep.release();

    // The cargo signal rewrites the row.
    ASSERT_TRUE(harness.framesUntil([&] { return text(row + "menge_rechts") == std::to_string(cargoBefore - sold); },
                                    "the row's new cargo amount"));
    EXPECT_EQ(text(row + "menge_links"), std::to_string(stockBefore + sold));

    trade.close();
    ASSERT_TRUE(states.requestState(StateMgr::kMainMenu));
    ASSERT_TRUE(harness.framesUntil([&] { return states.currentState() == StateMgr::kMainMenu; }, "the main menu"));
}

} // namespace
