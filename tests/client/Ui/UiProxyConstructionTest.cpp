// The construction proxy over a client whose state manager, send queue, dialog list and GUI
// signals are real, in a town of the player: requests are read back from the send queue, window
// requests from the state manager, dialogs from the dialog list. The wall planner's handles are
// tested on guides laid by the test.
#include "client/Action/Send/ActionTown.h"
#include "client/Action/Send/ActionUpgrade.h"
#include "client/Simulation/Simulation.h"
#include "client/Ui/UiProxyConstruction.h"
#include "database/GameNumbers.h"
#include "database/TownMap/Building.h"
#include "database/Towns/Town.h"
#include "database/Traders/Trader.h"
#include "database/World/World.h"
#include "database/World/WorldOwner.h"
#include "shared/Data/Files/DataMgr.h"
#include "shared/DbAccess/BuildingCosts.h"
#include "shared/DbAction/Town/DbActionTownCreateTown.h"
#include "support/DataSetTownMaps.h"
#include "support/ProxyFixture.h"
#include "support/TestWorld.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace {

using Client::StateMgr;
using Client::UiBuildMenuEntry;
using Client::UiProxyConstruction;
using Client::UiWallPlanner;
using ClientTest::Signal;
using Database::Vector2;
namespace Type = Database::BuildingType;

// The number of the signal that shows or hides a construction screen. Its second field names the
// screen, 0 for the menu and 1 for the HUD, and the last field is 1 for shown and 0 for hidden.
constexpr std::uint32_t kConstruction = 81;
// The number of the signal that tells the HUD why a plot cannot be built on. Its second field
// carries the build status.
constexpr std::uint32_t kBuildStatus = 55;

// The base for the menu, HUD and wall tests: a town with a market, and a player with 100000 gold
// who can pay for everything unless a test lowers his money.
class ConstructionProxyTest : public ClientTest::ProxyFixture {
protected:
    ConstructionProxyTest()
    {
        // Money only, so that every cost is the record's money at level 0.
        for (std::uint32_t type = 0; type < Type::kCount; ++type) {
            if (Shared::CostRecord* record = costOf(type)) {
                record->money = {1000, 2000, 3000, 4000};
            }
        }
        // The church upgrades in the tests below are expected to cost these 5000.
        rules->tradeSystem.upgradeCosts[1].money = {5000, 0, 0, 0};
        showWorld(world.get());
        player->addMoney(100000, 0);
        makeLocal(player);
        enter(StateMgr::kTown, home);
    }

    // Building types are numbered through two cost tables: production types index the first
    // directly, and the rest start again at 0 in the second. Type kProductionCount is therefore
    // entry 0 of buildingCosts. The type must be below kCount.
    Shared::CostRecord* costOf(std::uint32_t type)
    {
        auto& trade = rules->tradeSystem;
        return type < Type::kProductionCount ? &trade.businessCosts[type]
                                             : &trade.buildingCosts[type - Type::kProductionCount];
    }
    UiProxyConstruction& proxy() { return client.proxies.construction(); }
    // Opens the menu, carries out its window request and drops what that sent or signalled, so a
    // test sees only the effects of its own steps.
    void open()
    {
        proxy().setOpen(true);
        state().processWindowRequests();
        sendQueue.clear();
        takeSignals();
    }
    std::vector<std::string> dialogs()
    {
        std::vector<std::string> names;
        for (const auto& entry : client.proxies.dialogList().entries()) {
            names.push_back(entry->className);
        }
        return names;
    }
    // Answers the newest dialog. With an empty list the ASSERT leaves only this helper, and the
    // calling test goes on after it.
    void accept()
    {
        const auto& entries = client.proxies.dialogList().entries();
        ASSERT_FALSE(entries.empty());
        client.proxies.building().dispatchDialogAnswer(client.proxies.dialogList(), entries.back()->dialog.get());
    }
    // The types of the menu's cells in order, with kNoType for a cell that is left empty.
    std::vector<std::int32_t> types()
    {
        std::vector<std::int32_t> found;
        for (const UiBuildMenuEntry& entry : proxy().menuEntries()) {
            found.push_back(entry.type);
        }
        return found;
    }

    // The world must stay declared before the two pointers below: members are initialised in the
    // order of their declaration, and both are read out of it. They own nothing and are good only
    // as long as the world lives.
    Database::WorldOwner world =
        TestSupport::TestWorld().town({.market = true}).trader({.home = 0, .player = true}).build();
    Database::Town* home = world->towns()[0].get();
    Database::Trader* player = world->traders()[0].get();
};

