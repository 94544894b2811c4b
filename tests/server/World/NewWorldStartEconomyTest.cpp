// The economy a new world starts with: the traders and their offices, the start businesses within
// the towns' citizen limits, the workers' houses and the world's first population check, the
// merchants' homes and ranks, the start convoys and their ships, the shipyards' ship types, the
// markets' first stocks, and the sovereigns, ports and research.
#include "server/ServerFixture.h"

#include "core/MT19937.h"
#include "database/DatabaseTypes.h"
#include "database/Fleet/Captain.h"
#include "database/Fleet/Convoy.h"
#include "database/Fleet/Ship.h"
#include "database/Fleet/ShipYard.h"
#include "database/Geometry/ConvexPolygon.h"
#include "database/SeaMap/HideoutData.h"
#include "database/SeaMap/Port.h"
#include "database/TownMap/Building.h"
#include "database/Towns/Sovereign.h"
#include "database/Towns/Town.h"
#include "database/Trade/LimitedContainer.h"
#include "database/Trade/TradeContainer.h"
#include "database/Traders/Office.h"
#include "database/Traders/Trader.h"
#include "database/World/World.h"
#include "server/Engine/Simulation.h"
#include "server/Fleet/ShipyardRules.h"
#include "server/World/StartEconomy.h"
#include "shared/Data/Files/DataMgr.h"
#include "shared/Roads/RoadPlan.h"
#include "support/RecordedReports.h"
#include "support/Singletons.h"
#include "support/TestWorld.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <memory>
#include <vector>

namespace {

using Database::Town;
using Database::Trader;
using Database::Vector2;
using Server::DbAccess::createInitialBusinesses;

constexpr std::uint32_t kNow = 100000;
constexpr std::uint8_t kCloth = 3; // a business that is no farm
constexpr std::uint8_t kHousing = 49;
// Segments of this type are streets. start() lays five of them in each town, and a planned road
// that meets one takes on this type when a start building is placed on it.
constexpr std::uint32_t kStreet = 6;
constexpr std::uint32_t kPlotRoad = 11; // a planned road
// A town flag set through addFlags() after start(), because it belongs to the built world's town
// and not to the plan.
constexpr std::uint32_t kRiverTown = 0x1;

// The corners run around the outline from (x0, y0) by way of (x1, y0), so the order of the points
// follows the edges and the polygon does not cross itself.
std::shared_ptr<Database::ConvexPolygon> rectangle(float x0, float y0, float x1, float y1)
{
    auto polygon = std::make_shared<Database::ConvexPolygon>();
    const std::vector<Vector2> points = {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}};
    polygon->setFromPoints(points, true);
    return polygon;
}

// Empty entries in the office's list are skipped, so a null building counts for no type.
std::size_t countType(const Database::Office& office, std::uint8_t type)
{
    return static_cast<std::size_t>(std::count_if(office.buildings.begin(), office.buildings.end(),
                                                   [type](const auto& b) { return b && b->type == type; }));
}

// Each test first describes towns in m_plan with addTown(), then turns the plan into the server's
// world with start(). town(), merchant() and producer() reach into that world and so work only
// after start(). A test with several cases calls restart() between them.
class NewWorldStartEconomyTest : public ServerTest::ServerFixture {
protected:
    NewWorldStartEconomyTest()
    {
        Database::registerDatabaseTypes(m_singletons.library());
        // These rule values are the base of the numbers in the tests below. With 4 citizens for
        // each worker, one cloth business of 250 workers stands for 1000 citizens, and a house of
        // 100 places counts for 65 of them. Tests that need other numbers overwrite the rules
        // before they use them.
        m_rules->buildings.spaceFactor = 1.0f;
        m_rules->buildings.fillRate = 65;
        m_rules->tradeSystem.tenants = 100;
        m_rules->tradeSystem.workersPerBuilding[kCloth] = 250;
        m_rules->tradeSystem.convoyStaticTrader = 2;
        m_rules->tradeSystem.convoyDynamicTrader = 2;
        m_plan->time(kNow);
    }
    ~NewWorldStartEconomyTest() override
    {
        // The queues are emptied and the world dropped in the destructor's body, which runs before
        // the members are destroyed. The plan and the singletons are therefore still there while
        // the world goes.
        m_server.eventQueue().clear();
        m_server.sendQueue().clear();
        m_server.translation().clear();
        m_server.simulation().dropWorld();
    }

    // A town of the plan with a market of the citizens.
    void addTown(std::uint8_t region, std::uint32_t citizens)
    {
        m_plan->town({.region = region, .market = true});
        // m_towns is still the index of the town just added, since it is raised only on the next
        // line. Swapping the two lines would ask the plan for a town that is not there yet.
        m_plan->townAt(m_towns).market()->setCountValue(citizens);
        ++m_towns;
    }
    // The server's world goes; the next towns go into a new plan.
    void restart()
    {
        // Queued events go before the world they were made for. The rules in m_rules are left
        // alone, so whatever a test has set there holds for its later cases too.
        m_server.eventQueue().clear();
        m_server.simulation().dropWorld();
        m_plan = std::make_unique<TestSupport::TestWorld>();
        m_plan->time(kNow);
        // Back to 0, so that the next addTown() addresses the first town of the new plan and
        // start() makes rows for the new towns alone.
        m_towns = 0;
    }
    // The plan becomes the server's world; every town gets streets with room for many buildings,
    // and production goods of its own in the world's table.
    Database::World& start(const std::vector<std::array<std::uint32_t, 5>>& goods = {})
    {
        // One row for each town, in town order. A town without a row in goods gets five times 20,
        // a number that brings no business, so such a town produces nothing unless the test says
        // otherwise.
        Database::RowTable production;
        for (std::size_t t = 0; t < m_towns; ++t) {
            Database::RowTable::Row row;
            row.keys = t < goods.size() ? goods[t] : std::array<std::uint32_t, 5>{20, 20, 20, 20, 20};
            production.rows.push_back(row);
        }
        m_plan->world().initializeSettings(production, {}, 1, 0, 0, false);
        m_plan->world().markerIndex().grow(production, m_towns);
        // The creator must be set before createWorld(), which is what brings the plan into the
        // server. It ignores the game settings it is given and reads m_plan when it is called, so
        // after a restart() it builds the new plan.
        m_server.simulation().setWorldCreator(
            [this](Server::ServerData&, std::uint32_t, const Shared::NewGameSettings&) { return m_plan->build(); });
        m_server.simulation().createWorld(kNow, {});
        // Tests begin with an empty queue, whatever the world's creation put there.
        m_server.eventQueue().clear();
        for (const auto& town : world().towns()) {
            town->map.addStreetPolygon(rectangle(0.0f, -768.0f, 768.0f, 0.0f));
            // Five parallel streets, 150 apart and inside the polygon above. Each has four points
            // from x 40 to x 640, which makes three edges of 200. The placement needs this room:
            // one test puts up sixteen houses in a single town.
            for (const float y : {-100.0f, -250.0f, -400.0f, -550.0f, -700.0f}) {
                town->map.roads().addSegment(kStreet, std::vector<Vector2>{{40.0f, y}, {240.0f, y}, {440.0f, y},
                                                                           {640.0f, y}});
            }
            town->setRealB(1.0e9f);
        }
        return world();
    }
    // Dereferences the world without a check, so it must not be used before start() or between
    // restart() and the next start().
    Database::World& world() { return *m_server.simulation().world(); }
    Town& town(std::size_t i) { return *world().towns().at(i); }

