// The main HUD in a running game: window 1 opens with the real HUD bound to its bundled movie,
// its boards show the game's date and the player's gold, and once a sale has come back from the
// server thread the gold board shows the new gold through the HUD's player signal; once the
// server's clock has brought another day, the date board shows it through the new-day signal.
#include "GameFixture.h"
#include "client/State/StateMgr.h"
#include "client/UserOptions.h"
#include "client/Ui/ScreenTexts.h"
#include "database/Trade/GoodsContainer.h"
#include "database/Trade/TradeContainer.h"
#include "client/Ui/Observation.h"
#include "client/Ui/UiProxySet.h"
#include "database/Traders/Trader.h"
#include "l10n/LoadedTable.h"
#include "platform/movie/MovieView.h"
#include "screens/hud/GuiHud.h"
#include "services/gui/Crc32.h"
#include "services/gui/GuiMovieBase.h"
#include "support/ClientServices.h"
#include "support/RuleWorld.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using AppTest::GameHarness;
using Client::StateMgr;
using NGFxGUI::GuiHud;

class HudBoards : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(harness.coreStarted()); }

    // The open HUD, none before its movie is bound.
    GuiHud* hud(NGFxGUI::GuiMovieBase** movieOut = nullptr) const
    {
        NGFxGUI::CGFxPlayer* player = harness.player();
        if (player == nullptr) {
            return nullptr;
        }
        for (const auto& movie : player->movies()) {
            if (movie->isClosed()) {
                continue;
            }
            if (auto* found = NGFxGUI::guiCast<GuiHud>(movie->findElement(NGFxGUI::crc32("_level0.hud")))) {
                if (movieOut != nullptr) {
                    *movieOut = movie.get();
                }
                return found;
            }
        }
        return nullptr;
    }
    std::string text(const NGFxGUI::GuiMovieBase& movie, const char* path) const
    {
        return movie.instance()->getVariable((std::string(path) + ".textfeld.text").c_str()).toUtf8();
    }
    // The date board's text for the client's game date.
    std::string dateText()
    {
        return NGFxGUI::formatHudDate(harness.client().getUiProxies()->game().gameDate()).toUtf8Buffer();
    }

    // A game with trade running on a small world, up to the bound HUD and its movie.
    GuiHud* startWithHud(NGFxGUI::GuiMovieBase*& movie)
    {
        if (!harness.start()) {
            return nullptr;
        }
        harness.client().getUserOptions()->current.values.game.pauseTrade = false;
        if (!harness.startGame([](Server::ServerData& server, std::uint32_t step, const Shared::NewGameSettings&) {
                return TestSupport::RuleWorld::build(server.rules(), step, {});
            }) ||
            !harness.framesUntil([&] { return hud() != nullptr; }, "the HUD's movie")) {
            return nullptr;
        }
        return hud(&movie);
    }
    void backToMainMenu()
    {
        StateMgr& states = *harness.client().getStateMgr();
        ASSERT_TRUE(states.requestState(StateMgr::kMainMenu));
        ASSERT_TRUE(
            harness.framesUntil([&] { return states.currentState() == StateMgr::kMainMenu; }, "the main menu"));
    }

    TestSupport::ClientServices services;
    mutable GameHarness harness{&AppTest::dataSetRules, AppTest::WithGui::Yes};
    // The two texts the boards are built from.
    l10ntest::LoadedTable m_texts{{{"ID_GUI_NUM_PLAYER_GOLD", u"%1 gold"}, {"ID_GUI_HUD_DATUM", u"%1.%2.%3"}}};
};

TEST_F(HudBoards, TheHudOpensInTheGameShowsItsDateAndAfterASaleTheNewGold)
{
    NGFxGUI::GuiMovieBase* movie = nullptr;
    GuiHud* screen = startWithHud(movie);
    ASSERT_NE(screen, nullptr);
    Client::Client::Data& client = harness.client();
    StateMgr& states = *client.getStateMgr();
    EXPECT_EQ(movie->activeScreen(), screen) << "the HUD bound every clip of its movie";

    Database::Trader& player = *states.observation().localPlayer();
    Client::UiProxySet& proxies = *client.getUiProxies();
    screen->refreshAll();
    EXPECT_EQ(text(*movie, "_level0.hud.board_r.text_gold"), std::to_string(player.money()) + " gold");
    const Database::GameDate date = proxies.game().gameDate();
    EXPECT_NE(text(*movie, "_level0.hud.board_l.datum").find("." + std::to_string(date.year())), std::string::npos)
        << text(*movie, "_level0.hud.board_l.datum");

    // The player sells goods of a convoy lying in a town.
    const auto [convoy, town, good] = AppTest::loadedConvoyInTown(player);
    ASSERT_NE(convoy, nullptr) << "the world gives the player a loaded convoy in a town";
    states.selectConvoy(convoy);
    proxies.townList().fillFromWorld();
    Client::UiProxyTrade& trade = proxies.trade();
    trade.enterMarketOfListTown(proxies.townList().indexOf(town));
    ASSERT_TRUE(trade.isOpen());
    harness.frame();
    const std::int32_t goldBefore = player.money();
    trade.selectGood(static_cast<std::int32_t>(good));
    trade.setSteps(-10);
    ASSERT_TRUE(trade.recompute());
    trade.commit();
    ASSERT_TRUE(harness.framesWithServerSteps([&] { return player.money() != goldBefore; },
                                              "the server's batch with the sale"));
    // The player signal rewrites the gold board without being asked.
    ASSERT_TRUE(harness.framesUntil(
        [&] { return text(*movie, "_level0.hud.board_r.text_gold") == std::to_string(player.money()) + " gold"; },
        "the gold board after the player signal"));
    screen->updatePlayerStatus();
    EXPECT_EQ(text(*movie, "_level0.hud.board_r.text_gold"), std::to_string(player.money()) + " gold");
    EXPECT_GT(player.money(), goldBefore);

    trade.close();
    backToMainMenu();
}

TEST_F(HudBoards, AfterAServerDayTheDateBoardShowsTheNewDateWithoutBeingAsked)
{
    NGFxGUI::GuiMovieBase* movie = nullptr;
    ASSERT_NE(startWithHud(movie), nullptr);
    ASSERT_TRUE(harness.framesUntilLoaded());
    const std::string opened = text(*movie, "_level0.hud.board_l.datum");
    EXPECT_EQ(opened, dateText()) << "the date at opening";

    // Nothing but the frames: the new day's signal rewrites the board in the frame it comes.
    ASSERT_TRUE(harness.framesUntilNextDay());
    EXPECT_EQ(text(*movie, "_level0.hud.board_l.datum"), dateText());
    EXPECT_NE(text(*movie, "_level0.hud.board_l.datum"), opened);
    backToMainMenu();
}

} // namespace
