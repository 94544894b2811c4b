// Cart trains through their windows in the running game: the player keeps two free carts in his
// home town on an open highway; the naming pop-up forms a cart train from one of them under the
// name he types, the server's batch brings it back, the fleet list shows it in its cart-train list
// and choosing its row selects it; the reorganisation window then moves the other cart from the
// town into the train, and once the server has answered the train holds both carts on the client
// and the town none.
#include "GameFixture.h"
#include "RequestWatch.h"
#include "client/State/StateMgr.h"
#include "client/Ui/Observation.h"
#include "client/Ui/UiProxySet.h"
#include "client/Ui/UiProxyTrekList.h"
#include "database/Fleet/Trek.h"
#include "database/Towns/Town.h"
#include "database/Traders/PlayerData.h"
#include "database/Traders/Trader.h"
#include "platform/movie/MovieView.h"
#include "screens/common/BaseListItem.h"
#include "screens/fleet/GuiConvoiList.h"
#include "screens/fleet/GuiCreateConvoy.h"
#include "screens/fleet/GuiOrganizeShips.h"
#include "services/gui/CGFxPlayer.h"
#include "services/gui/Crc32.h"
#include "services/gui/GuiMessage.h"
#include "services/gui/GuiMovieBase.h"
#include "shared/DbAction/Cl2SvActionType.h"
#include "support/ClientServices.h"
#include "support/RuleWorld.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string_view>

namespace {

using AppTest::GameHarness;
using AppTest::RequestWatch;
using Client::StateMgr;
using TestSupport::RuleWorld;

constexpr std::uint16_t kFreeCarts = 2;

class CartTrainWindows : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(harness.coreStarted()); }

    // The open screen of the class under its clip root, and its movie.
    template <class Screen>
    Screen* find(const char* root, NGFxGUI::GuiMovieBase** movieOut = nullptr)
    {
        for (const auto& open : harness.player()->movies()) {
            if (open->isClosed()) {
                continue;
            }
            if (auto* found = NGFxGUI::guiCast<Screen>(open->findElement(NGFxGUI::crc32(root)))) {
                if (movieOut != nullptr) {
                    *movieOut = open.get();
                }
                return found;
            }
        }
        return nullptr;
    }

    TestSupport::ClientServices services;
    GameHarness harness{&AppTest::dataSetRules, AppTest::WithGui::Yes};
    RequestWatch watch{GameProbe::serverQueue(*harness.game)};
};