    // A merchant's office in the town producing the good in its first slot with the given capacity.
    Database::Office& producer(Trader& trader, Town& town, std::uint8_t good, std::uint16_t capacity)
    {
        // The capacity is only written into the office's settings and no building is added. A test
        // can thus give an office a staff without buildings, or a building that its slots do not
        // count yet.
        Database::Office& office = TestSupport::TestWorld::addOffice(trader, town);
        office.settings.slotGood[0] = good;
        office.settings.workerMax[0] = capacity;
        return office;
    }
    Trader& merchant(std::size_t home)
    {
        // The local handle ends with the function, so the returned reference is good just as long
        // as the world keeps the trader. A restart() ends it.
        auto trader = TestSupport::TestWorld::addTrader(world(), {.kind = Trader::kComputerMerchant}, &town(home));
        return *trader;
    }

    static Shared::ShipTypeData shipType(std::uint8_t river, std::uint8_t initial, std::int16_t capacity)
    {
        Shared::ShipTypeData type;
        // By the shipyard test, types with the values 2 and 3 can be built in a river town, while
        // those with 1 cannot.
        type.riverValue = river;
        type.initialShip = initial;
        type.capacity = capacity;
        type.maxHp = 40000;
        type.speedMax = 30;
        return type;
    }

    // Declared before m_plan, so it is built first and destroyed last: the plan never outlives the
    // singletons.
    TestSupport::FreshSingletons m_singletons;
    std::unique_ptr<TestSupport::TestWorld> m_plan = std::make_unique<TestSupport::TestWorld>();
    // The number of towns in the current plan, and so also the index the next town will get.
    std::size_t m_towns = 0;
};

// ---- Town buildings and placement ----

TEST_F(NewWorldStartEconomyTest, ATownStartsWithTheBuildingsOfItsLevelItsChurchStageYardAndGates)
{
    constexpr std::uint8_t kChurch = 24;
    constexpr std::uint8_t kShipYard = 25;
    constexpr std::uint8_t kGate = 41;
    // No building belongs to a town level except the two set next, so the church and the yard are
    // the ones that depend on the level in this test.
    m_rules->buildings.townType.fill(Shared::BuildingData::kNoTownType);
    // The lowest town level that has the building: the church stands from level 1, the yard from
    // level 2.
    m_rules->buildings.townType[kChurch] = 1;
    m_rules->buildings.townType[kShipYard] = 2;
    m_rules->townMaps.predefPositions.assign(Shared::TownMapData::kPredefPerTown, {});
    // The fixed positions are indexed by building type minus 23, so the church of type 24 takes
    // entry 1 and the yard of type 25 entry 2.
    auto& church = m_rules->townMaps.predefPositions.at(kChurch - 23);
    church.x = 300.0f;
    church.y = -300.0f;
    auto& yard = m_rules->townMaps.predefPositions.at(kShipYard - 23);
    yard.x = 450.0f;
    yard.y = -600.0f;
    struct Case {
        std::int32_t level;
        std::size_t churches;
        std::uint8_t stage;
        // The church's state follows how far the town is above the church's own level: 0 at level
        // 1 and 1 at level 2. The value for level 0 is not compared, as that town has no church.
        std::uint8_t churchState;
        bool yard;
    };
    for (const Case& c : {Case{0, 0, 0, 0, false}, Case{1, 1, 1, 0, false}, Case{2, 1, 2, 1, true}}) {
        restart();
        addTown(0, 0);
        start();
        Town& t = town(0);
        // The level is set on the world's town after start() and before the buildings are created,
        // because it decides which of them appear.
        t.setRankValue(static_cast<std::uint32_t>(c.level));
        Trader& mayor = merchant(0);
        // The mayor needs his office before the call, since the town's start buildings are put
        // into it. Without a mayor they would belong to no office, as the next test shows.
        Database::Office& mayorsOffice = TestSupport::TestWorld::addOffice(mayor, t);
        t.setResidentTrader(&mayor, 0);
        const std::uint16_t gateRoad =
            t.map.roads().addSegment(2, std::vector<Vector2>{{600.0f, -300.0f}, {700.0f, -300.0f}});
        // One gate slot gets a road and the others stay empty. An empty slot must bring no gate,
        // which is why exactly one is counted below.
        t.map.roads().setGateSlot(2, gateRoad);

        Server::DbAccess::createTownStartBuildings(m_server.context(), t);
        std::size_t churches = 0;
        std::size_t gates = 0;
        for (const auto& building : t.buildings) {
            EXPECT_EQ(building->office.get(), &mayorsOffice) << "the mayor's office holds the town's buildings";
            if (building->type == kChurch) {
                ++churches;
                EXPECT_EQ(building->state(), c.churchState) << "level " << c.level;
            } else if (building->type == kGate) {
                ++gates;
                // A building keeps its road as a signed number while the road list hands out
                // unsigned ones, hence the cast.
                EXPECT_EQ(building->road, static_cast<std::int16_t>(gateRoad));
            }
        }
        EXPECT_EQ(churches, c.churches) << "level " << c.level;
        EXPECT_EQ(t.status.buildingStage, c.stage) << "level " << c.level;
        EXPECT_EQ(static_cast<bool>(t.shipYard), c.yard) << "level " << c.level;
        EXPECT_EQ(gates, 1u) << "one gate road of the three exists";
        EXPECT_NE(t.status.flagWord & 0x40, 0u) << "the gates stand";
        EXPECT_NE(t.changeBits() & Town::kStatusChanged, 0u);
    }
}

