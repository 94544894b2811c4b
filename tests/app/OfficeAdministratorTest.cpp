// The trading office through the server thread, with the client's GUI: the office window opens in
// the town of one of the player's offices; a guard count beyond the town's limit, sent as it is,
// is cut to the limit by the server; the administrator is hired from the window's page, a good
// is added to his buy orders from the picker and its price set on the row's control: each request
// reaches the server, and the page shows what its store keeper holds once his update is back.
#include "GameFixture.h"
#include "RequestWatch.h"
#include "client/Action/Send/ActionGame.h"
#include "client/Action/Send/ActionGuild.h"
#include "client/Action/Send/SendActionQueue.h"
#include "client/State/StateMgr.h"
#include "client/Ui/Observation.h"
#include "client/Ui/UiProxySet.h"
#include "client/UserOptions.h"
#include "database/Trade/StoreKeeper.h"
#include "database/Trade/TradeContainer.h"
#include "database/Traders/Office.h"
#include "database/Traders/PlayerData.h"
#include "database/Traders/Trader.h"
#include "database/World/World.h"
#include "database/Towns/Town.h"
#include "screens/office/GuiKontor.h"
#include "services/gui/Crc32.h"
#include "services/gui/Elements/TradeGoodListItem.h"
#include "services/gui/GuiMessage.h"
#include "services/gui/GuiMovieBase.h"
#include "shared/DbAccess/GoodsTrade.h"
#include "shared/DbAction/Cl2SvActionType.h"
#include "support/ClientServices.h"
#include "support/RuleWorld.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>

namespace {

using AppTest::GameHarness;
using AppTest::RequestWatch;
using Client::StateMgr;
using NGFxGUI::GuiKontor;
using Shared::Cl2SvActionType;

class OfficeAdministrator : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(harness.coreStarted()); }

    TestSupport::ClientServices services;
    GameHarness harness{&AppTest::dataSetRules, AppTest::WithGui::Yes};
    RequestWatch watch{GameProbe::serverQueue(*harness.game)};
};