TEST_F(CartTrainWindows, ACartTrainNamedInItsWindowIsListedSelectedAndGetsACartFromItsTown)
{
    ASSERT_TRUE(harness.start());
    ASSERT_TRUE(harness.startGame([](Server::ServerData& server, std::uint32_t step, const Shared::NewGameSettings&) {
        Database::WorldOwner world = RuleWorld::build(server.rules(), step, {});
        Database::Trader& player = RuleWorld::trader(*world, RuleWorld::Role::Player);
        player.playerData->setCartCount(kFreeCarts, 0);
        for (const auto& town : world->towns()) {
            if (town && town->index == 0) {
                town->addFlags(Client::UiProxyTrekList::kTownCartsChangeable);
            }
        }
        return world;
    }));
    Client::Client::Data& client = harness.client();
    StateMgr& states = *client.getStateMgr();
    Client::UiProxySet& proxies = *client.getUiProxies();
    Client::UiProxyTrekList& treks = proxies.trekList();
    Database::Trader& player = *states.observation().localPlayer();
    ASSERT_TRUE(player.playerData);
    proxies.townList().fillFromWorld();
    Database::Town* home = nullptr;
    for (const auto& town : player.world->towns()) {
        if (town && town->index == 0) {
            home = town.get();
        }
    }
    ASSERT_NE(home, nullptr);
    ASSERT_EQ(player.playerData->getCartCount(0), kFreeCarts);

    // The naming pop-up for a cart train of the free carts in the town chosen on the map.
    states.selectTown(home);
    ASSERT_TRUE(treks.openCreate());
    NGFxGUI::GuiMovieBase* naming = nullptr;
    NGFxGUI::GuiCreateConvoy* create = nullptr;
    ASSERT_TRUE(harness.framesUntil(
        [&] { return (create = find<NGFxGUI::GuiCreateConvoy>("_level0.createconvoy", &naming)) != nullptr; },
        "the naming window"));
    ASSERT_TRUE(create->trekMode());
    create->input()->focusInput();
    naming->instance()->invoke("Selection.setSelection", {movie::Value(0.0), movie::Value(1000.0)});
    for (const char16_t c : std::u16string_view(u"  Salzwagen ")) {
        naming->instance()->handleCharEvent(c);
    }
    create->input()->onTextChanged();
    create->input()->confirmInput();
    naming->queue().dispatchAll();
    ASSERT_TRUE(create->okButton()->isEnabled());
    create->okButton()->post(NGFxGUI::GuiMessage::kPressed);
    naming->queue().dispatchAll();
    ASSERT_TRUE(harness.framesUntil([&] { return watch.saw(Shared::Cl2SvActionType::Cl2SvTrekCreate); },
                                    "the create request on the server"));
    Database::Trek* trek = nullptr;
    ASSERT_TRUE(harness.framesWithServerSteps(
        [&] {
            trek = player.treks.empty() ? nullptr : player.treks.front().get();
            return trek != nullptr && player.playerData->getCartCount(0) == kFreeCarts - 1;
        },
        "the new cart train and the town's free cart on the client"));
    EXPECT_EQ(treks.heldTown(), nullptr) << "the naming window let its town go";

    // The fleet list's cart-train list shows it under its name; choosing its row selects it.
    states.selectTrek(nullptr);
    proxies.convoy().showFleetList(true);
    NGFxGUI::GuiConvoiList* fleet = nullptr;
    ASSERT_TRUE(harness.framesUntil(
        [&] { return (fleet = find<NGFxGUI::GuiConvoiList>("_level0.konvoiliste")) != nullptr; }, "the fleet list"));
    fleet->switchButton(2)->press(true);
    ASSERT_TRUE(harness.framesUntil([&] { return fleet->list(2)->itemCount() == 1; }, "the cart-train row"));
    EXPECT_EQ(fleet->fleetList(), 2);
    EXPECT_EQ(std::u16string_view(fleet->list(2)->itemAt(0)->text), u"Salzwagen");
    NGFxGUI::GuiListElement* row = fleet->list(2)->rowElement(0);
    ASSERT_NE(row, nullptr);
    row->focus();
    row->press(true);
    ASSERT_TRUE(harness.framesUntil([&] { return states.observation().trek() == trek; }, "the cart train selected"));
    proxies.convoy().showFleetList(false);
    ASSERT_TRUE(harness.framesUntil([&] { return find<NGFxGUI::GuiConvoiList>("_level0.konvoiliste") == nullptr; },
                                    "the fleet list closed"));

    // The reorganisation window: the town's cart dragged onto the train.
    ASSERT_TRUE(treks.openOrganize());
    NGFxGUI::GuiOrganizeShips* organize = nullptr;
    ASSERT_TRUE(harness.framesUntil(
        [&] {
            organize = find<NGFxGUI::GuiOrganizeShips>("_level0.organize_ships");
            return organize != nullptr && organize->leftList()->itemCount() == 1;
        },
        "the reorganisation window with the town's cart"));
    ASSERT_TRUE(organize->cartMode());
    organize->onDropOnOtherList(organize->leftList(), organize->leftList()->rowElement(0), organize->rightList(), 0);
    ASSERT_TRUE(harness.framesUntil([&] { return watch.saw(Shared::Cl2SvActionType::Cl2SvTrekChangeCarts); },
                                    "the cart change on the server"));
    ASSERT_TRUE(harness.framesWithServerSteps(
        [&] { return organize->rightList()->itemCount() == 2 && organize->leftList()->itemCount() == 0; },
        "both carts in the train's list, none left in the town's"));
    EXPECT_EQ(trek->cartCount(), 2u);
    EXPECT_EQ(player.playerData->getCartCount(0), 0u);

    organize->exitButton()->post(NGFxGUI::GuiMessage::kPressed);
    harness.frame();
    ASSERT_TRUE(harness.framesUntil(
        [&] { return find<NGFxGUI::GuiOrganizeShips>("_level0.organize_ships") == nullptr; }, "the window closed"));
    EXPECT_FALSE(treks.organizing());
    ASSERT_TRUE(states.requestState(StateMgr::kMainMenu));
    ASSERT_TRUE(harness.framesUntil([&] { return states.currentState() == StateMgr::kMainMenu; }, "the main menu"));
}

} // namespace
