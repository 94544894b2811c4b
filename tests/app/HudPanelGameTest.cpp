// The HUD's right scroll in a running game: the player's convoy selected on the client unrolls
// the scroll frame by frame through the HUD's own end-of-tween handler, and its goods list shows
// the cargo the server gave it; once the server has sold 50 of good 2 from it, the cargo signal
// rewrites the list with the new amount, and once the convoy is under way its journey signal
// refreshes the panel, without the test asking for either.
#include "GameFixture.h"
#include "client/GuiSignal.h"
#include "client/GuiSignalDispatcher.h"
#include "client/State/StateMgr.h"
#include "client/Ui/Observation.h"
#include "client/Ui/UiProxySet.h"
#include "client/UserOptions.h"
#include "core/Messaging/MessageQueue.h"
#include "database/Fleet/Convoy.h"
#include "database/Trade/GoodsContainer.h"
#include "database/Trade/TradeContainer.h"
#include "database/Traders/Trader.h"
#include "screens/hud/GuiHud.h"
#include "services/gui/Elements/GuiList.h"
#include "services/gui/Elements/GuiTextField.h"
#include "services/gui/GuiMovieBase.h"
#include "support/ClientServices.h"
#include "support/RuleWorld.h"
#include "support/TestWorld.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

namespace {

using AppTest::GameHarness;
using Client::GuiSignalId;
using Client::StateMgr;
using NGFxGUI::GuiHud;

constexpr std::uint32_t kGood = 2;
constexpr std::uint32_t kLoaded = 130;
constexpr std::int32_t kSold = 50;

class HudPanelGame : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(harness.coreStarted()); }
    void TearDown() override
    {
        if (m_subscribed) {
            harness.client().getGuiSignals()->unsubscribe(*m_signals);
        }
    }

    GuiHud* hud(NGFxGUI::GuiMovieBase** movieOut = nullptr)
    {
        return harness.openScreen<GuiHud>("_level0.hud", movieOut);
    }
    // The goods list's text for the good, empty without a row for it.
    static std::u16string goodsRow(const GuiHud& screen, std::uint32_t good)
    {
        const NGFxGUI::GuiList* list = screen.goodsList();
        for (std::int32_t i = 0; list != nullptr && i < list->itemCount(); ++i) {
            if (const NGFxGUI::GuiListItem* item = list->itemAt(i); item->id == static_cast<std::int32_t>(good)) {
                return item->text;
            }
        }
        return {};
    }
    static std::u16string digits(std::uint32_t value)
    {
        const std::string text = std::to_string(value);
        return {text.begin(), text.end()};
    }
    // Listens to the client's GUI signals from here on.
    void listen()
    {
        harness.client().getGuiSignals()->subscribe(*m_signals);
        m_subscribed = true;
    }
    // The b of each signal of the id sent since the last call (the others sent meanwhile are
    // dropped).
    std::vector<std::int32_t> signalsOf(GuiSignalId id)
    {
        std::vector<std::int32_t> sent;
        while (auto message = m_signals->pop()) {
            const auto& signal = static_cast<const Client::GuiSignal&>(*message);
            if (signal.signal() == id) {
                sent.push_back(signal.b());
            }
        }
        return sent;
    }

    TestSupport::ClientServices services;
    GameHarness harness{&AppTest::dataSetRules, AppTest::WithGui::Yes};
    Core::RefPtr<Core::MessageQueue> m_signals = Core::makeRef<Core::MessageQueue>();
    bool m_subscribed = false;
};