// --- the menu ---

TEST_F(ConstructionProxyTest, ARefusedMenuWindowLeavesTheMenuClosedAndTellsNoScreen)
{
    goTo(StateMgr::kSeaMap);
    // A town is under observation, so the refusal comes from the sea map state and not from a
    // missing town.
    observation().observeTown(home);
    proxy().setOpen(true);
    EXPECT_FALSE(proxy().isOpen());
    EXPECT_TRUE(state().windowRequests().empty());
    EXPECT_TRUE(takeSignals().empty());
}

TEST_F(ConstructionProxyTest, OpeningAndClosingTellTheScreensAndStartFromNothingSelected)
{
    proxy().setOpen(true);
    ASSERT_TRUE(proxy().isOpen());
    EXPECT_EQ(state().windowRequests(),
              (std::vector<StateMgr::WindowRequest>{{UiProxyConstruction::kMenuWindow, true}}));
    EXPECT_EQ(takeSignals(), (std::vector<Signal>{{kConstruction, 0, -1, 1}}));
    EXPECT_EQ(proxy().type(), UiProxyConstruction::kNoType);
    // The placement result before any plot has been tried.
    EXPECT_EQ(proxy().placementResult(), 6);
    state().processWindowRequests();

    proxy().setOpen(true);
    EXPECT_TRUE(state().windowRequests().empty()) << "a second open does nothing";

    // A page other than 0, so that the check after closing can see it put back.
    proxy().setPage(2);
    proxy().selectType(Type::kTownFountainSmall);
    proxy().startBuild();
    ASSERT_TRUE(proxy().placing());
    state().processWindowRequests();
    takeSignals();
    // Closing from the HUD hides both screens.
    proxy().setOpen(false);
    EXPECT_FALSE(proxy().isOpen());
    // The HUD is hidden first and then the menu. The menu's signal is sent although placing had
    // hidden that screen already.
    EXPECT_EQ(takeSignals(), (std::vector<Signal>{{kConstruction, 1, -1, 0}, {kConstruction, 0, -1, 0}}));
    EXPECT_FALSE(proxy().placing());
    EXPECT_EQ(proxy().page(), 0);
    EXPECT_EQ(proxy().type(), UiProxyConstruction::kNoType);
}

TEST_F(ConstructionProxyTest, ATownHallIsBuiltAtOnceAndAFountainIsPlacedInTheHud)
{
    open();
    proxy().selectType(Type::kTownHall);
    proxy().startBuild();
    const auto built = queued<Client::ActionPlayerBuildHouse>();
    ASSERT_EQ(built.size(), 1u);
    EXPECT_EQ(built[0]->payload().type, Type::kTownHall);
    EXPECT_EQ(built[0]->payload().town.get(), home);
    EXPECT_EQ(built[0]->payload().trader.get(), player);
    EXPECT_FALSE(proxy().placing()) << "a fixed site needs no placement";
    EXPECT_TRUE(state().windowRequests().empty());
    // Emptied because the fountain below must leave the queue empty.
    sendQueue.clear();

    proxy().selectType(Type::kTownFountainSmall);
    proxy().startBuild();
    EXPECT_TRUE(proxy().placing());
    EXPECT_TRUE(sendQueue.empty());
    // The menu's closing is requested before the HUD's opening, and the signals keep the same
    // order.
    EXPECT_EQ(state().windowRequests(), (std::vector<StateMgr::WindowRequest>{{UiProxyConstruction::kMenuWindow, false},
                                                                              {UiProxyConstruction::kHudWindow, true}}));
    EXPECT_EQ(takeSignals(), (std::vector<Signal>{{kConstruction, 0, -1, 0}, {kConstruction, 1, -1, 1}}));
    EXPECT_TRUE(proxy().placement().active);
    EXPECT_EQ(proxy().placement().buildingType, Type::kTownFountainSmall);

    proxy().selectType(Type::kTownSquare);
    EXPECT_EQ(proxy().type(), Type::kTownFountainSmall) << "no other choice while placing";
}

