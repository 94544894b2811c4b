// The fleet list in the running game: the player's two convoys in a small world, the list opened
// through the convoy proxy in the client's GUI player; choosing the second row selects that
// convoy on the client, the capacity sort reorders the rows, and a convoy sent on its way by the
// server shows its order and days in its row once the batch has come back.
#include "GameFixture.h"
#include "client/Action/Send/ActionGame.h"
#include "client/Action/Send/SendActionQueue.h"
#include "client/State/StateMgr.h"
#include "client/Ui/Observation.h"
#include "client/Ui/UiProxySet.h"
#include "platform/movie/MovieView.h"
#include "screens/common/BaseListItem.h"
#include "screens/fleet/GuiConvoiList.h"
#include "services/gui/Crc32.h"
#include "services/gui/GuiMovieBase.h"
#include "support/ClientServices.h"
#include "support/RuleWorld.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace {

using AppTest::GameHarness;
using Client::StateMgr;
using NGFxGUI::ConvoiListItem;
using NGFxGUI::GuiConvoiList;

class FleetList : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(harness.coreStarted()); }

    // The open fleet list's screen, none before its movie is bound.
    GuiConvoiList* screen(NGFxGUI::GuiMovieBase** movieOut = nullptr)
    {
        return harness.openScreen<GuiConvoiList>("_level0.konvoiliste", movieOut);
    }
    static std::vector<std::int32_t> rowIds(const GuiConvoiList& list)
    {
        std::vector<std::int32_t> ids;
        for (std::int32_t i = 0; i < list.list(0)->itemCount(); ++i) {
            ids.push_back(list.list(0)->itemAt(i)->id);
        }
        return ids;
    }
    static ConvoiListItem* rowWithId(const GuiConvoiList& list, std::int32_t id)
    {
        NGFxGUI::GuiListItem* item = list.list(0)->findItemById(id);
        return item != nullptr ? static_cast<ConvoiListItem*>(item->cast(ConvoiListItem::kTypeId)) : nullptr;
    }

    TestSupport::ClientServices services;
    mutable GameHarness harness{&AppTest::dataSetRules, AppTest::WithGui::Yes};
};

TEST_F(FleetList, TheRowsSelectSortAndFollowAConvoySentOnItsWay)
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

    Database::Trader& player = *states.observation().localPlayer();
    Client::UiProxySet& proxies = *client.getUiProxies();
    proxies.townList().fillFromWorld();
    Database::Convoy* lying = nullptr;
    for (const auto& own : player.convoys) {
        if (own && dynamic_cast<const Database::Town*>(own->location()) != nullptr && !own->ships().empty()) {
            lying = own.get();
        }
    }
    ASSERT_NE(lying, nullptr) << "the world gives the player a convoy in a town";
    std::int32_t target = -1;
    for (std::int32_t i = 0; i < static_cast<std::int32_t>(proxies.townList().towns().size()); ++i) {
        const Database::Town* town = proxies.townList().town(i);
        if (town != lying->location() && (town->stickyFlags() & Client::UiProxyConvoy::kAccessNoHarbour) == 0) {
            target = i;
            break;
        }
    }
    ASSERT_GE(target, 0) << "another town with a harbour";

    Client::UiProxyConvoy& convoys = proxies.convoy();
    convoys.showFleetList(true);
    NGFxGUI::GuiMovieBase* movie = nullptr;
    ASSERT_TRUE(harness.framesUntil([&] { return screen(&movie) != nullptr; }, "the fleet list's screen"));
    GuiConvoiList& list = *screen();
    ASSERT_EQ(list.page(), 0);
    ASSERT_EQ(list.list(0)->itemCount(), 2) << "the player's two convoys";

    // The second row chosen with the mouse: the client selects its convoy.
    NGFxGUI::GuiListElement* second = list.list(0)->rowElement(1);
    ASSERT_NE(second, nullptr);
    const std::int32_t secondId = list.list(0)->itemAt(1)->id;
    second->focus();
    second->press(true);
    ASSERT_TRUE(harness.framesUntil([&] { return convoys.selectedConvoyId() == secondId; }, "the second convoy selected"));

    // The capacity sort, up and down again, reverses the two rows.
    const std::vector<std::int32_t> before = rowIds(list);
    list.sortButton(0, 1)->press(true);
    harness.frame();
    const std::vector<std::int32_t> ascending = rowIds(list);
    list.sortButton(0, 1)->press(true);
    harness.frame();
    const std::vector<std::int32_t> descending = rowIds(list);
    EXPECT_EQ(ascending, (std::vector<std::int32_t>{descending[1], descending[0]})) << "the rows change places";
    EXPECT_EQ(convoys.sortKind(), 3);
    EXPECT_EQ(before.size(), 2u);

    // The convoy in town sails: its row shows it under way with its days to arrival.
    convoys.selectConvoy(lying);
    harness.frame();
    const std::int32_t lyingId = convoys.selectedConvoyId();
    ASSERT_NE(rowWithId(list, lyingId), nullptr);
    EXPECT_EQ(rowWithId(list, lyingId)->orderKind, 1) << "at anchor";
    convoys.sendConvoyToTown(target);
    ASSERT_TRUE(harness.framesUntil(
        [&] {
            harness.serverTicks += GameHarness::kFrequency / 20;
            const ConvoiListItem* row = rowWithId(list, lyingId);
            return row != nullptr && row->orderKind == 0 && row->days > 0.0f;
        },
        "the convoy under way in its row"));
    const std::int32_t index = list.list(0)->itemAt(0)->id == lyingId ? 0 : 1;
    const std::string order = "_level0.konvoiliste.dialog.konvoiliste.list_item_" + std::to_string(index) +
                              ".button_set.aufgabe.icon";
    EXPECT_EQ(movie->instance()->labelOf(order), "reise");

    convoys.showFleetList(false);
    ASSERT_TRUE(harness.framesUntil([&] { return screen() == nullptr; }, "the fleet list closed"));
    ASSERT_TRUE(states.requestState(StateMgr::kMainMenu));
    ASSERT_TRUE(harness.framesUntil([&] { return states.currentState() == StateMgr::kMainMenu; }, "the main menu"));
}

} // namespace
