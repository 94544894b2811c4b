// The tower proxy over a client in a small world: a tower held while its window is open, its
// figures and upgrade offers from the rule tables, the siege's progress bars and the requests.
#include "TownBuildingFixture.h"
#include "client/Action/Send/ActionSeaBattle.h"
#include "client/Action/Send/ActionTown.h"
#include "client/Action/Send/ActionUpgrade.h"
#include "client/Ui/UiProxyTower.h"
#include "database/Battles/TownBattle.h"
#include "database/GameNumbers.h"

#include <gtest/gtest.h>

#include <array>

namespace {

using Client::StateMgr;
using Client::UiProxyTower;
namespace Type = Database::BuildingType;

// Fixture for a town whose mayor is the player. Its rule tables hold a different figure per stage
// and per cost record, so an expected number tells which entry the proxy read. A test builds
// towers in the town, puts them into a siege if it needs one, calls the proxy directly and then
// reads the windows and requests that came of it.
class TowerProxyTest : public ClientTest::TownBuildingFixture {
protected:
    TowerProxyTest()
    {
        makeMayor(player);
        for (std::size_t stage = 0; stage < rules->townBattle.units.size(); ++stage) {
            auto& unit = rules->townBattle.units[stage];
            // Entry 0 gets 10, entry 4 gets 50 and entry 5 gets 60, the two figures the upgrade
            // test expects. The byte holds this for up to 25 stages; a 26th would need 260.
            unit.hitpoints = static_cast<std::uint8_t>(10 * (stage + 1));
            unit.weapon = static_cast<std::uint8_t>(stage % 4);
            unit.longReloadSteps = 100;
            unit.reloadSteps = 10;
        }
        // The tower costs differ by their money at every level.
        for (std::size_t k = 0; k < 4; ++k) {
            // Records 4 to 7 cost 1000, 2000, 3000 and 4000. Filling all of a record's amounts
            // alike makes the expected price independent of the level that is read.
            rules->tradeSystem.upgradeCosts[4 + k].money.fill(static_cast<std::int32_t>(1000 * (k + 1)));
        }
        // The reload test counts its due times from this moment: 1000 + 50 is fifty steps to go.
        world->setWorldTime(1000);
    }
    void TearDown() override
    {
        // A test without a siege has nothing to undo. The battle lets go of what it was
        // initialized with while the town still refers to it, and before the base fixture takes
        // the world down.
        if (home->townBattle) {
            home->townBattle->releaseAll();
            home->setTownBattle(nullptr);
        }
        TownBuildingFixture::TearDown();
    }

    UiProxyTower& proxy() { return client.proxies.tower(); }

    Database::Building& tower(std::uint8_t type, std::uint32_t id)
    {
        Database::Building& built = TestSupport::TestWorld::addBuilding(*home, nullptr, type, {});
        // The siege calls find a tower by this id, not by its place in the battle.
        built.setId(id);
        return built;
    }
    // A siege of the town that the towers defend, in the state.
    Database::TownBattle& siege(std::initializer_list<Database::Building*> towers, std::uint32_t state = 3)
    {
        auto battle = Core::makeRef<Database::TownBattle>();
        // The order of the list is the order in the battle: the first tower given is index 0 for
        // towers() and setTowerOrder.
        std::vector<Database::Building*> defenders(towers);
        battle->setTowerCount(static_cast<std::uint32_t>(defenders.size()));
        battle->initialize(home, nullptr, defenders, 0, 0, false);
        // Set after initialize, so that the state asked for is the one that stands. The default of
        // 3 counts as a siege for the proxy, while 1 does not.
        battle->setState(state);
        home->setTownBattle(battle.get());
        return *battle;
    }
    // Opens the tower's window and lets the state manager carry out the request. The queue is
    // emptied last, so a later requestCount covers just what the test itself causes.
    void hold(Database::Building& held)
    {
        proxy().openWindow(&held);
        state().processWindowRequests();
        sendQueue.clear();
    }
};

TEST_F(TowerProxyTest, TheWindowHoldsOneTowerUntilItCloses)
{
    Database::Building& first = tower(Type::kDefenseSentryTower, 7);
    Database::Building& second = tower(Type::kDefenseFortifiedTower, 8);
    proxy().openWindow(&first);
    // Opening for another tower while one is held must not swap it, or an open window would act on
    // a different building.
    proxy().openWindow(&second);
    EXPECT_EQ(proxy().building(), &first) << "a held tower stays";
    state().processWindowRequests();
    client.proxies.closeAll();
    state().processWindowRequests();
    EXPECT_EQ(proxy().building(), nullptr);
}

TEST_F(TowerProxyTest, TheHitPointsLeftAreRoundedUpFromTheBattleRecord)
{
    Database::Building& held = tower(Type::kDefenseSentryTower, 7);
    Database::TownBattle& battle = siege({&held});
    hold(held);
    const struct {
        float left;
        std::int32_t shown;
    } cases[] = {{0.2f, 1}, {0.0f, 0}, {3.0f, 3}, {3.05f, 3}};
    for (const auto& c : cases) {
        battle.setTowerRealA(battle.towers()[0], c.left);
        Client::TowerInfo info;
        ASSERT_TRUE(proxy().towerInfo(info));
        EXPECT_EQ(info.hitPoints, c.shown) << c.left;
    }
}

TEST_F(TowerProxyTest, AStageThreeTowerOffersStagesFourAndFivePricedFromTheLastTwoCostRecords)
{
    // This bit is what lets the town raise towers; clearing it further down withdraws the offers.
    world->research().valueC = 0x2;
    Database::Building& held = tower(Type::kDefenseFortifiedTower, 7); // stage 3 at level 0
    hold(held);
    std::vector<Client::TowerUpgradeRow> rows;
    ASSERT_TRUE(proxy().upgradeOptions(rows));
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].stage, 4);
    EXPECT_EQ(rows[1].stage, 5);
    EXPECT_EQ(rows[0].hitPoints, 50);
    EXPECT_EQ(rows[1].hitPoints, 60);
    // The third record is index 6, filled with k = 2, hence 3000.
    EXPECT_EQ(rows[0].moneyCost, 3000) << "the third record";
    EXPECT_EQ(rows[1].moneyCost, 4000) << "the fourth record";
    EXPECT_EQ(rows[1].option, 1);
    EXPECT_TRUE(rows[0].valid);

    world->research().valueC = 0;
    // The rows still hold the two offers from before, so a refusal has to empty the list as well
    // as return false.
    EXPECT_FALSE(proxy().upgradeOptions(rows)) << "towers are raised only once researched";
    EXPECT_TRUE(rows.empty());
}