TEST_F(ConstructionProxyTest, WithoutTheMoneyTheBuildButtonDoesNothing)
{
    open();
    // addMoney takes a difference, so this leaves exactly 999, one coin short of the 1000 a
    // building costs.
    player->addMoney(999 - player->money(), 0);
    // One type that is built at once and one that is placed in the HUD, so both ways through
    // startBuild are stopped by the lack of money.
    for (const std::int32_t type : {std::int32_t{Type::kTownHall}, std::int32_t{Type::kTownFountainSmall}}) {
        proxy().selectType(type);
        proxy().startBuild();
        EXPECT_FALSE(proxy().placing());
        EXPECT_TRUE(sendQueue.empty());
        EXPECT_TRUE(state().windowRequests().empty());
    }
}

TEST_F(ConstructionProxyTest, AChurchIsUpgradedOnlyWhenReadyAndPaidAfterTheQuestion)
{
    Database::Building& church = TestSupport::TestWorld::addBuilding(*home, nullptr, Type::kTownChurch, {});
    const std::int32_t cost = Shared::DbAccess::upgradeBuildingCost(*rules, Type::kTownChurch, *home);
    // The cases set the player's money from this cost, so the test stops here if the rules give
    // another price.
    ASSERT_EQ(cost, 5000);
    struct Case {
        const char* name;
        std::uint8_t level; // level 1 is ready only in a town whose state is 3
        std::int32_t money;
        bool asked;
    };
    for (const Case& c : {Case{"not ready", 1, cost, false}, Case{"a coin short", 0, cost - 1, false},
                          Case{"ready and paid", 0, cost, true}}) {
        SCOPED_TRACE(c.name);
        church.setState(c.level);
        // Brings the money to the exact amount of the case. In the last case it equals the cost,
        // which shows that having just enough is sufficient.
        player->addMoney(c.money - player->money(), 0);
        open();
        proxy().selectType(Type::kTownChurch);
        proxy().startBuild();
        EXPECT_EQ(dialogs(), c.asked ? std::vector<std::string>{"UpgradeBuildingDialog"} : std::vector<std::string>{});
        EXPECT_EQ(proxy().upgradeBuilding(), c.asked ? &church : nullptr);
        EXPECT_FALSE(proxy().placing());
        EXPECT_TRUE(sendQueue.empty()) << "nothing before the answer";
        proxy().setOpen(false);
    }
    // The last case left the church at level 0 and the player with exactly the cost, so the same
    // steps raise the question again.
    open();
    proxy().selectType(Type::kTownChurch);
    proxy().startBuild();
    EXPECT_EQ(proxy().upgradeCost(), cost);
    accept();
    const auto upgrades = queued<Client::ActionUpgradeBuilding>();
    ASSERT_EQ(upgrades.size(), 1u);
    EXPECT_EQ(upgrades[0]->payload().building.get(), &church);
    EXPECT_EQ(upgrades[0]->payload().trader.get(), player);
    EXPECT_EQ(upgrades[0]->payload().cost, cost);
    // The request carries level 1 while the church stands at level 0.
    EXPECT_EQ(upgrades[0]->payload().level, 1);
    EXPECT_EQ(proxy().upgradeBuilding(), nullptr);
    EXPECT_EQ(proxy().upgradeCost(), 0);

    sendQueue.clear();
    // The accepted answer has let go of the building, so a second yes finds nothing to upgrade.
    proxy().upgradeAnswer(true);
    EXPECT_TRUE(sendQueue.empty()) << "an answer without a held building sends nothing";
}

TEST_F(ConstructionProxyTest, TheCostOfAnExistingChurchIsItsUpgrade)
{
    // No church stands yet, so the same call that later prices the upgrade gives the price of a
    // new building here.
    const Client::UiBuildCost fresh = proxy().buildCost(Type::kTownChurch);
    EXPECT_FALSE(fresh.upgrade);
    EXPECT_EQ(fresh.total, 1000);
    EXPECT_EQ(fresh.moneyCost, 1000);
    EXPECT_EQ(fresh.materialsCost, 0);
    EXPECT_TRUE(fresh.affordable);

    TestSupport::TestWorld::addBuilding(*home, nullptr, Type::kTownChurch, {});
    const Client::UiBuildCost upgrade = proxy().buildCost(Type::kTownChurch);
    EXPECT_TRUE(upgrade.upgrade);
    EXPECT_EQ(upgrade.total, 5000) << "record 51 for an even church level";
    EXPECT_EQ(upgrade.moneyCost, 5000);

    // Leaves 4999, one coin short of the upgrade.
    player->addMoney(4999 - player->money(), 0);
    EXPECT_FALSE(proxy().buildCost(Type::kTownChurch).affordable);
    // An empty menu cell costs nothing.
    EXPECT_EQ(proxy().buildCost(UiProxyConstruction::kNoType).total, 0);
}