TEST_F(OfficeAdministrator, TheGuardLimitHoldsOnTheServerAndTheAdministratorsOrdersComeBackToThePage)
{
    ASSERT_TRUE(harness.start());
    Client::Client::Data& client = harness.client();
    StateMgr& states = *client.getStateMgr();
    client.getUserOptions()->current.values.game.pauseTrade = false;
    ASSERT_TRUE(harness.startGame(
        [](Server::ServerData& server, std::uint32_t step, const Shared::NewGameSettings&) {
            Database::WorldOwner world = TestSupport::RuleWorld::build(server.rules(), step, {});
            // The prices the players last chose, which an activated order starts from.
            for (const auto& trader : world->traders()) {
                if (trader && trader->playerData) {
                    for (std::uint32_t good = 0; good < 20; ++good) {
                        trader->playerData->setPriceFactor(0, good, 1.2f);
                        trader->playerData->setPriceFactor(1, good, 1.0f);
                    }
                }
            }
            return world;
        }));

    // The town of one of the player's offices, entered from the town list.
    Database::Trader& player = *states.observation().localPlayer();
    Database::Office* office = nullptr;
    for (const auto& own : player.offices) {
        if (own && own->town && own->town->market() != nullptr && own->storage) {
            office = own.get();
            break;
        }
    }
    ASSERT_NE(office, nullptr) << "the world gives the player an office";
    Database::Town* town = office->town.get();
    Client::UiProxySet& proxies = *client.getUiProxies();
    proxies.townList().fillFromWorld();
    proxies.townList().enterTown(proxies.townList().indexOf(town));
    ASSERT_TRUE(harness.framesUntil(
        [&] { return states.currentState() == StateMgr::kTown && states.observation().town() == town; }, "the town"));

    Client::UiProxyOffice& proxy = proxies.office();
    proxy.setOpen(true);
    ASSERT_TRUE(proxy.isOpen());
    ASSERT_TRUE(harness.framesUntil([&] { return harness.openScreen<GuiKontor>(GuiKontor::kPath) != nullptr; },
                                    "the office window"));

    // 150 guards sent as they are: the server keeps to the town's limit.
    const std::uint32_t citizens = town->market()->countValue();
    const std::uint32_t limit = std::min<std::uint32_t>(citizens / 10, 100);
    client.getSendQueue()->push(new Client::ActionPlayerOfficeGuards(office, 150));
    ASSERT_TRUE(harness.framesUntil([&] { return watch.saw(Cl2SvActionType::PlayerOfficeGuards); },
                                    "the guards on the server"));
    if (limit > 0) {
        ASSERT_TRUE(
            harness.framesWithServerSteps([&] { return office->settings.byteA != 0; }, "the office's guards back"));
    }
    for (int step = 0; step < 5; ++step) {
        harness.serverTicks += GameHarness::kFrequency / 20;
        harness.frame();
    }
    EXPECT_EQ(office->settings.byteA, limit) << citizens << " citizens";

    // The administrator is hired from his page.
    GuiKontor* page = harness.openScreen<GuiKontor>(GuiKontor::kPath);
    ASSERT_NE(page, nullptr);
    page->enterPage(GuiKontor::kAdministrator);
    ASSERT_EQ(page->administratorMode(), GuiKontor::kNoAdministrator);
    harness.press(*page->modeButton());
    ASSERT_TRUE(
        harness.framesWithServerSteps([&] { return office->storeKeeper != nullptr; }, "the administrator back"));
    ASSERT_TRUE(harness.framesUntil([&] { return page->administratorMode() == GuiKontor::kSellMode; },
                                    "the page in sell mode after signal 5"));

    // A good for his buy orders from the picker.
    harness.press(*page->modeButton());
    ASSERT_EQ(page->administratorMode(), GuiKontor::kBuyMode);
    constexpr std::uint32_t kGood = 2;
    NGFxGUI::KontorAdminListElement* add = page->administratorRow(0);
    ASSERT_NE(add, nullptr);
    ASSERT_EQ(add->good, NGFxGUI::KontorAdminListItem::kAddRow);
    harness.press(*add->goodButton());
    ASSERT_TRUE(page->pickerShown());
    harness.press(*page->picker()->rowElement(static_cast<std::int32_t>(kGood)));
    ASSERT_TRUE(harness.framesWithServerSteps([&] { return office->storeKeeper->order(kGood).price0 > 0.0f; },
                                              "the good's order back"));
    ASSERT_TRUE(harness.framesUntil([&] { return page->administratorRow(0)->good == static_cast<std::int32_t>(kGood); },
                                    "the good's row on the page"));

    // Its highest price set on the row's control comes back as the keeper's factor.
    NGFxGUI::KontorAdminListElement* row = page->administratorRow(0);
    const std::int32_t base = proxy.basePrice(kGood);
    ASSERT_GT(base, 0);
    const std::int32_t price = row->priceControl()->maximum();
    row->priceControl()->setValueNotify(price);
    harness.frame();
    const float factor = std::min((static_cast<float>(price) + 0.9f) / static_cast<float>(base), 2.0f);
    ASSERT_TRUE(harness.framesWithServerSteps([&] { return office->storeKeeper->order(kGood).price0 == factor; },
                                              "the keeper's new price factor"));
    ASSERT_TRUE(harness.framesUntil([&] { return page->administratorRow(0)->priceControl()->value() == price; },
                                    "the page showing the price"));
    EXPECT_EQ(Shared::DbAccess::scaledBasePrice(*harness.ruleTables, kGood, factor), price);

    proxy.setOpen(false);
    ASSERT_TRUE(states.requestState(StateMgr::kMainMenu));
    ASSERT_TRUE(harness.framesUntil([&] { return states.currentState() == StateMgr::kMainMenu; }, "the main menu"));
}

} // namespace