TEST_F(NewWorldStartEconomyTest, AStartBuildingTakesItsSiteLotNeighbourAndRoad)
{
    addTown(0, 0);
    start();
    Town& t = town(0);
    Trader& trader = merchant(0);
    Database::Office& office = TestSupport::TestWorld::addOffice(trader, t);
    Database::Building& neighbour = TestSupport::TestWorld::addBuilding(t, &office, kCloth, {100.0f, -200.0f, 0.0f});
    const Database::Pose pose{200.0f, -200.0f, 0.0f};
    // The lot lies at the very pose the house will take, so placing the house must use it up. The
    // assertion after it makes sure there was a lot to lose.
    t.map.addPredefinedPlot(pose, false);
    ASSERT_EQ(t.map.lotListA().size(), 1u);
    const std::uint16_t road = t.map.roads().addSegment(kStreet, std::vector<Vector2>{{150.0f, -190.0f}, {260.0f, -190.0f}});

    Shared::RoadPlan site;
    site.position = {pose.x, pose.y, pose.heading};
    // The neighbour the new house is joined to. countA is the link slot on the neighbour's side
    // and countB the one on the house's side, so neighbour.links[0] becomes the house and
    // house->links[1] the neighbour.
    site.record = &neighbour;
    site.countA = 0;
    site.countB = 1;
    site.flag = 1;
    site.road = road;
    // The edge of the road the house stands at. It ends up in the building's sect.
    site.edge = 0;
    Database::Building* house = Server::DbAccess::placeStartOfficeBuilding(m_server.context(), office, site, kHousing);
    ASSERT_NE(house, nullptr);
    EXPECT_EQ(house->office.get(), &office);
    EXPECT_EQ(office.buildings.back().get(), house);
    // The house must be found from both sides, in the office's list and in the town's.
    EXPECT_NE(std::find(t.buildings.begin(), t.buildings.end(), house), t.buildings.end());
    EXPECT_EQ(house->valueA, kNow);
    EXPECT_EQ(house->road, static_cast<std::int16_t>(road));
    EXPECT_EQ(house->sect, 0);
    EXPECT_NE(house->changeBits() & Database::Building::kOnStreetChanged, 0u) << "marked new";
    EXPECT_EQ(house->onStreet(), 1u);
    EXPECT_EQ(neighbour.links[0].get(), house);
    EXPECT_EQ(house->links[1].get(), &neighbour);
    EXPECT_TRUE(t.map.lotListA().empty()) << "the lot it stands on is gone";

    // A town's own building without a mayor belongs to no office and carries no stamp. It stands
    // on a planned road that leads to a street: the planned road becomes one.
    const std::uint16_t planned =
        t.map.roads().addSegment(kPlotRoad, std::vector<Vector2>{{350.0f, -380.0f}, {450.0f, -380.0f}});
    // Starts at (450, -380), the very point where the planned road ends. This shared point is what
    // connects the planned road to a street.
    t.map.roads().addSegment(kStreet, std::vector<Vector2>{{450.0f, -380.0f}, {550.0f, -380.0f}});
    Shared::RoadPlan square;
    square.position = {400.0f, -400.0f, 0.0f};
    // No record is set here, so this building is placed without a neighbour to link to.
    square.road = planned;
    Database::Building* fountain = Server::DbAccess::placeStartTownBuilding(m_server.context(), t, square, 35);
    ASSERT_NE(fountain, nullptr);
    EXPECT_FALSE(fountain->office);
    EXPECT_EQ(fountain->valueA, 0u);
    EXPECT_EQ(t.map.roads().presentSegment(planned)->type(), kStreet) << "joined to the roads";
}

// ---- Traders and offices ----

TEST_F(NewWorldStartEconomyTest, TheTownTraderLivesInHisTownWithAnOfficeAndTheStartMoney)
{
    addTown(2, 1000);
    start();
    Trader* trader = Server::DbAccess::createTownTrader(m_server.context(), town(0));
    ASSERT_NE(trader, nullptr);
    EXPECT_EQ(trader->kind, Trader::kTownTrader);
    EXPECT_EQ(trader->homeTown.get(), &town(0));
    EXPECT_EQ(trader->money(), 1000000000);
    EXPECT_NE(trader->changeBits() & Trader::kMoneyChanged, 0u);
    // The new trader is appended, so the last entry of the world's list is the one just created.
    EXPECT_EQ(world().traders().back().get(), trader);
    ASSERT_EQ(trader->offices.size(), 1u);
    const Database::Office& office = *trader->offices[0];
    EXPECT_EQ(office.town.get(), &town(0));
    EXPECT_TRUE(office.storage);
    ASSERT_EQ(town(0).offices.size(), 1u);
    // Office and town refer to the same object: the trader's first office is also the town's
    // first.
    EXPECT_EQ(town(0).offices[0].get(), &office);
}