TEST_F(ConstructionProxyTest, TheTownPageOfALevelThreeTownFillsItsNineCells)
{
    home->setRankValue(3);
    proxy().setPage(UiProxyConstruction::kTownPage);
    const std::vector<std::int32_t> row = {Type::kTownChurch, Type::kTownShipyard, Type::kTownChapel,
                                           Type::kTownSchool, Type::kTownCoinage,  Type::kTownHospital};
    // Without a mint the hospital takes the last public cell; the defence row follows.
    std::vector<std::int32_t> expected = row;
    // The six public cells and these two make eight. The ninth comes with the fortified tower
    // below.
    expected.insert(expected.end(), {Type::kDefenseWall, Type::kDefenseSentryTower});
    EXPECT_EQ(types(), expected);
    world->setSettingsFlags(world->settingsFlags() | 0x1);
    expected.push_back(Type::kDefenseFortifiedTower);
    EXPECT_EQ(types(), expected) << "the world's setting adds the fortified tower";

    // With a mint standing the monument gets its cell.
    TestSupport::TestWorld::addBuilding(*home, nullptr, Type::kTownCoinage, {});
    // The standing mint drops out of the row, the hospital moves up into its place, and the
    // monument takes the sixth cell.
    EXPECT_EQ(types(), (std::vector<std::int32_t>{Type::kTownChurch, Type::kTownShipyard, Type::kTownChapel,
                                                  Type::kTownSchool, Type::kTownHospital, Type::kTownMonument,
                                                  Type::kDefenseWall, Type::kDefenseSentryTower,
                                                  Type::kDefenseFortifiedTower}));
    // A monument standing leaves its cell empty; the mayor's permission says so.
    home->setResidentTrader(player, 0);
    TestSupport::TestWorld::addBuilding(*home, nullptr, Type::kTownMonument, {});
    // Index 5 is the sixth cell, where the monument was listed before. It stays in the row as an
    // empty cell, so the defence types after it keep their places.
    EXPECT_EQ(types()[5], UiProxyConstruction::kNoType);
    EXPECT_FALSE(proxy().menuEntries()[5].enabled);
}

TEST_F(ConstructionProxyTest, TheTownPageOfASmallTownOffersTheTavernAndPadsTheRow)
{
    proxy().setPage(UiProxyConstruction::kTownPage);
    // Level 0: church (n 8), shipyard (7), tavern (6), then the defence row.
    EXPECT_EQ(types(), (std::vector<std::int32_t>{Type::kTownChurch, Type::kTownShipyard, Type::kTownTavern,
                                                  Type::kDefenseWall, Type::kDefenseSentryTower}));
    home->setStickyFlags(home->stickyFlags() | 0x10); // no shipyard site
    // With the tavern standing and the shipyard without a site, the church is the only public
    // building left to offer.
    TestSupport::TestWorld::addBuilding(*home, nullptr, Type::kTownTavern, {});
    // Church (8 cells left), then empty cells down to a multiple of three (6), then the defence row.
    EXPECT_EQ(types(), (std::vector<std::int32_t>{Type::kTownChurch, UiProxyConstruction::kNoType,
                                                  UiProxyConstruction::kNoType, Type::kDefenseWall,
                                                  Type::kDefenseSentryTower}));
    const std::vector<UiBuildMenuEntry> entries = proxy().menuEntries();
    EXPECT_FALSE(entries[0].enabled) << "only the mayor builds town buildings";
    EXPECT_FALSE(entries[0].existing);
}

TEST_F(ConstructionProxyTest, ThePermissionLineFollowsThePage)
{
    const Client::UiBuildPermission business = proxy().buildPermission();
    EXPECT_EQ(business.code, 2) << "not a member of the town's guild";
    EXPECT_EQ(business.townSize, 7);
    EXPECT_EQ(business.six, 6);
    proxy().setPage(UiProxyConstruction::kTownPage);
    // The town page reports this value as the town's size, so 5 is expected below.
    home->setWealth(5);
    const Client::UiBuildPermission town = proxy().buildPermission();
    EXPECT_EQ(town.code, 32) << "not the mayor";
    EXPECT_EQ(town.townSize, 5);
    EXPECT_FALSE(town.restricted);
    // This one bit switches the restriction on. The other bits of the word are kept.
    home->status.flagWord |= 0x4000;
    EXPECT_TRUE(proxy().buildPermission().restricted);
    // Without a local player there is nobody to judge, and the code falls back to 0.
    observation().setLocalPlayer(nullptr);
    EXPECT_EQ(proxy().buildPermission().code, 0);
}

