// A trade route built on the editor reaches the server thread and comes back: the player's convoy
// gets a route, the editor opens over its bundled movie, two towns are pressed on the map, the
// first stop trades good 2 by preset and its loading amount is raised; each change is a request
// the server carries out, and the client's copy of the route shows it once the server's batch has
// come back. A request for a stop the route does not have is refused and the game goes on.
#include "GameFixture.h"
#include "RequestWatch.h"
#include "client/Action/Send/ActionAutoTrade.h"
#include "client/Action/Send/ActionGame.h"
#include "client/Action/Send/SendActionQueue.h"
#include "client/State/StateMgr.h"
#include "client/Ui/Observation.h"
#include "client/Ui/UiProxyAutoTrade.h"
#include "client/Ui/UiProxySet.h"
#include "client/UserOptions.h"
#include "database/Fleet/Convoy.h"
#include "database/Towns/Town.h"
#include "database/Trade/AutoTradeLogic.h"
#include "database/Trade/AutoTradeStop.h"
#include "database/Traders/Trader.h"
#include "screens/trade/GuiTradeRoute.h"
#include "services/gui/CGFxPlayer.h"
#include "services/gui/Crc32.h"
#include "services/gui/GuiMessage.h"
#include "services/gui/GuiMovieBase.h"
#include "shared/DbAction/Cl2SvActionType.h"
#include "support/ClientServices.h"
#include "support/RuleWorld.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>

namespace {

using AppTest::GameHarness;
using AppTest::RequestWatch;
using Client::StateMgr;
using Client::UiProxyAutoTrade;

constexpr std::uint32_t kGood = 2;

class TradeRouteEditorGame : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(harness.coreStarted()); }

    TestSupport::ClientServices services;
    GameHarness harness{&AppTest::dataSetRules, AppTest::WithGui::Yes};
    RequestWatch watch{GameProbe::serverQueue(*harness.game)};
};