TEST_F(NewWorldStartEconomyTest, TheRegionsMerchantLivesInItsFirstTownWithOfficesOpenedFromTheLastTown)
{
    // Towns 0, 2 and 3 lie in region 1 and town 1 in region 0. The gap shows that towns are picked
    // by region and not by position.
    addTown(1, 1000);
    addTown(0, 1000);
    addTown(1, 1000);
    addTown(1, 1000);
    start();
    Trader* trader = Server::DbAccess::createRegionTrader(m_server.context(), world(), 1);
    ASSERT_NE(trader, nullptr);
    EXPECT_EQ(trader->kind, Trader::kComputerMerchant);
    EXPECT_EQ(trader->homeTown.get(), &town(0));
    EXPECT_EQ(trader->money(), 1000000000);
    ASSERT_EQ(trader->offices.size(), 3u);
    // The offices come in the order 3, 2, 0, while the home is town 0. Code that takes offices[0]
    // for the home office would be wrong for this trader.
    EXPECT_EQ(trader->offices[0]->town.get(), &town(3));
    EXPECT_EQ(trader->offices[1]->town.get(), &town(2));
    EXPECT_EQ(trader->offices[2]->town.get(), &town(0));
    EXPECT_TRUE(town(1).offices.empty());

    // A region without towns: a trader with the money, but without home, kind or offices.
    Trader* lonely = Server::DbAccess::createRegionTrader(m_server.context(), world(), 5);
    ASSERT_NE(lonely, nullptr);
    EXPECT_EQ(world().traders().back().get(), lonely);
    EXPECT_FALSE(lonely->homeTown);
    // This is the kind a trader record starts with. It changes to a merchant only when the region
    // has a town for him, so here it says nothing about what he does.
    EXPECT_EQ(lonely->kind, Trader::kTownTrader);
    EXPECT_TRUE(lonely->offices.empty());
    EXPECT_EQ(lonely->money(), 1000000000);
}

TEST_F(NewWorldStartEconomyTest, AMerchantsOfficeBuildsABusinessAndAHouseForEachGoodOfItsTown)
{
    addTown(0, 1000);
    // Of the five goods just cloth has a business. Neither 19 nor the three 20s may add a business
    // or a house, so two buildings are expected in all.
    start({{kCloth, 19, 20, 20, 20}});
    Trader& trader = merchant(0);
    Database::Office* office = Server::DbAccess::createRegionOffice(m_server.context(), trader, town(0));
    ASSERT_NE(office, nullptr);
    // Good 19 has no business.
    EXPECT_EQ(countType(*office, kCloth), 1u);
    EXPECT_EQ(countType(*office, kHousing), 1u);
    EXPECT_EQ(office->buildings.size(), 2u);
    for (const auto& building : office->buildings) {
        EXPECT_EQ(building->valueA, kNow) << "stamped with the world's step";
        EXPECT_EQ(building->town.get(), &town(0));
    }
    EXPECT_EQ(town(0).buildings.size(), 2u);
}

TEST_F(NewWorldStartEconomyTest, TheMerchantMovesToTheMostPopulousTownOfHisRegionAndHisRankFollowsHisBuildings)
{
    m_rules->rankRequirements.rows.resize(3);
    // The buildings needed for a rank. Three buildings reach the 2 of row 1 but not the 5 of row
    // 2, so the rank is 1.
    m_rules->rankRequirements.rows[1].aiBuildings = 2;
    m_rules->rankRequirements.rows[2].aiBuildings = 5;
    struct Case {
        std::array<std::uint32_t, 4> citizens;
        // The cases show the choice on equal numbers: at 1000 each the merchant stays in town 0,
        // and at 3000 in both towns 2 and 3 he takes the earlier one. With 900 and 2000 he goes to
        // town 3. The 9000 citizens of town 1 never draw him, as it is in another region.
        std::size_t home;
    };
    // Towns 0, 2 and 3 are of the merchant's region, town 1 of another.
    for (const Case& c : {Case{{1000, 9000, 1000, 1000}, 0}, Case{{1000, 9000, 3000, 3000}, 2},
                          Case{{1000, 9000, 900, 2000}, 3}, Case{{5000, 0, 3000, 3000}, 0}}) {
        restart();
        for (std::size_t t = 0; t < 4; ++t) {
            addTown(t == 1 ? 1 : 0, c.citizens[t]);
        }
        start();
        Trader& trader = merchant(0);
        // This order makes offices[0] the one in town 0 and offices[1] the one in town 2, which
        // the lines below rely on.
        for (std::size_t t : {0u, 2u, 3u}) {
            TestSupport::TestWorld::addOffice(trader, town(t));
        }
        // One building in town 0 and two in town 2. The rank needs the sum over all his offices,
        // houses included: the single cloth business alone would miss the 2 buildings of row 1.
        TestSupport::TestWorld::addBuilding(town(0), trader.offices[0].get(), kHousing, {});
        TestSupport::TestWorld::addBuilding(town(2), trader.offices[1].get(), kHousing, {});
        TestSupport::TestWorld::addBuilding(town(2), trader.offices[1].get(), kCloth, {});
        Server::DbAccess::settleRegionTraders(m_server.context(), world());
        EXPECT_EQ(trader.homeTown.get(), &town(c.home)) << c.citizens[2] << " " << c.citizens[3];
        EXPECT_EQ(trader.rank(), 1u) << "three buildings reach the second rank";
    }
}

// ---- Start businesses ----

TEST_F(NewWorldStartEconomyTest, ATownWithACitizenLimitTakesBusinessesUntilItsWorkersUseTheLimit)
{
    addTown(0, 0);
    addTown(0, 0);
    start();
    Trader& trader = merchant(0);
    Database::Office& free = producer(trader, town(0), kCloth, 0);
    Database::Office& limited = producer(trader, town(1), kCloth, 0);
    // Ten businesses of 250 workers are wanted; town 1 holds 3000 citizens, 1000 for each business.
    std::vector<std::int64_t> limits = {-1, 3000};
    // 2500 workers at 250 a business make ten. Town 1 pays 1000 citizens, 250 workers times 4, for
    // each, so 3000 last for three and the other seven go to town 0. The limits are changed in
    // place, which leaves 0 for town 1.
    createInitialBusinesses(m_server.context(), world(), 2500, limits);
    EXPECT_EQ(countType(limited, kCloth), 3u);
    EXPECT_EQ(countType(limited, kHousing), 3u);
    EXPECT_EQ(countType(free, kCloth), 7u);
    EXPECT_EQ(countType(free, kHousing), 7u);
    EXPECT_EQ(limits[1], 0);
    EXPECT_EQ(limits[0], -1) << "a town without a limit keeps none";
}