// --- the HUD ---

TEST_F(ConstructionProxyTest, AClickOnAnInvalidPlotTellsTheHudWhyAndSendsNothing)
{
    open();
    proxy().selectType(Type::kTownFountainSmall);
    proxy().startBuild();
    takeSignals();
    // Nothing placed yet: the placement result is "not possible".
    proxy().onTownClick(true);
    EXPECT_TRUE(sendQueue.empty());
    EXPECT_EQ(proxy().buildStatus(), 3);
    EXPECT_EQ(takeSignals(), (std::vector<Signal>{{kBuildStatus, 3, -1, 0}}));
    // The plot is still invalid, but the missing money is what gets reported: the status changes
    // from 3 to kTooExpensive.
    player->addMoney(-player->money(), 0);
    EXPECT_FALSE(proxy().canBuildHere());
    EXPECT_EQ(proxy().buildStatus(), UiProxyConstruction::kTooExpensive);
    EXPECT_TRUE(proxy().placing()) << "placing goes on";
}

TEST_F(ConstructionProxyTest, ASecondaryClickOrTheEndButtonGoesBackToTheMenu)
{
    // Both ways out of placing are held to the same signals and window requests.
    for (const bool endButton : {false, true}) {
        SCOPED_TRACE(endButton ? "end button" : "secondary click");
        open();
        proxy().selectType(Type::kTownFountainSmall);
        proxy().startBuild();
        // Carries out the switch to the HUD first, so that the requests read below are only those
        // of the way back.
        state().processWindowRequests();
        takeSignals();
        if (endButton) {
            proxy().finishMode();
        } else {
            proxy().onTownClick(false);
        }
        EXPECT_FALSE(proxy().placing());
        EXPECT_FALSE(proxy().placement().active);
        EXPECT_EQ(takeSignals(), (std::vector<Signal>{{kConstruction, 1, -1, 0}, {kConstruction, 0, -1, 1}}));
        EXPECT_EQ(state().windowRequests(), (std::vector<StateMgr::WindowRequest>{
                                                {UiProxyConstruction::kHudWindow, false},
                                                {UiProxyConstruction::kMenuWindow, true}}));
        state().processWindowRequests();
        // Closes the menu again, so that the second round starts like the first.
        proxy().setOpen(false);
        state().processWindowRequests();
    }
}

TEST_F(ConstructionProxyTest, TheRotationKeysTurnTheFootprintWhilePlacing)
{
    open();
    proxy().selectType(Type::kTownFountainSmall);
    // update() takes the clock and not a step, so the first call only sets the time from which the
    // next one measures.
    proxy().update(10.0f);
    proxy().setRotateRight(true);
    proxy().update(10.5f);
    EXPECT_EQ(proxy().rotation(), 0.0f) << "nothing turns before placing";
    proxy().startBuild();
    // From 10.5 to 11 is half a second. The expected 1.0995574 means about 2.2 radians for a full
    // second.
    proxy().update(11.0f);
    EXPECT_FLOAT_EQ(proxy().rotation(), 1.0995574f) << "half a second to the right";
    proxy().setRotateLeft(true);
    // A whole second passes with both keys held, and the angle stays where it was.
    proxy().update(12.0f);
    EXPECT_FLOAT_EQ(proxy().rotation(), 1.0995574f) << "both keys held cancel";
    proxy().setRotateRight(false);
    // A quarter of a second to the left takes back half of what the half second to the right
    // added.
    proxy().update(12.25f);
    EXPECT_FLOAT_EQ(proxy().rotation(), 1.0995574f - 0.54977870f);
}

TEST_F(ConstructionProxyTest, TheShutdownForgetsTheClientAndTheUpgrade)
{
    TestSupport::TestWorld::addBuilding(*home, nullptr, Type::kTownChurch, {});
    open();
    proxy().selectType(Type::kTownChurch);
    proxy().startBuild();
    // Makes sure that an upgrade is held, so the reset has something to forget.
    ASSERT_NE(proxy().upgradeBuilding(), nullptr);
    proxy().reset();
    EXPECT_EQ(proxy().upgradeBuilding(), nullptr);
    EXPECT_EQ(proxy().rotation(), 0.0f);
    proxy().selectType(Type::kTownHall);
    proxy().startBuild();
    EXPECT_TRUE(sendQueue.empty()) << "no client, nothing sent";
}