TEST_F(HudPanelGame, ASelectedConvoyUnrollsTheScrollAndItsPanelFollowsTheServer)
{
    ASSERT_TRUE(harness.start());
    Client::Client::Data& client = harness.client();
    StateMgr& states = *client.getStateMgr();
    client.getUserOptions()->current.values.game.pauseTrade = false;
    ASSERT_TRUE(harness.startGame([](Server::ServerData& server, std::uint32_t step, const Shared::NewGameSettings&) {
        return TestSupport::RuleWorld::build(server.rules(), step, [](TestSupport::TestWorld& plan) {
            Database::Convoy& own = plan.convoyAt(0); // the player's, in town 0
            own.cargo()->setGoods(kGood, kLoaded, 11.0f);
            // Holds that carry their cargo: the convoy is not too heavily laden to sail.
            for (const auto& ship : own.ships()) {
                ship->setCapacity(1000);
            }
            own.recalculate();
        });
    }));
    ASSERT_TRUE(harness.framesUntil([&] { return hud() != nullptr; }, "the HUD's movie"));
    NGFxGUI::GuiMovieBase* movie = nullptr;
    GuiHud& screen = *hud(&movie);
    ASSERT_NE(screen.goodsList(), nullptr);
    const auto number = [&](const char* path) { return movie->instance()->getVariable(path).toNumber(); };
    const auto panelText = [&](const char* relative) {
        return movie->instance()
            ->getVariable((std::string("_level0.hud.scroll_r.elemente.") + relative + ".textfeld.text").c_str())
            .toUtf8();
    };

    Database::Trader& player = *states.observation().localPlayer();
    Database::Convoy* convoy = nullptr;
    Database::Town* town = nullptr;
    for (const auto& own : player.convoys) {
        auto* lying = own ? dynamic_cast<Database::Town*>(own->location()) : nullptr;
        if (lying != nullptr && lying->market() != nullptr && own->cargo() != nullptr &&
            own->cargo()->amount(kGood) == kLoaded) {
            convoy = own.get();
            town = lying;
        }
    }
    ASSERT_NE(convoy, nullptr) << "the client's copy of the player's loaded convoy in town 0";

    // The goods page is the open tab (its button's press is the HUD's input handlers').
    screen.setTab(GuiHud::kGoodsTab);
    states.selectConvoy(convoy);
    // Each frame of the GUI player steps the HUD's tweens once and hands their ends to the chain:
    // the fade-in, then the lower edge eased from 22 to 226 (10 frames, two a step), the content.
    std::vector<double> edges;
    ASSERT_TRUE(harness.framesUntil(
        [&] {
            edges.push_back(number("_level0.hud.scroll_r.scroll_b._y"));
            return screen.scrollOpen() && !screen.scrollAnimating();
        },
        "the right scroll unrolled"));
    std::vector<double> unrolling;
    for (double y : edges) {
        if (y > GuiHud::kScrollClosedY && y < GuiHud::kScrollCollapsedY) {
            unrolling.push_back(y);
        }
    }
    EXPECT_EQ(unrolling.size(), 4u) << "an eased tween of 10 frames ends after 5 steps";
    EXPECT_TRUE(std::is_sorted(unrolling.begin(), unrolling.end()));
    EXPECT_EQ(edges.front(), GuiHud::kScrollClosedY);
    EXPECT_EQ(edges.back(), GuiHud::kScrollCollapsedY);
    EXPECT_EQ(number("_level0.hud.scroll_r.maske._height"), 218.0);
    EXPECT_TRUE(movie->instance()->getVariable("_level0.hud.scroll_r.elemente._visible").toBool());
    EXPECT_EQ(goodsRow(screen, kGood), digits(kLoaded)) << "the cargo the server gave the convoy";

    // The player sells 50 of the good at the town's market; once the server's batch has taken
    // them off the hold, the cargo signal rewrites the goods list.
    Client::UiProxySet& proxies = *client.getUiProxies();
    proxies.townList().fillFromWorld();
    Client::UiProxyTrade& trade = proxies.trade();
    trade.enterMarketOfListTown(proxies.townList().indexOf(town));
    ASSERT_TRUE(trade.isOpen());
    harness.frame();
    trade.selectGood(static_cast<std::int32_t>(kGood));
    // The slider's step that sells 50 of the hold.
    for (std::int32_t steps = 1; steps <= static_cast<std::int32_t>(Client::UiProxyTrade::kFullSteps); ++steps) {
        trade.setSteps(-steps);
        ASSERT_TRUE(trade.recompute());
        if (trade.amount() >= static_cast<std::uint32_t>(kSold)) {
            break;
        }
    }
    ASSERT_EQ(trade.amount(), static_cast<std::uint32_t>(kSold));
    listen();
    trade.commit();
    ASSERT_TRUE(harness.framesWithServerSteps([&] { return convoy->cargo()->amount(kGood) == kLoaded - kSold; },
                                              "the server's batch with the sale"));
    EXPECT_EQ(goodsRow(screen, kGood), digits(kLoaded - kSold)) << "in the frame the batch came";
    const std::int32_t convoyId = proxies.convoy().selectedConvoyId();
    const std::vector<std::int32_t> cargo = signalsOf(GuiSignalId::Cargo);
    EXPECT_NE(std::find(cargo.begin(), cargo.end(), convoyId), cargo.end()) << "the cargo signal names the convoy";
    trade.close();
    harness.frame();

    // Sent on its way, the convoy's journey signal (raised for the selected convoy without its
    // id) refreshes the panel: its figures are written afresh.
    std::int32_t target = -1;
    for (std::int32_t i = 0; i < static_cast<std::int32_t>(proxies.townList().towns().size()); ++i) {
        const Database::Town* other = proxies.townList().town(i);
        if (other != town && (other->stickyFlags() & Client::UiProxyConvoy::kAccessNoHarbour) == 0) {
            target = i;
            break;
        }
    }
    ASSERT_GE(target, 0) << "another town with a harbour";
    const std::string ships = panelText("konvoi.schiffe");
    ASSERT_FALSE(ships.empty());
    screen.panelText("scroll_r.elemente.konvoi.schiffe")->setText(u"-");
    signalsOf(GuiSignalId::Journey);
    proxies.convoy().sendConvoyToTown(target);
    std::vector<std::int32_t> journeys;
    ASSERT_TRUE(harness.framesWithServerSteps(
        [&] {
            const std::vector<std::int32_t> sent = signalsOf(GuiSignalId::Journey);
            journeys.insert(journeys.end(), sent.begin(), sent.end());
            return !journeys.empty();
        },
        "the journey signal of the convoy under way"));
    EXPECT_EQ(journeys.front(), -1);
    EXPECT_EQ(panelText("konvoi.schiffe"), ships) << "the panel written afresh";
    EXPECT_EQ(goodsRow(screen, kGood), digits(kLoaded - kSold));

    ASSERT_TRUE(states.requestState(StateMgr::kMainMenu));
    ASSERT_TRUE(harness.framesUntil([&] { return states.currentState() == StateMgr::kMainMenu; }, "the main menu"));
}

} // namespace