TEST_F(NewWorldStartEconomyTest, StartBusinessesCountWhatTheOfficesProduceAlreadyAndPreferTheSmallerSlotOnEqualNeed)
{
    m_rules->tradeSystem.workersPerBuilding[4] = 250;
    addTown(0, 0);
    start();
    Trader& trader = merchant(0);
    Database::Office& office = producer(trader, town(0), kCloth, 200);
    office.settings.slotGood[1] = 4;
    office.settings.workerMax[1] = 100;
    std::vector<std::int64_t> limits = {100000};
    // Cloth needs 300 more, good 4 400 more; each pass builds for the greatest need.
    createInitialBusinesses(m_server.context(), world(), 500, limits);
    // Lists the businesses in the order they were built and leaves out the houses that came with
    // them, so that the order of the choices can be compared.
    const auto businesses = [](const Database::Office& o) {
        std::vector<std::uint8_t> types;
        for (const auto& building : o.buildings) {
            if (building->type != kHousing) {
                types.push_back(building->type);
            }
        }
        return types;
    };
    // Good 4 falls from 400 to 150, then cloth from 300 to 50, then good 4 from 150 to below zero,
    // and last cloth from 50. A business is built as long as any need is left, even if it
    // overshoots.
    EXPECT_EQ(businesses(office), (std::vector<std::uint8_t>{4, kCloth, 4, kCloth}));
    EXPECT_EQ(countType(office, kHousing), 4u);
    // The staff already there uses the limit as well: 200 and 100 workers times 4 are 1200
    // citizens. The four new businesses take 1000 each, so 94800 are left.
    EXPECT_EQ(limits[0], 100000 - 4 * 300 - 4 * 1000);

    // Equal needs: the good of the smaller slot goes first, though its slot comes later; the town
    // trader's cloth counts towards the need.
    restart();
    addTown(0, 0);
    start();
    Trader& second = merchant(0);
    auto townTrader = TestSupport::TestWorld::addTrader(world(), {.kind = Trader::kTownTrader}, &town(0));
    // With this 50, cloth has 100 of the 400 wanted, just as good 4 has, and both need 300.
    // Without it cloth would need 350 and go first for that reason alone, so the rule for equal
    // needs would not be tested.
    producer(*townTrader, town(0), kCloth, 50);
    Database::Office& equal = producer(second, town(0), 4, 100);
    equal.settings.slotGood[1] = kCloth;
    equal.settings.workerMax[1] = 50;
    std::vector<std::int64_t> none = {-1};
    createInitialBusinesses(m_server.context(), world(), 400, none);
    // Both needs fall from 300 to 50 in the first two passes and are equal again in the third, so
    // cloth goes first twice. All four businesses stand in the merchant's office: the town
    // trader's counts towards the need but gets none of them.
    EXPECT_EQ(businesses(equal), (std::vector<std::uint8_t>{kCloth, 4, kCloth, 4}));
}

TEST_F(NewWorldStartEconomyTest, AGoodWhoseBusinessEmploysNobodyGetsNoBusinessesAndTheStepEnds)
{
    TestSupport::RecordedReports reports;
    // A business without workers would never lower the need of 1000, so a loop that builds until
    // the need is met would not end. The call has to notice this, leave the good out and report
    // it.
    m_rules->tradeSystem.workersPerBuilding[kCloth] = 0;
    addTown(0, 0);
    start();
    Trader& trader = merchant(0);
    Database::Office& office = producer(trader, town(0), kCloth, 0);
    std::vector<std::int64_t> limits = {-1};
    createInitialBusinesses(m_server.context(), world(), 1000, limits);
    EXPECT_TRUE(office.buildings.empty());
    EXPECT_FALSE(reports.lines().empty());
}

// ---- Houses and the population check ----

TEST_F(NewWorldStartEconomyTest, HousesAreBuiltUntilTheFullyStaffedBusinessesWorkersFit)
{
    addTown(0, 0);
    start();
    Trader& trader = merchant(0);
    Database::Office& office = producer(trader, town(0), kCloth, 0);
    // The office's slot still says 0 workers. The call below must count the building itself before
    // it can staff it, which is why workerMax is expected to go from 0 to 250.
    TestSupport::TestWorld::addBuilding(town(0), &office, kCloth, {});
    // 250 workers, 1000 citizens at 65 of every 100 places: sixteen houses of 100.
    Server::DbAccess::createInitialHousing(m_server.context(), world());
    // Fifteen houses have 1500 places, of which 65 in 100 are 975, too few for 1000 citizens. The
    // sixteenth brings this to 1040.
    EXPECT_EQ(countType(office, kHousing), 16u);
    EXPECT_EQ(office.settings.workerMax[0], 250);
    EXPECT_EQ(office.settings.worker[0], 250);
    EXPECT_NE(office.settings.changeMask & Database::OfficeSettings::kSlotChanged, 0);
}

// The start businesses are placed without a recount of the offices' slots; the slots count them
// all before the staffing, so that every business starts with its full staff.
TEST_F(NewWorldStartEconomyTest, EveryStartBusinessStartsFullyStaffed)
{
    constexpr std::uint8_t kTools = 4;
    m_rules->tradeSystem.workersPerBuilding[kCloth] = 100;
    m_rules->tradeSystem.workersPerBuilding[kTools] = 100;
    m_rules->tradeSystem.tenants = 250;
    addTown(0, 0);
    start();
    Trader& trader = merchant(0);
    // The office as its own recount left it: one business of each good, both counted.
    Database::Office& office = producer(trader, town(0), kCloth, 100);
    office.settings.slotGood[1] = kTools;
    office.settings.workerMax[1] = 100;
    TestSupport::TestWorld::addBuilding(town(0), &office, kCloth, {});
    TestSupport::TestWorld::addBuilding(town(0), &office, kTools, {});
    std::vector<std::int64_t> none = {-1};
    // Each good has 100 of the 300 workers wanted, so two more businesses are built for each, with
    // one house apiece. That makes three businesses of each good and four houses.
    createInitialBusinesses(m_server.context(), world(), 300, none);
    ASSERT_EQ(countType(office, kCloth), 3u);
    ASSERT_EQ(countType(office, kTools), 3u);

    Server::DbAccess::createInitialHousing(m_server.context(), world());
    for (std::size_t slot = 0; slot < 2; ++slot) {
        // The slots still held 100 when the housing step began. If the staffing used that old
        // count, two of the three businesses would start empty.
        EXPECT_EQ(office.settings.workerMax[slot], 300) << "slot " << slot;
        EXPECT_EQ(office.settings.worker[slot], 300) << "slot " << slot;
    }
    // 600 workers, 2400 citizens at 65 of every 100 places: fifteen houses of 250, four of them
    // built with the businesses.
    EXPECT_EQ(countType(office, kHousing), 15u);
}