TEST_F(TradeRouteEditorGame, ARouteEditedOnTheScreenReachesTheServerAndComesBack)
{
    ASSERT_TRUE(harness.start());
    Client::Client::Data& client = harness.client();
    StateMgr& states = *client.getStateMgr();
    client.getUserOptions()->current.values.game.pauseTrade = false;
    ASSERT_TRUE(harness.startGame([](Server::ServerData& server, std::uint32_t step, const Shared::NewGameSettings&) {
        return TestSupport::RuleWorld::build(server.rules(), step, {});
    }));
    client.getUiProxies()->game().onGameShown();
    harness.frame();

    Database::Trader& player = *states.observation().localPlayer();
    Database::Convoy* convoy = nullptr;
    for (const auto& own : player.convoys) {
        if (own && own->cargo() != nullptr) {
            convoy = own.get();
            break;
        }
    }
    ASSERT_NE(convoy, nullptr) << "the world gives the player a convoy";
    states.selectConvoy(convoy);
    Client::UiProxySet& proxies = *client.getUiProxies();
    proxies.townList().fillFromWorld();
    ASSERT_GE(proxies.townList().towns().size(), 2u);
    UiProxyAutoTrade& routes = proxies.autoTrade();
    routes.createRoute();
    ASSERT_TRUE(harness.framesWithServerSteps([&] { return convoy->autoTradeLogic() != nullptr; },
                                              "the convoy's new route"));

    routes.openEditor();
    NGFxGUI::GuiTradeRoute* screen = nullptr;
    NGFxGUI::GuiMovieBase* movie = nullptr;
    ASSERT_TRUE(harness.framesUntil(
        [&] {
            for (const auto& open : harness.player()->movies()) {
                if (auto* found = NGFxGUI::guiCast<NGFxGUI::GuiTradeRoute>(
                        open->findElement(NGFxGUI::crc32("_level0.trade_route")))) {
                    screen = found;
                    movie = open.get();
                    return true;
                }
            }
            return false;
        },
        "the trade-route editor"));
    const auto press = [&](NGFxGUI::GuiFocusElement* element) {
        element->post(NGFxGUI::GuiMessage::kPressed);
        movie->queue().dispatchAll();
    };
    const Database::AutoTradeLogic* route = convoy->autoTradeLogic();

    // Two towns pressed on the map become the route's stops.
    press(screen->townButton(0));
    ASSERT_TRUE(harness.framesWithServerSteps([&] { return route->stopCount() == 1; }, "the first stop"));
    press(screen->townButton(1));
    ASSERT_TRUE(harness.framesWithServerSteps([&] { return route->stopCount() == 2; }, "the second stop"));
    EXPECT_TRUE(watch.saw(Shared::Cl2SvActionType::AutoTradeAddTown));
    EXPECT_EQ(route->stop(0)->town(), proxies.townList().town(0));
    EXPECT_EQ(route->stop(1)->town(), proxies.townList().town(1));
    ASSERT_TRUE(harness.framesUntil([&] { return screen->stopFlag(1)->isVisible(); }, "the map's second flag"));

    // On the lists tab the first stop trades the good by preset.
    routes.setSelectedStop(0);
    press(screen->tabButton(1));
    ASSERT_TRUE(routes.setGoodMode(kGood, NGFxGUI::GuiTradeRoute::kPreset));
    ASSERT_TRUE(harness.framesWithServerSteps(
        [&] { return route->stop(0)->activity(kGood) == NGFxGUI::GuiTradeRoute::kPreset; }, "the preset good"));
    EXPECT_TRUE(watch.saw(Shared::Cl2SvActionType::AutoTradeMode));
    ASSERT_TRUE(harness.framesUntil([&] { return screen->settingsList()->itemCount() == 1; }, "the good's settings row"));

    // A request for a stop the route does not have is refused; the game goes on.
    auto* stray = new Client::ActionAutoTradeOrder(convoy->autoTradeLogic(), &player, 200);
    stray->setOrder(UiProxyAutoTrade::kPresetMarketLoad, static_cast<std::uint8_t>(kGood), 5, 1.0f);
    client.getSendQueue()->push(stray);
    harness.frame();

    // Loading: the amount plus raises the good's loading amount, an amount at the top of the
    // range standing for as much as the convoy takes; the minus lowers it again.
    press(screen->modeButton());
    ASSERT_EQ(routes.side(), UiProxyAutoTrade::kLoadSide);
    const auto loading = [&] { return route->stop(0)->getOrder(kGood, Database::AutoTradeStop::kFirstHalf).amount; };
    const auto top = static_cast<std::int32_t>(convoy->cargo()->capacity()) + 1;
    const auto sentFor = [top](std::int32_t amount) { return amount >= top ? UiProxyAutoTrade::kUnlimited : amount; };
    const std::int32_t before = loading();
    const std::int32_t raised = sentFor(NGFxGUI::GuiTradeRoute::amountUp(before, top));
    ASSERT_NE(raised, before);
    screen->stepAmounts(true);
    ASSERT_TRUE(harness.framesWithServerSteps([&] { return loading() == raised; }, "the raised loading amount"));
    EXPECT_TRUE(watch.saw(Shared::Cl2SvActionType::AutoTradeChangeOrder));
    ASSERT_TRUE(harness.framesUntil([&] { return screen->pendingSignals() == 0; }, "the redraw after the answer"));
    const std::int32_t lowered = NGFxGUI::GuiTradeRoute::amountDown(std::min(raised, top), top);
    screen->stepAmounts(false);
    ASSERT_TRUE(harness.framesWithServerSteps([&] { return loading() == lowered; }, "the lowered loading amount"));
    EXPECT_EQ(route->stopCount(), 2u) << "the stray request changed nothing";

    // Saved under a name, loaded onto another of the player's convoys, deleted.
    routes.askOverwriteRoute(-1, u"Baltic");
    ASSERT_EQ(routes.savedRoutes().size(), 1u);
    EXPECT_EQ(routes.savedRoutes()[0].displayName, u"Baltic");
    Database::Convoy* other = nullptr;
    for (const auto& own : player.convoys) {
        if (own && own.get() != convoy && own->cargo() != nullptr) {
            other = own.get();
        }
    }
    Database::Convoy* loaded = other != nullptr ? other : convoy;
    states.selectConvoy(loaded);
    harness.frame();
    routes.selectRouteToLoad(0);
    routes.loadSelectedRoute();
    ASSERT_TRUE(harness.framesWithServerSteps(
        [&] {
            const Database::AutoTradeLogic* taken = loaded->autoTradeLogic();
            return taken != nullptr && taken != route && taken->stopCount() == 2;
        },
        "the saved route on the convoy"));
    EXPECT_TRUE(watch.saw(Shared::Cl2SvActionType::AutoTradeRoute));
    EXPECT_EQ(loaded->autoTradeLogic()->stop(0)->activity(kGood), NGFxGUI::GuiTradeRoute::kPreset);
    routes.askDeleteRoute(0);
    routes.deleteRoute();
    EXPECT_TRUE(routes.savedRoutes().empty());

    states.selectConvoy(convoy);
    routes.close();
    ASSERT_TRUE(harness.framesUntil([&] { return !states.isWindowOpen(UiProxyAutoTrade::kEditorWindow); },
                                    "the editor closed"));
    ASSERT_TRUE(states.requestState(StateMgr::kMainMenu));
    ASSERT_TRUE(harness.framesUntil([&] { return states.currentState() == StateMgr::kMainMenu; }, "the main menu"));
}

} // namespace