TEST_F(TowerProxyTest, TheReloadBarFillsWithTheStepsToGo)
{
    Database::Building& held = tower(Type::kDefenseSentryTower, 7);
    Database::TownBattle& battle = siege({&held});
    battle.setTowerRealA(battle.towers()[0], 5.0f);
    const struct {
        std::uint8_t state;
        std::uint32_t dueIn;
        float progress;
    } cases[] = {{1, 50, 0.5f}, {1, 150, 1.0f}, {0, 50, 0.0f}, {2, 5, 1.0625f}, {3, 5, 1.125f}, {20, 5, 2.0f}};
    for (const auto& c : cases) {
        battle.setTowerOrder(0, c.state, 1000 + c.dueIn);
        EXPECT_FLOAT_EQ(proxy().siegeProgress(7), c.progress) << "state " << int{c.state} << " in " << c.dueIn;
    }
    // The order left by the last case gave a full 2.0, so the zero comes from the hit points
    // alone.
    battle.setTowerRealA(battle.towers()[0], 0.0f);
    EXPECT_FLOAT_EQ(proxy().siegeProgress(7), 0.0f) << "a fallen tower";
    battle.setState(1);
    // The tower stands again, which leaves the battle's state as the reason for the zero.
    battle.setTowerRealA(battle.towers()[0], 5.0f);
    EXPECT_FLOAT_EQ(proxy().siegeProgress(7), 0.0f) << "no siege";
}

TEST_F(TowerProxyTest, ADemolitionConfirmedAfterTheTowerChangedHandsSendsNothing)
{
    Database::Building& held = tower(Type::kDefenseSentryTower, 7);
    hold(held);
    proxy().askDemolish();
    EXPECT_EQ(dialogs(), (std::vector<std::string>{"DemolishBuildingDialog"}));
    // The town changes hands between the question and the answer, so demolish has to check the
    // mayor again itself.
    makeMayor(rival);
    proxy().demolish();
    EXPECT_EQ(requestCount(), 0u);
    EXPECT_EQ(proxy().building(), &held) << "the window stays";

    makeMayor(player);
    // The held tower survived the refusal, so the same call works once the player is mayor again.
    proxy().demolish();
    const auto sent = queued<Client::ActionPlayerTownRemoveBuilding>();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0]->payload().building.get(), &held);
}

TEST_F(TowerProxyTest, AnUnconfirmedUpgradeOnlyClosesBothWindows)
{
    Database::Building& held = tower(Type::kDefenseSentryTower, 7);
    hold(held);
    proxy().openUpgrade();
    state().processWindowRequests();
    ASSERT_TRUE(state().isWindowOpen(UiProxyTower::kUpgradeWindow));
    proxy().upgrade(false, 2);
    // The upgrade window closes before the tower window it was opened from.
    EXPECT_EQ(takeWindowRequests(), (std::vector<StateMgr::WindowRequest>{{UiProxyTower::kUpgradeWindow, false},
                                                                        {UiProxyTower::kWindow, false}}));
    EXPECT_EQ(requestCount(), 0u);
    EXPECT_EQ(proxy().building(), nullptr);

    // A choice beyond the request's byte would arrive as another stage: it is not sent.
    hold(held);
    // 258 cut to a byte is 2, the very stage that the valid call below asks for.
    proxy().upgrade(true, 256 + 2);
    EXPECT_EQ(requestCount(), 0u);
    EXPECT_EQ(proxy().building(), nullptr);

    hold(held);
    proxy().upgrade(true, 2);
    const auto sent = queued<Client::ActionUpgradeTower>();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0]->payload().level, 2);
}

TEST_F(TowerProxyTest, HasteGoesOnlyToATowerOfTheBattle)
{
    Database::Building& first = tower(Type::kDefenseSentryTower, 7);
    Database::Building& second = tower(Type::kDefenseSentryTower, 8);
    siege({&first, &second});
    // No tower has this id, so the lookup ends without a request.
    proxy().hasteTowerById(99);
    EXPECT_EQ(requestCount(), 0u);
    // The second tower is asked for, so a proxy that took the first in the list would fail.
    proxy().hasteTowerById(8);
    const auto sent = queued<Client::ActionTownBattleTowerHaste>();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0]->payload().tower.get(), &second);
}

} // namespace