TEST_F(NewWorldStartEconomyTest, HousesThatHoldNobodyAreNotBuilt)
{
    TestSupport::RecordedReports reports;
    // Houses without places never bring the town nearer to its need, so building until the workers
    // fit would not end. None is built, and a report is made instead.
    m_rules->tradeSystem.tenants = 0;
    addTown(0, 0);
    start();
    Trader& trader = merchant(0);
    Database::Office& office = producer(trader, town(0), kCloth, 0);
    TestSupport::TestWorld::addBuilding(town(0), &office, kCloth, {});
    Server::DbAccess::createInitialHousing(m_server.context(), world());
    EXPECT_EQ(countType(office, kHousing), 0u);
    EXPECT_FALSE(reports.lines().empty());
}

TEST_F(NewWorldStartEconomyTest, ThePopulationCheckFallsBetweenOneAndTwentyDaysByTheWorldsCitizens)
{
    struct Case {
        std::uint32_t citizens;
        // Steps from now until the check, 256 to a day. The cases fit 4000 divided by the square
        // root of the citizens, in days, held between 1 and 20: 1000000 citizens give 4 days or
        // 1024 steps, and 40000 give 20 days or 5120. An empty world takes the longest wait.
        std::uint32_t steps;
    };
    for (const Case& c : {Case{16000000, 256}, Case{40000000, 256}, Case{1000000, 1024}, Case{40000, 5120},
                          Case{1000, 5120}, Case{0, 5120}}) {
        restart();
        addTown(0, c.citizens / 2);
        // The second town takes the rest, so the two add up to c.citizens even for an odd number.
        // They lie in different regions, which shows that the whole world is summed.
        addTown(1, c.citizens - c.citizens / 2);
        start();
        Server::DbAccess::createInitialHousing(m_server.context(), world());
        EXPECT_EQ(world().valueG(), kNow + c.steps) << c.citizens << " citizens";
    }
}

// ---- Convoys and ships ----

TEST_F(NewWorldStartEconomyTest, StartConvoysByTraderKindWithRiverShipsForARiverHome)
{
    // Type 0 is a start type but not for rivers, type 1 is both, and type 2 goes on rivers but is
    // no start type. Each wrong choice therefore shows up as its own type number.
    m_rules->shipTypes = {shipType(1, 1, 50), shipType(2, 1, 40), shipType(2, 0, 90)};
    addTown(0, 1900);
    addTown(0, 1900);
    addTown(0, 1900);
    start();
    town(0).addFlags(kRiverTown);
    Trader& trader = merchant(0);
    for (std::size_t t = 0; t < 3; ++t) {
        TestSupport::TestWorld::addOffice(trader, town(t));
    }
    auto townTrader = TestSupport::TestWorld::addTrader(world(), {.kind = Trader::kTownTrader}, &town(1));
    // A merchant with an office but no home has nowhere to start from, so he must get no convoy.
    auto homeless = TestSupport::TestWorld::addTrader(world(), {.kind = Trader::kComputerMerchant}, nullptr);
    TestSupport::TestWorld::addOffice(*homeless, town(2));

    Server::DbAccess::createInitialConvoys(m_server.context(), world());
    // Two convoys for each office: six for the merchant with three offices, two for the town
    // trader with one. Both rule values are 2 in this fixture, so the test does not tell them
    // apart.
    ASSERT_EQ(trader.convoys.size(), 3u * 2u);
    EXPECT_EQ(townTrader->convoys.size(), 2u);
    EXPECT_TRUE(homeless->convoys.empty());
    // 5700 citizens want 1260 units: every convoy takes its three ships.
    for (const auto& convoy : trader.convoys) {
        // All six start at his home, though two of his three offices are elsewhere. Town 0
        // therefore lists six convoys further down.
        EXPECT_EQ(convoy->location(), &town(0));
        EXPECT_EQ(convoy->state(), 1u) << "computer trading";
        EXPECT_EQ(convoy->mode(), 2u) << "trading at its stop";
        ASSERT_NE(convoy->captain(), nullptr);
        EXPECT_EQ(convoy->captain()->convoy(), convoy.get());
        ASSERT_EQ(convoy->ships().size(), 3u);
        for (const auto& ship : convoy->ships()) {
            EXPECT_EQ(ship->type(), 1u) << "a river home takes river ships only";
            EXPECT_EQ(ship->owner(), &trader);
            EXPECT_EQ(ship->convoy(), convoy.get());
        }
    }
    for (const auto& convoy : townTrader->convoys) {
        // Town 1 is no river town, so both start types are allowed here and just type 2 is ruled
        // out.
        for (const auto& ship : convoy->ships()) {
            EXPECT_LT(ship->type(), 2u) << "only the start types";
        }
    }
    EXPECT_EQ(town(0).dataPart->convoys.size(), 6u);
    EXPECT_EQ(town(1).dataPart->convoys.size(), 2u);
}