// --- the wall planner ---

// The town of the data set's first town map: its wall guides and wall roads are the data set's.
TEST_F(ConstructionProxyTest, WallPlanningOpensTheHudAndMultipliesTheWallsCostByItsPieces)
{
    TestSupport::readDataSetTownMaps(*rules);
    Shared::DbActionTownCreateTown::setUpTownMap(*home, rules->townMaps);
    // A reference into the rules, so the goods entered below count in the proxy's next cost. One
    // wall piece now needs 5 of good 2.
    Shared::CostRecord& wall = *costOf(Type::kDefenseWall);
    wall.goods[0] = 2;
    wall.amounts[0] = 5;
    open();
    // Taken before planning starts, when the wall is still priced as a single piece.
    const Client::UiBuildCost single = proxy().buildCost(Type::kDefenseWall);
    proxy().selectType(Type::kDefenseWall);
    proxy().startWallPlanning();
    ASSERT_TRUE(proxy().wallPlanning());
    EXPECT_EQ(state().windowRequests(), (std::vector<StateMgr::WindowRequest>{{UiProxyConstruction::kMenuWindow, false},
                                                                              {UiProxyConstruction::kHudWindow, true}}));
    EXPECT_EQ(takeSignals(), (std::vector<Signal>{{kConstruction, 0, -1, 0}, {kConstruction, 1, -1, 1}}));
    // There is one guide for each handle.
    EXPECT_EQ(proxy().wallPlanner().guides.size(), UiWallPlanner::kHandles);

    // Three planned segments: the inner handles alone, no wall road counted.
    UiWallPlanner& planner = proxy().wallPlanner();
    // The two end handles stay fixed and the three inner ones are planned. With no wall road in
    // use this makes three pieces, so the 5 units of good 2 become 15.
    planner.handleStates = {UiWallPlanner::kFixed, UiWallPlanner::kPlanned, UiWallPlanner::kPlanned,
                            UiWallPlanner::kPlanned, UiWallPlanner::kFixed};
    planner.wallRoadUsed.fill(false);
    ASSERT_EQ(proxy().wallPieceCount(), 3);
    const Client::UiBuildCost tripled = proxy().buildCost(Type::kDefenseWall);
    EXPECT_EQ(tripled.total, 3 * single.total);
    EXPECT_EQ(tripled.moneyCost, 3 * single.moneyCost);
    ASSERT_EQ(single.materials.size(), 1u);
    EXPECT_EQ(tripled.materials, (std::vector<Client::UiBuildCost::Material>{{2, 15}}));

    // Handle 2 was planned until now. Fixing it lets the next line show that the state decides
    // whether a handle can be picked.
    planner.handleStates[2] = UiWallPlanner::kFixed;
    proxy().selectHandle(2);
    EXPECT_EQ(planner.selectedHandle, UiWallPlanner::kNoHandle) << "a fixed handle cannot be picked";
    proxy().selectHandle(1);
    EXPECT_EQ(planner.selectedHandle, 1);

    proxy().cancelWallPlanning();
    EXPECT_FALSE(proxy().wallPlanning());
    EXPECT_EQ(proxy().wallPlanner().guides.size(), 0u);
}

// Tests the handles on guides made by hand. Planning is never started in these tests, so they
// write to the planner directly and leave wallPlanning() off.
class WallPlannerTest : public ConstructionProxyTest {
protected:
    // Five straight guides along x from (0, 10 i), of the lengths given.
    void layGuides(float first, float others)
    {
        UiWallPlanner& planner = proxy().wallPlanner();
        // Replaces whatever guides there were, so a test may lay them a second time with other
        // lengths.
        planner.guides.assign(UiWallPlanner::kHandles, {});
        for (std::size_t i = 0; i < UiWallPlanner::kHandles; ++i) {
            const float y = 10.0f * static_cast<float>(i);
            const float length = i == 0 ? first : others;
            // The start, the middle and the end of the guide. The cursor positions in the tests
            // are therefore distances from its start.
            planner.guides[i].points = {{0.0f, y}, {length / 2.0f, y}, {length, y}};
            planner.guides[i].normal = {0.0f, -1.0f};
        }
        // Works out what the planner derives from the points, such as whether a guide counts as
        // long. It has to run again whenever the guides change.
        ASSERT_TRUE(proxy().computeGuides());
        // All handles begin as fixed, so the planned ones are just those that a test sets itself.
        planner.handleStates.fill(UiWallPlanner::kFixed);
    }
    // Handle 0 dragged to the cursor at x on its guide: where it lands and its state.
    std::pair<float, std::int32_t> drag(float x)
    {
        UiWallPlanner& planner = proxy().wallPlanner();
        // Written straight into the planner, because selectHandle() picks nothing while the proxy
        // is not planning.
        planner.selectedHandle = 0;
        // The cursor lies half a unit beside the guide, yet the handle must land on the guide
        // itself.
        proxy().updateHandleAt({x, 0.5f});
        return {planner.handlePoints[0].x, planner.handleStates[0]};
    }
};

