// The town's building proxies through the server thread: the player is mayor of his home town.
// A new tax rate, a withdrawal from the treasury, a research start, a cart order and a donation
// go from the proxies to the server and come back in the client's records; requests that the
// proxies would not have sent (a tax rate above the highest, a guarantee beyond a hundred
// percent, a research for a town the player does not govern, a tower stage no tower reaches, a
// donation beyond the player's gold) reach the server directly and change nothing.
#include "GameFixture.h"
#include "client/Action/Send/ActionGame.h"
#include "client/Action/Send/ActionRequest.h"
#include "client/Action/Send/ActionTown.h"
#include "client/Action/Send/ActionUpgrade.h"
#include "client/Action/Send/SendActionQueue.h"
#include "client/State/StateMgr.h"
#include "client/Ui/Observation.h"
#include "client/Ui/UiProxySet.h"
#include "client/UserOptions.h"
#include "database/GameNumbers.h"
#include "database/Towns/MayorBalance.h"
#include "database/Trade/TradeContainer.h"
#include "database/World/Research.h"
#include "database/World/World.h"
#include "shared/Data/Files/DataMgr.h"
#include "shared/DbAccess/BuildingState.h"
#include "support/ClientServices.h"
#include "support/RuleWorld.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>

namespace {

using AppTest::GameHarness;
using Client::StateMgr;
using TestSupport::RuleWorld;

constexpr std::uint32_t kTreasury = 5000;
constexpr std::uint8_t kStartRate = 8;
constexpr std::uint8_t kProject = 2;

class TownBuildings : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(harness.coreStarted()); }

    // Frames with the server's clock moving on until the client's records show the change.
    bool until(const std::function<bool()>& done, const char* what)
    {
        return harness.framesUntil(
            [&] {
                harness.serverTicks += GameHarness::kFrequency / 20;
                return done();
            },
            what);
    }

    TestSupport::ClientServices services;
    GameHarness harness{&AppTest::dataSetRules};
};

TEST_F(TownBuildings, TheMayorsRequestsComeBackAndOutOfRangeOnesAreRefused)
{
    ASSERT_TRUE(harness.start());
    Client::Client::Data& client = harness.client();
    StateMgr& states = *client.getStateMgr();
    client.getUserOptions()->current.values.game.pauseTrade = false;
    ASSERT_TRUE(harness.startGame(
        [](Server::ServerData& server, std::uint32_t step, const Shared::NewGameSettings&) {
            const Shared::DataMgr& rules = server.rules();
            return RuleWorld::build(rules, step, [&rules](TestSupport::TestWorld& plan) {
                Database::Town& home = plan.townAt(0);
                Database::Trader& player = plan.traderAt(3);
                home.setResidentTrader(&player, 0);
                auto balance = Core::makeRef<Database::MayorBalance>();
                balance->initialize(&home, kStartRate);
                home.setMayorBalance(balance.get());
                home.bookTreasury(kTreasury);
                home.upgrades.entries = {{.type = 0, .value = 1.0f}, {.type = kProject, .value = 1.0f, .price = 50000}};
                player.setRank(6);
                plan.building({.town = 0, .type = Database::BuildingType::kTownCartDepot})
                    .building({.town = 0, .type = Database::BuildingType::kDefenseSentryTower});
                Database::Research& research = plan.world().research();
                research.valueC |= 0x2; // towers may be raised
                for (const Shared::ScienceEntry& science : rules.gameRules.science) {
                    research.remainingValues.push_back(static_cast<float>(science.value));
                }
            });
        }));

    Database::Trader& player = *states.observation().localPlayer();
    ASSERT_TRUE(player.homeTown);
    Database::Town& home = *player.homeTown;
    Database::World& world = *home.getWorld();
    Database::Town* other = nullptr;
    for (const auto& town : world.towns()) {
        other = town && town.get() != &home ? town.get() : other;
    }
    ASSERT_NE(other, nullptr);
    Database::Building* tower = nullptr;
    for (const auto& building : home.buildings) {
        tower = building && building->type == Database::BuildingType::kDefenseSentryTower ? building.get() : tower;
    }
    ASSERT_NE(tower, nullptr);
    states.observation().observeTown(&home);
    Client::UiProxySet& proxies = *client.getUiProxies();
    Client::SendActionQueue& queue = *client.getSendQueue();
    ASSERT_TRUE(proxies.townhall().isMayor());
    ASSERT_TRUE(home.mayorBalance);

    // The tax rate; then one above the highest, with a withdrawal behind it that shows when both
    // were taken.
    proxies.townhall().sendTaxRate(12);
    ASSERT_TRUE(until([&] { return home.mayorBalance->rate() == 12; }, "the new tax rate"));
    queue.push(new Client::ActionPlayerTownTaxRate(&player, &home, 40));
    const std::uint32_t treasury = home.upgrades.value;
    const std::int32_t gold = player.money();
    proxies.townhall().closeTreasury(500);
    ASSERT_TRUE(until([&] { return home.upgrades.value != treasury; }, "the withdrawal"));
    EXPECT_EQ(home.upgrades.value, treasury - 500);
    EXPECT_EQ(player.money(), gold + 500);
    EXPECT_EQ(home.mayorBalance->rate(), 12) << "a rate above 25 is refused";
    EXPECT_EQ(proxies.townhall().treasuryInfo().treasury, static_cast<std::int32_t>(treasury - 500));

    // A guarantee beyond a hundred percent, a research for a town the player does not govern and a
    // tower stage that no tower reaches; the research start behind them shows they were taken.
    queue.push(new Client::ActionPlayerTownGuaranteeRequest(&player, &home, 3, 11, 10));
    queue.push(new Client::ActionRequestResearch(&player, other, 1, true));
    queue.push(new Client::ActionUpgradeTower(tower, &player, 7));
    ASSERT_EQ(world.research().currentIndex, Database::Research::kNone);
    proxies.university().startResearch(0, 0);
    ASSERT_TRUE(until([&] { return world.research().currentIndex == 0; }, "the research start"));
    EXPECT_EQ(home.market()->productionEntry(0).good, Database::ProductionEntry::kEmpty) << "no guarantee";
    EXPECT_EQ(Shared::DbAccess::buildingStage(tower), 0u) << "the tower stays as it was";
    EXPECT_EQ(proxies.university().runningState(), 1);

    // A cart ordered at the depot shows in its queue once the server's batch is back.
    std::vector<Client::CartOrderRow> rows;
    proxies.cartDepot().orderQueue(rows);
    ASSERT_TRUE(rows.empty());
    proxies.cartDepot().sendBuildCart();
    ASSERT_TRUE(until([&] { return home.cartOrders.carts == 1; }, "the cart order"));
    proxies.cartDepot().orderQueue(rows);
    EXPECT_EQ(rows.size(), 1u);

    // A donation beyond the player's gold, then one he can give: only the second reaches the
    // treasury.
    const std::int32_t before = player.money();
    const std::uint32_t kept = home.upgrades.value;
    queue.push(new Client::ActionUpgradeDonation(&player, &home, before + 1000000, kProject));
    proxies.townhall().sendDonation(2000, kProject);
    ASSERT_TRUE(until([&] { return home.upgrades.value != kept; }, "the donation"));
    EXPECT_EQ(home.upgrades.value, kept + 2000) << "the donation beyond the gold is refused";
    EXPECT_LT(player.money(), before);

    ASSERT_TRUE(states.requestState(StateMgr::kMainMenu));
    ASSERT_TRUE(harness.framesUntil([&] { return states.currentState() == StateMgr::kMainMenu; }, "the main menu"));
}

} // namespace