TEST_F(NewWorldStartEconomyTest, AStartConvoyTakesShipsOnlyWhileCapacityIsMissing)
{
    m_rules->shipTypes = {shipType(1, 1, 50), shipType(2, 0, 40)};
    addTown(0, 0);
    start();
    Trader& trader = merchant(0);
    struct Case {
        std::uint64_t target;
        std::size_t ships;
    };
    // A ship of 50 is added while the convoy's capacity is below the target: 50 is met by one
    // ship, 51 needs a second. At 1000 the limit of three ships ends it with 150.
    for (const Case& c : {Case{0, 0}, Case{1, 1}, Case{50, 1}, Case{51, 2}, Case{1000, 3}}) {
        Database::Convoy* convoy = Server::DbAccess::createInitialConvoy(m_server.context(), trader, c.target);
        ASSERT_NE(convoy, nullptr);
        EXPECT_EQ(convoy->ships().size(), c.ships) << c.target;
    }
    // No start type for a river home: the convoy stays empty.
    town(0).addFlags(kRiverTown);
    // Type 0 is not for rivers and type 1 is no start type, so nothing is left to choose. The
    // convoy itself is still created, so callers get an object and not null.
    EXPECT_TRUE(Server::DbAccess::createInitialConvoy(m_server.context(), trader, 1000)->ships().empty());
}

TEST_F(NewWorldStartEconomyTest, AShipTakesItsTypesValuesAndAnUnknownTypeTheRecordsDefaults)
{
    m_rules->seaMapMovement.crewmenAtGun = 5;
    Shared::ShipTypeData type = shipType(2, 1, 120);
    type.gunPositions.resize(3); // group 0: six guns
    m_rules->shipTypes = {type};
    Core::RefPtr<Database::Ship> ship;
    ASSERT_TRUE(Server::DbAccess::createShip(*m_rules, ship, 0, true));
    EXPECT_EQ(ship->type(), 0u);
    EXPECT_EQ(ship->capacity(), 120u);
    EXPECT_EQ(ship->maximumHitPoints(), 40000u);
    EXPECT_EQ(ship->hitPoints(), 40000u);
    EXPECT_EQ(ship->speed(), 30.0f);
    EXPECT_EQ(ship->valueByte(), type.gunCount(0));
    // Six guns with 5 men each make 30, and the next value is a thousand times that, 30000.
    EXPECT_EQ(ship->valueS(), type.gunCount(0) * 5u);
    EXPECT_EQ(ship->valueR(), ship->valueS() * 1000u);
    EXPECT_EQ(ship->flagByte(), Database::Ship::kFlagByteBit) << "river-going";
    EXPECT_EQ(ship->byteT(), 0u) << "no upgrade level in the rules";

    Core::RefPtr<Database::Ship> unknown;
    // The rules hold a single type, so 7 is out of range. The call returns false but still hands
    // over a ship with default values, so a caller must look at the result and not just at the
    // pointer.
    EXPECT_FALSE(Server::DbAccess::createShip(*m_rules, unknown, 7, true));
    ASSERT_TRUE(unknown);
    EXPECT_EQ(unknown->type(), Database::Ship::kNoType);
    EXPECT_EQ(unknown->capacity(), 0u);
}

// ---- Shipyards ----

TEST_F(NewWorldStartEconomyTest, AYardBuildsEveryTypeOrARiverTownsRiverTypesAndResearchOpensMore)
{
    m_rules->shipTypes = {shipType(1, 1, 50), shipType(2, 1, 40), shipType(3, 0, 90), shipType(1, 0, 90)};
    Shared::ScienceEntry opensFour;
    opensFour.group = 2;
    opensFour.index = 1;
    Shared::ScienceEntry other;
    other.group = 0;
    Shared::ScienceEntry opensThree;
    opensThree.group = 2;
    opensThree.index = 0;
    // The list's order differs from the order of the index values on purpose, as remainingValues
    // follows the list: its first number belongs to opensFour and its last to opensThree.
    m_rules->gameRules.science = {opensFour, other, opensThree};
    addTown(0, 0);
    addTown(0, 0);
    start();
    town(1).addFlags(kRiverTown);
    // A remaining value of 0 means finished. opensFour and the entry of group 0 are done, while
    // opensThree still lacks 5.
    world().research().remainingValues = {0.0f, 0.0f, 5.0f};

    Server::DbAccess::createShipYard(m_server.context(), town(0));
    Server::DbAccess::createShipYard(m_server.context(), town(1));
    ASSERT_TRUE(town(0).shipYard);
    // One bit for each ship type, by its place in the rules. Four types give 0xF, and the river
    // town gets types 1 and 2, which are 0x2 and 0x4.
    EXPECT_EQ(town(0).shipYard->shortB(), 0xF);
    EXPECT_EQ(town(1).shipYard->shortB(), 0x6) << "river-going types only";
    EXPECT_EQ(town(0).shipYard->shortA(), 0x7) << "no research at a new yard";
    EXPECT_NE(town(0).shipYard->changeBits() & Database::ShipYard::kChangeShortA, 0u);
    EXPECT_NE(town(0).shipYard->changeBits() & Database::ShipYard::kChangeShortB, 0u);

    // The address is kept to show that a second call leaves the existing yard in place and does
    // not put a new one there.
    const Database::ShipYard* first = town(0).shipYard.get();
    Server::DbAccess::createShipYard(m_server.context(), town(0));
    EXPECT_EQ(town(0).shipYard.get(), first) << "once per town";

    // The new yard had just 0x7 although opensFour was finished already. With this value set, its
    // index 1 adds bit 4, which is 0x10. opensThree would add bit 3 but is not finished, and the
    // entry of group 0 opens no ship type.
    town(0).shipYard->setByteB(1);
    EXPECT_EQ(Server::DbAccess::researchedShipTypes(m_server.context(), town(0)), 0x7 | 0x10);
}

// ---- Stocks ----