TEST_F(WallPlannerTest, AHandleSnapsNearTheEndsOfALongGuideOnly)
{
    layGuides(60.0f, 60.0f);
    struct Case {
        float cursor;
        float landsAt;
        // 0 is the state of a handle at its guide's start, kAtStart, and 1 is a planned one.
        std::int32_t state;
    };
    // On a guide of 60 the first ten units lead to the start and the last ten to the end. Between
    // them 10 and 24.9 are pulled to 25 and 40 back to 30, while 27 and 30 stay where they are.
    // Cursor 10 itself no longer counts as near the start.
    for (const Case& c : {Case{9.9f, 0.0f, 0}, Case{10.0f, 25.0f, 1}, Case{24.9f, 25.0f, 1}, Case{27.0f, 27.0f, 1},
                          Case{30.0f, 30.0f, 1}, Case{40.0f, 30.0f, 1}, Case{50.1f, 60.0f, 1},
                          Case{59.0f, 60.0f, 1}}) {
        SCOPED_TRACE(c.cursor);
        const auto [at, state] = drag(c.cursor);
        EXPECT_NEAR(at, c.landsAt, 1e-4f);
        EXPECT_EQ(state, c.state);
    }
    // A guide of exactly 50 does not count as long. The ends still catch a handle closer than ten
    // units, as 9.9 and 41 show, but 12 and 38 stay where the cursor is.
    layGuides(50.0f, 50.0f);
    for (const Case& c : {Case{9.9f, 0.0f, 0}, Case{12.0f, 12.0f, 1}, Case{38.0f, 38.0f, 1}, Case{41.0f, 50.0f, 1}}) {
        SCOPED_TRACE(c.cursor);
        const auto [at, state] = drag(c.cursor);
        EXPECT_NEAR(at, c.landsAt, 1e-4f) << "a guide of 50 units has no snaps";
        EXPECT_EQ(state, c.state);
    }
    EXPECT_FALSE(proxy().wallPlanner().guideLong[0]);
}

TEST_F(WallPlannerTest, APlannedHandleCountsWithThePiecesOfTheWallRoadsItTouches)
{
    layGuides(60.0f, 60.0f);
    UiWallPlanner& planner = proxy().wallPlanner();
    // The four roads get different lengths, so a wrong one in the count would show. A road of n
    // points has n - 1 pieces: 2, 3, 5 and 1.
    planner.wallRoadEdges[0] = {{0, 0}, {1, 0}, {2, 0}};
    planner.wallRoadEdges[1] = {{0, 0}, {1, 0}, {2, 0}, {3, 0}};
    planner.wallRoadEdges[2] = {{0, 0}, {1, 0}, {2, 0}, {3, 0}, {4, 0}, {5, 0}};
    planner.wallRoadEdges[3] = {{0, 0}, {1, 0}};
    planner.handleStates[2] = UiWallPlanner::kPlanned;
    planner.selectedHandle = 2;
    // Guide 2 lies at y = 20, so this drags its handle to 40, well away from both ends.
    proxy().updateHandleAt({40.0f, 20.0f});
    EXPECT_EQ(planner.handleStates[2], UiWallPlanner::kPlanned);
    // Four roads lie between five handles, so handle 2 touches roads 1 and 2 and leaves the outer
    // ones unused.
    EXPECT_EQ(planner.wallRoadUsed, (std::array<bool, 4>{false, true, true, false}));
    // The handle's wall roads were rebuilt: none is planned here, so their edges are empty.
    planner.wallRoadEdges[1] = {{0, 0}, {1, 0}, {2, 0}, {3, 0}};
    planner.wallRoadEdges[2] = {{0, 0}, {1, 0}, {2, 0}, {3, 0}, {4, 0}, {5, 0}};
    // The 4 points of road 1 make 3 pieces, the 6 points of road 2 make 5, and the planned handle
    // adds 1.
    EXPECT_EQ(proxy().wallPieceCount(), 3 + 5 + 1);

    // Dragged back to the guide's start it counts no more.
    proxy().updateHandleAt({9.9f, 20.0f});
    EXPECT_EQ(planner.handleStates[2], UiWallPlanner::kAtStart);
    EXPECT_EQ(proxy().wallPieceCount(), 0);
    EXPECT_TRUE(planner.handleFree[2]) << "a handle at its start stands on its own gate";
}