TEST_F(NewWorldStartEconomyTest, StartStocksAreTheFirstThresholdWhereProducersWorkElseTheSecond)
{
    addTown(0, 1000);
    addTown(0, 1000);
    start();
    for (std::size_t t = 0; t < 2; ++t) {
        Database::TradeContainer& market = *town(t).market();
        for (std::uint32_t good = 0; good < 20; ++good) {
            // The four thresholds differ for every good, so a stock taken from the wrong threshold
            // is noticed. Cloth, for example, has 13, 23, 33 and 43.
            market.setStockThresholds(good, {10 + good, 20 + good, 30 + good, 40 + good});
            // Old values that the call must replace, not add to: the amount becomes a threshold
            // and the price 0.
            market.setGoods(good, 999, 55.0f);
        }
        // Cloth is the one good with producers at work, so it starts with 13 and not with 23.
        market.setCountA(kCloth, 5);
    }
    Server::DbAccess::setInitialStocks(m_server.context(), world());
    for (std::size_t t = 0; t < 2; ++t) {
        const Database::TradeContainer& market = *town(t).market();
        std::uint32_t total = 0;
        for (std::uint32_t good = 0; good < 20; ++good) {
            const auto thresholds = market.stockThresholds(good);
            EXPECT_EQ(market.amount(good), good == kCloth ? thresholds[0] : thresholds[1]) << "good " << good;
            EXPECT_EQ(market.price(good), 0.0f);
            total += market.amount(good);
        }
        // The market's sum must follow the new amounts. Here it is 580: the second thresholds add
        // up to 590, and cloth has 10 less.
        EXPECT_EQ(market.total(), total);
    }
}

// ---- Sovereigns, ports, research ----

TEST_F(NewWorldStartEconomyTest, SovereignsPortsAndResearchTakeTheirDrawsAndRuleValues)
{
    addTown(1, 0);
    addTown(0, 0);
    addTown(1, 0);
    start();
    m_server.random().seed(77);
    // A second generator with the same seed repeats the server's draws. It must be advanced once
    // for each draw the server makes, in the same order, or all later comparisons fail.
    Core::MT19937 expected(77);

    Server::DbAccess::createRegionSovereign(m_server.context(), world(), 1);
    ASSERT_EQ(world().sovereigns().size(), 1u);
    const Database::Sovereign& sovereign = *world().sovereigns()[0];
    EXPECT_EQ(sovereign.kind(), expected.nextUInt32() % 7);
    EXPECT_EQ(sovereign.region(), 1u);
    EXPECT_EQ(sovereign.ratio(), 1.0f);
    ASSERT_EQ(sovereign.towns().size(), 2u);
    EXPECT_EQ(sovereign.towns()[0].townIndex, 0u);
    // The sovereign's towns are those of region 1, in the order of the world's list, with town 1
    // left out.
    EXPECT_EQ(sovereign.towns()[1].townIndex, 2u);

    Shared::ExpeditionData& regions = m_rules->regions;
    regions.regionCount = 3;
    regions.ports.resize(3);
    regions.ports[0] = {.posX = 10, .posY = 11, .distance = 80, .exports = {1, 2}, .imports = {3, 4}, .region = 2};
    regions.ports[1] = {.posX = 20, .posY = 21, .distance = 90, .exports = {5, 6}, .imports = {7, 8}, .region = 0};
    regions.ports[2] = {.posX = 30, .posY = 31, .distance = 70, .exports = {9, 10}, .imports = {11, 12}, .region = 0};
    Server::DbAccess::createExpeditionPorts(m_server.context(), world());
    ASSERT_EQ(world().ports().size(), 2u) << "region 1 has no port";
    const Database::Port& west = *world().ports()[0];
    // Region 0 has the entries 1 and 2 to choose from, so the draw modulo 2 is an offset from
    // entry 1.
    const Shared::ExpeditionPort& drawn = regions.ports[1 + expected.nextUInt32() % 2];
    EXPECT_EQ(west.definitionIndex(), 0u);
    EXPECT_EQ(west.cell().x, drawn.posX);
    EXPECT_EQ(west.cell().y, drawn.posY);
    EXPECT_EQ(west.valueA(), drawn.distance);
    EXPECT_EQ(west.goodsA(), drawn.exports);
    EXPECT_EQ(west.goodsB(), drawn.imports);
    EXPECT_EQ(west.relSize(), 1.0f);
    const Database::Port& east = *world().ports()[1];
    // Region 2 has a single port, but the server draws for it all the same. The number is thrown
    // away here to keep both generators in step.
    expected.nextUInt32();
    EXPECT_EQ(east.definitionIndex(), 2u);
    EXPECT_EQ(east.valueA(), 80u);
    // Both generators must give the same next number, which proves that region 1, having no port,
    // took no draw.
    EXPECT_EQ(m_server.random().nextUInt32(), expected.nextUInt32()) << "one draw per region with ports";

    m_rules->tradeSystem.basicCapacity = 1000;
    m_rules->tradeSystem.minAreaFactor = 12;
    m_rules->tradeSystem.baseCosts = 50;
    Shared::ScienceEntry a;
    a.value = 300;
    Shared::ScienceEntry b;
    b.value = 1200;
    // Replaces the whole list, so research gets two entries and each starts with its full value
    // still to be done.
    m_rules->gameRules.science = {a, b};
    Server::DbAccess::initResearch(m_server.context(), world());
    const Database::Research& research = world().research();
    EXPECT_EQ(research.remainingValues, (std::vector<float>{300.0f, 1200.0f}));
    EXPECT_EQ(research.valueA, 1000u);
    EXPECT_EQ(research.valueB, 12u);
    // Both bytes start from the same rule value, baseCosts.
    EXPECT_EQ(research.byteA, 50u);
    EXPECT_EQ(research.byteB, 50u);
    EXPECT_EQ(research.currentIndex, Database::Research::kNone);
}

// ---- The scenario town ----

TEST_F(NewWorldStartEconomyTest, TheScenarioTownGrowsByBusinessesAndHousesTowardsFourThousandCitizens)
{
    m_rules->tradeSystem.workersPerBuilding[kCloth] = 100;
    addTown(0, 3000);
    start({{kCloth, 20, 20, 20, 20}});
    Trader& trader = merchant(0);
    Database::Office& office = TestSupport::TestWorld::addOffice(trader, town(0));
    Server::DbAccess::developScenarioTown(m_server.context(), town(0));
    EXPECT_EQ(town(0).market()->sailors(), 250u);
    // 250 missing workers: three businesses of 100.
    EXPECT_EQ(countType(office, kCloth), 3u);
    EXPECT_EQ(countType(office, kHousing), 3u);

    // A town of 4000 or more stays as it is.
    town(0).market()->setCountValue(4000);
    Server::DbAccess::developScenarioTown(m_server.context(), town(0));
    EXPECT_EQ(countType(office, kCloth), 3u);
}

} // namespace