TEST_F(WallPlannerTest, OnlyAPlanningProxySelectsAHandleAndNeverAFixedOne)
{
    layGuides(60.0f, 60.0f);
    UiWallPlanner& planner = proxy().wallPlanner();
    // Handle 1 is planned, so its state cannot be the reason why the selection fails.
    planner.handleStates[1] = UiWallPlanner::kPlanned;
    proxy().selectHandle(1);
    EXPECT_EQ(planner.selectedHandle, UiWallPlanner::kNoHandle) << "not planning";
    // The preview comes back with its corner at the origin, as no box is computed while the proxy
    // is not planning.
    EXPECT_TRUE(proxy().handlePreview(1).corner(0).point == Vector2{}) << "no preview box either";
}

TEST_F(WallPlannerTest, FinishingWithoutAPlannedHandleGoesBackToTheMenuWithoutADialog)
{
    open();
    // Only the menu was opened, so this runs with every handle fixed and nothing to build.
    proxy().finishWall();
    EXPECT_TRUE(dialogs().empty());
    EXPECT_EQ(state().windowRequests(),
              (std::vector<StateMgr::WindowRequest>{{UiProxyConstruction::kHudWindow, false}}))
        << "the menu is open already";
    EXPECT_TRUE(takeSignals().empty()) << "planning was never on";
    EXPECT_EQ(proxy().wallPlanner().handleStates[0], UiWallPlanner::kFixed);
}

TEST_F(WallPlannerTest, ABlockedPlanOrTooLittleMoneyIsImpossibleAndSendsNothing)
{
    open();
    UiWallPlanner& planner = proxy().wallPlanner();
    // Sets one planned handle with all handles and roads free. Each attempt below starts from
    // this, so a flag changed for one of them does not carry over to the next.
    const auto plan = [&planner] {
        planner.handleStates = {UiWallPlanner::kFixed, UiWallPlanner::kPlanned, UiWallPlanner::kFixed,
                                UiWallPlanner::kFixed, UiWallPlanner::kFixed};
        planner.handleFree.fill(true);
        planner.wallRoadFree.fill(true);
    };
    plan();
    // Handle 3 is itself fixed, yet being blocked is enough to stop the whole plan.
    planner.handleFree[3] = false;
    proxy().finishWall();
    plan();
    // The handles are all free this time, and a single blocked road stops the plan as well.
    planner.wallRoadFree[0] = false;
    proxy().finishWall();
    plan();
    proxy().finishWall(); // not planning: the wall's cost is not affordable
    // No dialog has been answered, so the list keeps one for each of the three attempts.
    EXPECT_EQ(dialogs(), (std::vector<std::string>{"WallCreationImpossibleDialog", "WallCreationImpossibleDialog",
                                                   "WallCreationImpossibleDialog"}));
    EXPECT_TRUE(sendQueue.empty());
}

TEST_F(WallPlannerTest, TheBuiltWallCarriesTheFiveHandlePointsAndEndsThePlanning)
{
    open();
    UiWallPlanner& planner = proxy().wallPlanner();
    // Ten different numbers, so a point that is dropped, swapped or mirrored on its way into the
    // request would show.
    planner.handlePoints = {{1, 2}, {3, 4}, {5, 6}, {7, 8}, {9, 10}};
    // A copy and not a reference, because buildWall() resets the planner before the points are
    // compared.
    const std::vector<Vector2> points = planner.handlePoints;
    proxy().buildWall();
    const auto walls = queued<Client::ActionPlayerBuildWall>();
    ASSERT_EQ(walls.size(), 1u);
    EXPECT_EQ(walls[0]->payload().points, points);
    EXPECT_EQ(walls[0]->payload().town.get(), home);
    EXPECT_EQ(walls[0]->payload().trader.get(), player);
    EXPECT_EQ(proxy().wallPlanner().handlePoints[0], (Vector2{0.0f, 0.0f})) << "the planner starts again";
}

} // namespace
