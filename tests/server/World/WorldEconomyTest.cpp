// The world economy's periodic steps: which town's goods call for the month's computer ship and
// who buys it, where and when the computer merchants found a business, the weekly decay of the
// world's goods pool, the imports into the import towns and the computer ship creation's turn;
// through their events too, and with the clients following what they change.
#include "server/ServerFixture.h"

#include "core/MT19937.h"
#include "database/DatabaseTypes.h"
#include "database/Events/EventWorldEldermanEvent.h"
#include "database/Events/EventWorldImport.h"
#include "database/Events/EventWorldShipCreation.h"
#include "database/Fleet/Captain.h"
#include "database/Fleet/Convoy.h"
#include "database/Fleet/Ship.h"
#include "database/Fleet/ShipOrder.h"
#include "database/Fleet/ShipYard.h"
#include "database/SeaMap/HideoutData.h"
#include "database/TownMap/Building.h"
#include "database/TownMap/BuildingConstruction.h"
#include "database/TownMap/RowTable.h"
#include "database/Trade/LimitedContainer.h"
#include "database/Trade/TradeContainer.h"
#include "database/Traders/Office.h"
#include "server/Engine/Simulation.h"
#include "server/Trade/TradePlanning.h"
#include "server/World/EventRules.h"
#include "server/World/WorldEconomy.h"
#include "shared/Data/Files/DataMgr.h"
#include "shared/DbAction/Ship/ShipPlaces.h"
#include "shared/DbAction/Town/DbActionTownCreateTown.h"
#include "support/DataSetTownMaps.h"
#include "support/RecordedReports.h"
#include "support/RuleWorld.h"
#include "support/Singletons.h"
#include "support/TestWorld.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace {

using Server::runLogicEvent;
using Server::runStoredEvent;
using TestSupport::RuleWorld;

// World time is counted in steps, 256 to the day. The intervals expected below follow from that:
// 128 is the half day, 1792 the week, 5120 twenty days and 7680 thirty.
constexpr std::uint32_t kNow = 100000;
// Goods are numbered 0 to 19, so kSpices is the last of them and a mask of the goods' change bits
// is 20 bits wide.
constexpr std::uint32_t kGoods = 20;
constexpr std::uint8_t kBeer = 11;       // a town business, made of grain
constexpr std::uint8_t kCheese = 14;     // a town business, made of grain
constexpr std::uint8_t kGrain = 2;
constexpr std::uint8_t kSpices = 19;     // the data set's import good
constexpr std::uint8_t kShipyard = 25;   // the yard's building
// In an elderman task of this kind the tests put the number of the helped region into valueA.
constexpr std::uint8_t kSovereignHelp = 17;
// The stage at which a task takes effect; the imports test sets stage 5 to get one that no longer
// does.
constexpr std::uint32_t kTaskRunning = 3;

// Matches any part of a recorded line, so a test names only the telling phrase and not the whole
// report. The test makes a RecordedReports object before it runs the steps whose reports it looks
// for.
bool reported(const std::string& part)
{
    for (const std::string& line : TestSupport::RecordedReports::lines()) {
        if (line.find(part) != std::string::npos) {
            return true;
        }
    }
    return false;
}

// A server over the data set's rule tables; each test plans its world and starts it.
class WorldEconomyTest : public ServerTest::ServerFixture {
protected:
    // The types and rules are in place before any world is planned. A test may then change a value
    // in m_rules, such as the barrel size or a founding threshold, and the steps it runs
    // afterwards work with the changed value.
    WorldEconomyTest()
    {
        Database::registerDatabaseTypes(m_singletons.library());
        TestSupport::readDataSetRules(*m_rules);
    }
    // A destructor's body runs before the members and the base are destroyed, so the world and its
    // events go while m_singletons and the fixture's server still exist.
    ~WorldEconomyTest() override { stop(); }

    // Also called by start() before the first world exists, so each of these steps has to cope
    // with having nothing to clear or drop.
    void stop()
    {
        m_server.eventQueue().clear(); // the events go before their world
        m_server.sendQueue().clear();
        m_server.translation().clear();
        m_server.simulation().dropWorld();
    }
    // The planned world at the difficulty; a world already running goes first.
    Database::World& start(TestSupport::TestWorld& plan, std::uint32_t difficulty = 0)
    {
        // Tests that go through a table of cases start one world after another on the same server;
        // without this, events and messages of the previous world would still be queued when the
        // next one is created.
        stop();
        plan.time(kNow);
        Database::RowTable sites;
        sites.rows.resize(8);
        plan.world().initializeSettings(sites, {}, 0, 0, 0, false);
        // The difficulty is packed into the settings flags, so it has to be shifted to its place;
        // the other flags stay 0.
        plan.world().setSettingsFlags(difficulty << Database::World::kDifficultyShift);
        // The creator holds the plan by reference and builds from it only when it is called, so
        // the plan must still be alive at createWorld() below.
        m_server.simulation().setWorldCreator(
            [&plan](Server::ServerData&, std::uint32_t, const Shared::NewGameSettings&) { return plan.build(); });
        m_server.simulation().createWorld(kNow, {});
        // Drops whatever the creation queued, so that the periodic steps happen only where a test
        // runs them itself and the counts of drawn numbers stay exact.
        m_server.eventQueue().clear();
        return world();
    }
    // Needs a started world: the pointer is dereferenced unchecked.
    Database::World& world() { return *m_server.simulation().world(); }
    Database::Town& town(std::size_t i) { return *world().towns().at(i); }
    Database::TradeContainer& market(std::size_t i) { return *town(i).market(); }

    // How many numbers the server drew since the copy was taken.
    std::size_t drawsSince(Core::MT19937 copy)
    {
        // Works on copies throughout, so counting the draws takes no number from the server's own
        // sequence.
        const Core::MT19937 now = m_server.random();
        for (std::size_t n = 0; n < 64; ++n) {
            // Moves the old copy forward one number at a time until it goes on exactly like the
            // server's generator. After two draws, for example, the copy yields its 1st to 4th
            // numbers at n = 0 and the server its 3rd to 6th; at n = 2 both yield the same ones
            // and 2 is returned.
            Core::MT19937 probe = copy;
            Core::MT19937 current = now;
            bool same = true;
            // Four equal numbers in a row count as the same position. A single equal number could
            // be chance, as a generator may repeat a value at different places.
            for (int i = 0; i < 4 && same; ++i) {
                same = probe.nextUInt32() == current.nextUInt32();
            }
            if (same) {
                return n;
            }
            copy.nextUInt32();
        }
        // No match at 0 to 63 draws. The result then means "64 or more", or a generator that was
        // seeded anew, and not an exact count.
        return 64;
    }

    TestSupport::FreshSingletons m_singletons;
};

// ---- The month's ship demand ----

// Three towns of 20 citizens, every stock between its first two thresholds; towns 0 and 2 have
// a shipyard whose building stands. Town 0's offices: merchant A, the town trader, merchant B;
// town 2's: merchant C.
class ShipDemandTest : public WorldEconomyTest {
protected:
    // Kept small so that the month's demand is a handy number: the three towns' 60 citizens give
    // the 32 units the cases below are built around.
    static constexpr std::uint32_t kCitizens = 20;

    // The extension is applied to the finished standard plan but before the world is built from
    // it, so it can add to or change what stands here.
    Database::World& startDemand(const std::function<void(TestSupport::TestWorld&)>& extend = {})
    {
        for (std::size_t t = 0; t < 3; ++t) {
            m_plan.town({.market = true});
            Database::TradeContainer& stocks = *m_plan.townAt(t).market();
            stocks.setCountValue(kCitizens);
            for (std::uint32_t good = 0; good < kGoods; ++good) {
                // Below the first threshold a stock is short, above the second it has a surplus. A
                // stock of 0 therefore lacks 100 units and one of 300 has 100 to spare.
                stocks.setStockThresholds(good, {100, 200, 300, 400});
                // Between the two thresholds, so until a test changes a stock no town wants or
                // offers anything.
                stocks.setGoods(good, 150, 10.0f);
            }
        }
        // The yard needs both parts: the ShipYard object on the town and a building of the yard's
        // type. Town 1 gets neither and so can appear in the trade but not win the ship.
        for (std::size_t t : {0u, 2u}) {
            Database::Town& yardTown = m_plan.townAt(t);
            yardTown.shipYard = Core::makeRef<Database::ShipYard>();
            yardTown.shipYard->initialize(&yardTown);
            m_plan.building({.town = t, .type = kShipyard});
        }
        // The tests rely on this order. The traders are numbered 0 to 3 as merchant A, the town
        // trader, merchant B and merchant C, and office(trader, town) appends to the town's list,
        // whose last matching office decides who buys.
        m_plan.trader({.kind = Database::Trader::kComputerMerchant, .home = 0})
            .trader({.kind = Database::Trader::kTownTrader, .home = 0})
            .trader({.kind = Database::Trader::kComputerMerchant, .home = 0})
            .trader({.kind = Database::Trader::kComputerMerchant, .home = 2})
            .office(0, 0)
            .office(1, 0)
            .office(2, 0)
            .office(3, 2);
        if (extend) {
            extend(m_plan);
        }
        return start(m_plan);
    }
    // Changes the running world's market and not the plan, so it is of use only after
    // startDemand().
    void stock(std::size_t t, std::uint32_t good, std::uint32_t amount) { market(t).setGoods(good, amount, 10.0f); }

    TestSupport::TestWorld m_plan;
};

// The world is started once and the demand asked for again in each case, so the cases differ in
// nothing but their stocks.
TEST_F(ShipDemandTest, TheYardTownWhoseStocksMostNeedTradeGetsTheShip)
{
    struct Stock {
        std::size_t town;
        std::uint32_t good;
        std::uint32_t amount;
    };
    // A good's trade is the smaller of the world's total shortage and total surplus. With 67 in
    // town 1 and 400 in town 0 the shortage is 100 - 67 = 33 and the surplus 400 - 200 = 200, so
    // 33 units are traded, one above the demand of 32; with 68 it is 32 and no ship is called for.
    struct Case {
        const char* name;
        std::vector<Stock> stocks;
        // The town expected to get the ship, by its share in the trade. With town 2 at 0 and towns
        // 0 and 1 at 300, 100 of the 200 surplus units are traded: town 2 counts its full 100,
        // town 0 only half of its own 100, so town 2 wins. With town 0 alone at 400, both count
        // 100 and the later town wins. No value means that no ship is called for.
        std::optional<std::size_t> winner;
    };
    // The month's demand: the rules' consumption of all goods together is 13645 a citizen, which
    // for the 60 citizens over barrels of 1000 and 25 days is 13645 x 60 / 25000 = 32 units.
    const Case cases[] = {
        {"stocks within their thresholds", {}, std::nullopt},
        {"a surplus without any shortage", {{0, 0, 400}, {2, 3, 390}}, std::nullopt},
        {"a shortage without any surplus", {{1, 0, 0}, {2, 3, 10}}, std::nullopt},
        {"a short stock within the margin", {{1, 0, 96}, {0, 0, 400}}, std::nullopt},
        {"32 units traded are the month's demand", {{1, 0, 68}, {0, 0, 400}}, std::nullopt},
        {"33 units exceed it", {{1, 0, 67}, {0, 0, 400}}, 0},
        {"the surplus town, where the trade uses all of it", {{1, 0, 0}, {2, 0, 60}, {0, 0, 300}}, 0},
        {"the short town, where the trade takes half the surplus", {{2, 0, 0}, {1, 0, 300}, {0, 0, 300}}, 2},
        {"equal scores: the later town of the list", {{2, 0, 0}, {0, 0, 400}}, 2},
        {"scores add over the goods", {{2, 0, 0}, {0, 0, 400}, {1, 5, 0}, {0, 5, 201}}, 0},
        {"a town without a yard scores nothing", {{1, 0, 0}, {1, 1, 400}, {0, 0, 300}}, 0},
    };
    startDemand();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Puts back the even stock everywhere, as the previous case's shortages and surpluses
        // would otherwise count in this one.
        for (std::size_t t = 0; t < 3; ++t) {
            for (std::uint32_t good = 0; good < kGoods; ++good) {
                stock(t, good, 150);
            }
        }
        for (const Stock& s : c.stocks) {
            stock(s.town, s.good, s.amount);
        }
        const Server::DbAccess::ShipDemand demand = Server::DbAccess::findShipDemand(m_server.context());
        if (c.winner) {
            EXPECT_EQ(demand.town, &town(*c.winner));
        } else {
            EXPECT_EQ(demand.town, nullptr);
        }
    }
}

// The flag set by setFlagF() chooses the month's kind of buyer: 0 for the merchants, 1 for the
// town trader. Each step below first makes sure which town wins and then looks at the buyer,
// because the buyer is searched for only among that town's offices.
TEST_F(ShipDemandTest, TheMonthsKindBuysFromItsLastOfficeInTheTown)
{
    startDemand();
    // Town 2 lacks 100 units of good 0 while towns 1 and 0 have 100 each to spare, so town 2 has
    // the highest score. Its only office is merchant C's, trader 3.
    stock(2, 0, 0);
    stock(1, 0, 300);
    stock(0, 0, 300);
    Database::Town& yardTown = town(2);
    ASSERT_EQ(Server::DbAccess::findShipDemand(m_server.context()).town, &yardTown);
    EXPECT_EQ(Server::DbAccess::findShipDemand(m_server.context()).buyer, world().traders().at(3).get())
        << "a merchant in the month of the merchants";

    // Town 0 wins instead: its merchant B, then its town trader in the other month.
    stock(2, 0, 150);
    // Now town 1 is the one in need, but it has no yard, so the ship goes to town 0, which
    // supplies the good. Merchants A and B both have an office there; the later one, B, is trader
    // 2.
    stock(1, 0, 0);
    world().setFlagF(0);
    ASSERT_EQ(Server::DbAccess::findShipDemand(m_server.context()).town, &town(0));
    EXPECT_EQ(Server::DbAccess::findShipDemand(m_server.context()).buyer, world().traders().at(2).get());
    world().setFlagF(1);
    EXPECT_EQ(Server::DbAccess::findShipDemand(m_server.context()).buyer, world().traders().at(1).get());

    // The other month in a town without a town trader's office buys nothing.
    stock(2, 0, 0);
    stock(1, 0, 300);
    // Town 0 has a town trader's office but did not win, and it is not turned to instead: the town
    // is still reported, with no buyer.
    const Server::DbAccess::ShipDemand none = Server::DbAccess::findShipDemand(m_server.context());
    EXPECT_EQ(none.town, &yardTown);
    EXPECT_EQ(none.buyer, nullptr);

    // The event runs the demand, keeps the next month and turns the month's kind.
    const std::uint32_t next = runLogicEvent<Database::World, Server::kWorldShipDemand>(m_server, world(), kNow);
    EXPECT_EQ(next, kNow + 7680);
    EXPECT_EQ(world().valueE(), next);
    EXPECT_EQ(world().flagF(), 0);
}

// Carries the same winning stocks through to the purchase, where the tests above only ask who
// would buy.
TEST_F(ShipDemandTest, TheMonthsBuyerPutsANewTradingConvoyIntoTheWinningTown)
{
    startDemand();
    stock(2, 0, 0);
    stock(1, 0, 300);
    stock(0, 0, 300);
    Database::Trader& buyer = *world().traders().at(3);
    ASSERT_EQ(Server::DbAccess::findShipDemand(m_server.context()).buyer, &buyer);
    // With no convoy beforehand, the one found afterwards has to be the month's new one.
    ASSERT_TRUE(buyer.convoys.empty());
    Server::DbAccess::monthlyShipDemand(m_server);
    flush();
    ASSERT_EQ(buyer.convoys.size(), 1u);
    const Database::Convoy& convoy = *buyer.convoys.front();
    EXPECT_EQ(convoy.getTown(), &town(2));
    EXPECT_EQ(convoy.state(), 1u) << "trading for the computer";
    EXPECT_NE(convoy.captain(), nullptr);
    ASSERT_EQ(convoy.ships().size(), 1u);
    EXPECT_EQ(convoy.ships().front()->owner(), &buyer);
}

// The town trader does have an office in town 0, but the ownerless one stands behind it in the
// list. It counts as the town trader's, is taken as the last of its kind, and has no trader to
// give as the buyer.
TEST_F(ShipDemandTest, AnOfficeWithoutOwnerIsTheTownTradersAndBuysNothing)
{
    startDemand([](TestSupport::TestWorld& plan) {
        // An office that lost its owner, last in town 0.
        auto office = Core::makeRef<Database::Office>();
        // The owner is left unset on purpose; only the town is filled in.
        office->town = &plan.townAt(0);
        plan.townAt(0).addOffice(office.get());
    });
    stock(1, 0, 0);
    stock(0, 0, 300);
    // The month of the town trader, as in the merchants' month the ownerless office would not be
    // the one that counts.
    world().setFlagF(1);
    const Server::DbAccess::ShipDemand demand = Server::DbAccess::findShipDemand(m_server.context());
    EXPECT_EQ(demand.town, &town(0));
    EXPECT_EQ(demand.buyer, nullptr);
    // Nothing is expected of this call but that it returns: the monthly step has to get through
    // with a winning town and no buyer.
    Server::DbAccess::monthlyShipDemand(m_server);
}

// The stocks are those with which town 2 wins when its yard stands. Here the yard is still a
// building site, so the ship falls to town 0, which has the second highest score through its
// surplus.
TEST_F(ShipDemandTest, AYardStillBeingBuiltTakesNoShip)
{
    startDemand([](TestSupport::TestWorld& plan) {
        // An attached construction with a counter above 0 makes the building unfinished.
        for (const auto& building : plan.townAt(2).buildings) {
            building->construction = Database::BuildingConstruction::create();
            building->construction->setCounter(2);
        }
    });
    stock(2, 0, 0);
    stock(1, 0, 300);
    stock(0, 0, 300);
    EXPECT_EQ(Server::DbAccess::findShipDemand(m_server.context()).town, &town(0)) << "the other yard town";
}

// ---- Business founding ----

// Town 0 (4000 citizens) is the home of the merchant, whose office there makes beer with 10 of
// its 10 places taken and keeps 250 grain; a player has an office there too. Town 1 (no
// citizens) has no office. Every stock is 1000 but beer's, which is gone: of all goods the world
// lacks beer alone. A lot waits in town 0.
class FoundingTest : public WorldEconomyTest {
protected:
    // Sets the need the cases are measured against: 4000 citizens use 84 units of beer a day, so a
    // stock for 25 days is 25 x 84 = 2100.
    static constexpr std::uint32_t kCitizens = 4000;

    // The defaults describe a world in which the beer business is founded. A case changes a single
    // condition, so a founding that fails to appear can only be due to that one.
    struct Options {
        std::uint32_t satisfaction = 4;
        bool businessBuilding = false;   // a business of the player in town 0 is under construction
        std::uint16_t playerPlaces = 0;  // free places of the player's office
        std::uint16_t merchantWorkers = 10;
        std::uint16_t merchantPlaces = 10;
        std::uint16_t beerWorkers = 10;  // the market's count of the producers' beer workers
        std::uint32_t grain = 250;
        bool lot = true;
        std::uint32_t beerStock = 0; // in town 0; town 1 has none
        std::uint32_t cheeseStock = 1000;
        std::uint32_t cheeseBusinesses = 0; // finished, in town 1
    };

    Database::World& startFounding(const Options& o)
    {
        // Made anew on each call, since one test starts many worlds and a plan is added to, not
        // reset.
        m_plan = std::make_unique<TestSupport::TestWorld>();
        TestSupport::TestWorld& plan = *m_plan;
        plan.town({.market = true}).town({.market = true});
        for (std::size_t t = 0; t < 2; ++t) {
            Database::TradeContainer& stocks = *plan.townAt(t).market();
            // Only town 0 has citizens, so the world's whole need comes from there, while town 1's
            // stocks still count towards what the world has.
            stocks.setCountValue(t == 0 ? kCitizens : 0);
            for (std::uint32_t good = 0; good < kGoods; ++good) {
                stocks.setGoods(good, 1000, 10.0f);
            }
            // Beer is the one good out of stock by default. A test that wants a second lacking
            // good empties the cheese stocks as well, in both towns.
            stocks.setGoods(kBeer, t == 0 ? o.beerStock : 0, 10.0f);
            stocks.setGoods(kCheese, o.cheeseStock, 10.0f);
        }
        Database::Town& home = plan.townAt(0);
        // The option's satisfaction level reaches the rule as the town's wealth value.
        home.setWealth(o.satisfaction);
        home.market()->setCountB(kBeer, o.beerWorkers);
        // Cheese has its producers' workers in the town as well, so it can be founded as soon as
        // its stock is gone.
        home.market()->setCountB(kCheese, 10);
        // The player is trader 1 but gets the first office. Hence officeAt(0) below is the
        // player's and officeAt(1) the merchant's, and the merchant's is also the second in the
        // town's own list.
        plan.trader({.kind = Database::Trader::kComputerMerchant, .home = 0})
            .trader({.home = 0, .player = true})
            .office(1, 0)
            .office(0, 0);
        Database::Office& merchant = plan.officeAt(1);
        merchant.storage = Core::makeRef<Database::LimitedContainer>();
        // Grain is what beer is made of. The merchant's own storage must hold enough for five days
        // of its beer slot: 18 units do for the 10 places, 17 do not.
        merchant.storage->setGoods(kGrain, o.grain, 10.0f);
        merchant.settings.slotGood[0] = kBeer;
        merchant.settings.worker[0] = o.merchantWorkers;
        merchant.settings.workerMax[0] = o.merchantPlaces;
        Database::Office& player = plan.officeAt(0);
        player.settings.slotGood[0] = kGrain;
        // No workers are set for this slot, so all of its places are free ones.
        player.settings.workerMax[0] = o.playerPlaces;
        if (o.businessBuilding) {
            // A grain business, not a brewery: a site of another type in the town is enough to
            // hold back the founding, and it does not disturb the count of beer buildings.
            plan.building({.town = 0, .office = 0, .type = kGrain});
            Database::Building& site = *home.buildings.back();
            site.construction = Database::BuildingConstruction::create();
            site.construction->setCounter(3);
        }
        // No construction is attached, so these stand and count as the world's finished cheese
        // businesses. In town 1 they cannot block town 0 as a building site would.
        for (std::uint32_t n = 0; n < o.cheeseBusinesses; ++n) {
            plan.building({.town = 1, .type = kCheese});
        }
        if (o.lot) {
            // The only place where a new business can go; without it the founding finds no site.
            home.map.addPredefinedPlot({500.0f, -500.0f, 0.0f}, false);
        }
        return start(plan);
    }
    // The businesses of the type in town 0.
    std::size_t businesses(std::uint8_t type)
    {
        std::size_t n = 0;
        for (const auto& building : town(0).buildings) {
            // The town's list may hold empty entries, so they are skipped here and in business()
            // below.
            n += building && building->type == type ? 1 : 0;
        }
        return n;
    }
    const Database::Building* business(std::uint8_t type)
    {
        for (const auto& building : town(0).buildings) {
            if (building && building->type == type) {
                return building.get();
            }
        }
        return nullptr;
    }

    std::unique_ptr<TestSupport::TestWorld> m_plan;
};

TEST_F(FoundingTest, TheMerchantFoundsTheLackingBusinessAsABuildingSite)
{
    startFounding({});
    // Taken right before the founding, as drawsSince() counts from this copy on.
    const Core::MT19937 before = m_server.random();
    const std::uint32_t period = Server::DbAccess::foundComputerBusiness(m_server);
    ASSERT_EQ(businesses(kBeer), 1u);
    const Database::Building& brewery = *business(kBeer);
    EXPECT_EQ(brewery.office.get(), town(0).offices.at(1).get()) << "the merchant's office";
    ASSERT_TRUE(brewery.construction) << "a computer's business starts as a building site";
    EXPECT_EQ(drawsSince(before), 1u) << "the home town is drawn at once";
    // The root of 4000 is about 63, and 4000 / 63 gives some 63 days. The period is held at 20
    // days, which is 20 x 256 = 5120 steps.
    EXPECT_EQ(period, 5120u) << "4000 / sqrt(4000) is above the 20 days";

    // The town now builds a business: no second one until it stands.
    Server::DbAccess::foundComputerBusiness(m_server);
    // The good is still lacking and the merchant still busy, so it is the first brewery's building
    // site that holds back the second.
    EXPECT_EQ(businesses(kBeer), 1u);
}

// Several cases come in pairs on either side of a limit, which shows whether the limit itself
// still counts: 30 free places already stop the founding, 85 per cent is not yet busy enough, and
// a stock of exactly 25 days is no lack.
TEST_F(FoundingTest, ATownTakesABusinessOnlyWhenItsProducersAreBusyAndTheWorldLacksTheGood)
{
    struct Case {
        const char* name;
        Options options;
        bool founded;
    };
    const Case cases[] = {
        {"satisfaction level 3", {.satisfaction = 3}, false},
        {"satisfaction level 4", {.satisfaction = 4}, true},
        {"a business under construction", {.businessBuilding = true}, false},
        {"29 free places in a player's office", {.playerPlaces = 29}, true},
        {"30 free places", {.playerPlaces = 30}, false},
        {"the producers' places 85 per cent taken", {.merchantWorkers = 85, .merchantPlaces = 100}, false},
        {"86 per cent", {.merchantWorkers = 86, .merchantPlaces = 100}, true},
        {"no producers' workers of the good in the town", {.beerWorkers = 0}, false},
        {"too little grain for five days of the slot", {.grain = 17}, false},
        {"just enough grain", {.grain = 18}, true},
        {"no site for the business", {.lot = false}, false},
        {"a stock of 25 days of need", {.beerStock = 2100}, false},
        {"a stock just below", {.beerStock = 2099}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        startFounding(c.options);
        // The count before is taken off, so that only what this one call founds is judged.
        const std::size_t before = businesses(kBeer);
        Server::DbAccess::foundComputerBusiness(m_server);
        EXPECT_EQ(businesses(kBeer) - before, c.founded ? 1u : 0u);
    }
}

// The goods are tried in the order of businesses per need. Beer with none comes before cheese with
// one, and a good that cannot be founded anywhere gives way to the next.
TEST_F(FoundingTest, TheGoodWithTheFewestBusinessesForItsNeedComesFirst)
{
    // Cheese lacks as well; beer (no business) scores below cheese (one business).
    startFounding({.cheeseStock = 0, .cheeseBusinesses = 1});
    Server::DbAccess::foundComputerBusiness(m_server);
    // One call founds at most one business, so cheese goes without although it lacks as well.
    EXPECT_EQ(businesses(kBeer), 1u);
    EXPECT_EQ(businesses(kCheese), 0u);

    // Beer can be founded nowhere: its towns are drawn out, then drawn again for cheese.
    startFounding({.beerWorkers = 0, .cheeseStock = 0, .cheeseBusinesses = 1});
    // Copied after the start, so the four draws counted below are the founding's alone.
    const Core::MT19937 before = m_server.random();
    Server::DbAccess::foundComputerBusiness(m_server);
    EXPECT_EQ(businesses(kBeer), 0u);
    EXPECT_EQ(businesses(kCheese), 1u);
    EXPECT_EQ(drawsSince(before), 4u) << "the home town's three entries for beer, one for cheese";

    // A threshold above the good's need per business leaves it out.
    m_rules->tradeSystem.buildQuotientMod[kBeer] = 85.0f;
    // The same defaults founded a brewery before; the raised threshold is the only difference.
    startFounding({});
    Server::DbAccess::foundComputerBusiness(m_server);
    EXPECT_EQ(businesses(kBeer), 0u) << "84 units a day are below 85";
}

// The period in days is a base divided by the root of all citizens, held between 1 and 20 days and
// then multiplied by 256. For 160000 citizens at difficulty 0 that is 4000 / 400 = 10 days, or
// 2560 steps; at difficulty 2 the base is 3000, so 90000 citizens reach the same 10 days.
TEST_F(WorldEconomyTest, TheFoundingPeriodShrinksWithTheSquareRootOfTheCitizens)
{
    struct Case {
        std::uint32_t difficulty;
        std::vector<std::uint32_t> citizens;
        std::uint32_t period;
    };
    const Case cases[] = {
        {0, {40000}, 5120},                 // 4000 / 200 = 20 days
        {0, {10000, 30000}, 5120},          // over all towns
        {0, {160000}, 2560},                // 10 days
        {0, {8000000, 8000000}, 256},       // 1 day from 16 million on
        {0, {100000000}, 256},              // never less than a day
        {0, {1}, 5120},                     // never more than 20 days
        {2, {90000}, 2560},                 // 3000 / 300
        {1, {}, 5120},                      // no citizens: 20 days
        {1, {0, 0}, 5120},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.period);
        TestSupport::TestWorld plan;
        for (const std::uint32_t citizens : c.citizens) {
            plan.town({.market = true});
            // The town just added is the last in the plan's list. A case without citizens' numbers
            // adds none, so the rule also meets a world without towns.
            plan.townAt(plan.world().towns().size() - 1).market()->setCountValue(citizens);
        }
        start(plan, c.difficulty);
        // No office or shortage is planned in these worlds: the period is returned whether or not
        // a business could be founded.
        EXPECT_EQ(Server::DbAccess::foundComputerBusiness(m_server), c.period);
        // Earlier than the world's own time of 100000, so a next step reckoned from the world's
        // clock instead of the due time would show.
        const std::uint32_t due = 51200;
        // The extra parentheses keep the macro from splitting the call at the comma between the
        // template arguments.
        EXPECT_EQ((runLogicEvent<Database::World, Server::kWorldBusinessFounding>(m_server, world(), due)),
                  due + c.period);
        EXPECT_EQ(world().valueG(), due + c.period) << "the world keeps the next founding's step";
    }
}

// ---- The goods pool ----

TEST_F(WorldEconomyTest, ThePoolLosesAHundredthOfEachGoodAWeekAndCarriesTheFraction)
{
    // In the pool the price field holds the fraction of a unit, and both are decayed as one
    // number. 100 units and 0.5 make 100.5 x 0.99 = 99.495, stored as 99 and 0.495; a single unit
    // becomes 0 and 0.99, so small amounts fade out instead of staying for good.
    struct Case {
        std::uint32_t amount;
        float fraction;
        std::uint32_t after;
        float fractionAfter;
    };
    const Case cases[] = {
        {0, 0.0f, 0, 0.0f},
        {100, 0.0f, 99, 0.0f},
        {100, 0.5f, 99, 0.495f},
        {50, 0.0f, 49, 0.5f},
        {1, 0.0f, 0, 0.99f},
        {0, 0.99f, 0, 0.9801f},
        {0, -0.05f, 0, -0.0495f}, // a fraction below 0 makes no amount
    };
    TestSupport::TestWorld plan;
    start(plan);
    Database::GoodsContainer& pool = world().pirates().stock;
    // The index of the case serves as the number of the good, so a single run of the event covers
    // the whole table.
    for (std::uint32_t good = 0; good < std::size(cases); ++good) {
        pool.setGoods(good, cases[good].amount, cases[good].fraction);
    }
    // Above the signed 32-bit range, and multiplied by 99 it would no longer fit into 32 bits at
    // all, so the calculation has to be done in a wider type.
    pool.setGoods(19, 4000000000u, 0.0f);
    // Clears the marks that setGoods() may have left, so those read below come from the decay
    // alone.
    pool.clearChangeBits();
    const std::uint32_t due = 51200;
    // The next decay is due a week later: 7 x 256 = 1792 steps.
    EXPECT_EQ((runLogicEvent<Database::World, Server::kWorldGoodsDecay>(m_server, world(), due)), due + 1792);
    for (std::uint32_t good = 0; good < std::size(cases); ++good) {
        SCOPED_TRACE(good);
        EXPECT_EQ(pool.amount(good), cases[good].after);
        EXPECT_NEAR(pool.price(good), cases[good].fractionAfter, 1e-4f);
    }
    EXPECT_EQ(pool.amount(19), 3960000000u) << "a large amount shrinks alike";
    // One bit for each of the 20 goods, including those whose amount stayed 0.
    EXPECT_EQ(pool.changeBits() & 0xFFFFFu, 0xFFFFFu) << "every good is marked";
}

TEST(WorldEconomyWorldTest, APoolOfAThousandHolds990AfterAWeekAnd980AfterTwo)
{
    // No fraction at the start. The first week leaves 990.0, the second 990 x 0.99 = 980.1, of
    // which 980 show as the amount and the tenth is carried on.
    RuleWorld world([](TestSupport::TestWorld& plan) { plan.world().pirates().stock.setGoods(kGrain, 1000, 0.0f); },
                    RuleWorld::kNoRunAhead);
    for (const std::uint32_t expected : {990u, 980u}) {
        // The decay runs inside look(), where the server's world is at hand; its returned due time
        // is of no interest here.
        const std::uint32_t held = world.look([](Server::ServerData& server, Database::World& w) {
            runLogicEvent<Database::World, Server::kWorldGoodsDecay>(server, w, w.worldTime());
            return w.pirates().stock.amount(kGrain);
        });
        EXPECT_EQ(held, expected);
        // Asked after each week, so a difference is tied to the decay that caused it.
        EXPECT_TRUE(world.clientAgrees());
    }
}

// ---- Imports ----

// Four towns of 100000 citizens in region 0, towns 1 and 3 import towns; the world imports
// spices, of which 400000 citizens consume 500 units in 200 days.
class ImportTest : public WorldEconomyTest {
protected:
    // What one run adds to the balance: the use of 200 days by the world's 400000 citizens. The
    // limit for a delivery, 25 such additions, is therefore 12500.
    static constexpr std::int64_t kDailyAdd = 500;

    void startImports(const std::function<void(TestSupport::TestWorld&)>& extend = {})
    {
        for (std::size_t t = 0; t < 4; ++t) {
            m_plan.town({.market = true});
            m_plan.townAt(t).market()->setCountValue(100000);
            // Recognisable starting values: a market still at 7 got no delivery, and the price of
            // 33 lets the reset to 0 be seen.
            m_plan.townAt(t).market()->setGoods(kSpices, 7, 33.0f);
        }
        for (std::size_t t : {1u, 3u}) {
            m_plan.townAt(t).addFlags(Database::Town::kImportTown);
        }
        // The test keeps its own reference beside the world's list, so it can set the balance and
        // run the event directly.
        m_import = Core::makeRef<Database::EventWorldImport>();
        m_import->good = kSpices;
        m_import->setDueTime(kNow);
        m_plan.world().worldEvents().emplace_back(m_import.get());
        if (extend) {
            extend(m_plan);
        }
        start(m_plan);
    }
    // Goes straight to the import's rule without the event's scheduling, so a test can run many
    // days in a row without touching the due time.
    void run() { Server::DbAccess::runWorldImport(m_server.context(), world(), *m_import); }

    // Where the next delivery of the value goes and how much it is: the drawn import town
    // (counted from the end of the eligible ones) and value x (r mod 103 + 102) / 1024.
    struct Delivery {
        std::size_t town;
        std::int64_t amount;
    };
    // Has to be called before run(): it reads ahead on a copy of the generator, in the order in
    // which the rule draws, first the town and then the share. The value passed must already
    // include the day's addition.
    Delivery nextDelivery(std::int64_t value, const std::vector<std::size_t>& eligible)
    {
        Core::MT19937 copy = m_server.random();
        const std::uint32_t choice = copy.nextUInt32();
        const std::uint32_t share = copy.nextUInt32() % 103 + 102;
        // Counted from the end, an even first number takes town 3 of {1, 3} and an odd one town 1.
        // The share runs from 102 to 204 parts of 1024, so a value of 12501 with the smallest
        // share delivers 12501 x 102 / 1024 = 1245 units. The 64-bit product keeps the largest
        // balances from overflowing.
        return {eligible[eligible.size() - 1 - choice % eligible.size()], (value * share) >> 10};
    }

    TestSupport::TestWorld m_plan;
    Core::RefPtr<Database::EventWorldImport> m_import;
};

TEST_F(ImportTest, TheBalanceGrowsDailyAndADeliveryTakesATenthToAFifthOfIt)
{
    startImports();
    struct Case {
        std::int32_t balance;
        bool delivered;
    };
    // A delivery needs a value above 0 and above 25 days of additions.
    const Case cases[] = {{-900, false}, {-500, false}, {0, false}, {12000, false}, {12001, true}, {1000000, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.balance);
        m_import->balance = c.balance;
        // What the rule works with after the day's addition. A balance of 12000 gives 12500, which
        // is exactly 25 additions and not enough; 12001 gives 12501 and is delivered from.
        const std::int64_t value = c.balance + kDailyAdd;
        const Delivery delivery = nextDelivery(value, {1, 3});
        // Read afresh in each case, as the deliveries of earlier cases are still in this market.
        const std::uint32_t stock = market(delivery.town).amount(kSpices);
        const Core::MT19937 before = m_server.random();
        run();
        if (!c.delivered) {
            EXPECT_EQ(m_import->balance, value);
            // The limit is checked before anything is drawn, so a day without a delivery leaves
            // the random sequence as it was.
            EXPECT_EQ(drawsSince(before), 0u);
            continue;
        }
        EXPECT_EQ(drawsSince(before), 2u);
        EXPECT_EQ(m_import->balance, value - delivery.amount);
        EXPECT_GE(delivery.amount, value * 102 / 1024) << "about a tenth";
        EXPECT_LE(delivery.amount, value * 204 / 1024) << "about a fifth";
        EXPECT_EQ(market(delivery.town).amount(kSpices), stock + delivery.amount);
        EXPECT_EQ(market(delivery.town).price(kSpices), 0.0f) << "the average price starts again";
    }
    for (std::size_t t : {0u, 2u}) {
        EXPECT_EQ(market(t).amount(kSpices), 7u) << "not an import town";
    }

    // Day after day the value comes down to where it stays below 25 days of additions.
    m_import->balance = 1000000;
    // A delivery takes at least 102 / 1024 of the value, so 150 days are ample to bring a million
    // down. From then on the balance only climbs by 500 a day until it passes the limit and is cut
    // again.
    for (int day = 0; day < 150; ++day) {
        const std::int64_t value = m_import->balance + kDailyAdd;
        run();
        EXPECT_GE(m_import->balance, 0);
        EXPECT_LE(m_import->balance, value);
    }
    EXPECT_LE(m_import->balance, 25 * kDailyAdd + kDailyAdd);
}

TEST_F(ImportTest, BlockadedAndBesiegedTownsTakeNoImports)
{
    startImports();
    // The blockade is kept in the world's marker index under the town's own index, and the battle
    // below as a flag in the town's status. Either one takes a town out of the choice.
    world().markerIndex().setBit(town(1).index, Database::Town::kMarkerBlockade, true);
    m_import->balance = 100000;
    // With a single eligible town the first number cannot change the outcome, but it is drawn all
    // the same.
    const Delivery delivery = nextDelivery(100000 + kDailyAdd, {3});
    run();
    EXPECT_EQ(delivery.town, 3u);
    EXPECT_EQ(market(3).amount(kSpices), 7u + delivery.amount) << "the one town left takes it";

    town(3).status.flagWord |= Database::Town::kStatusBattle;
    const std::int32_t balance = m_import->balance;
    const Core::MT19937 before = m_server.random();
    run();
    // The value is above the limit this time, so it is the lack of a town that keeps it whole.
    EXPECT_EQ(m_import->balance, balance + kDailyAdd) << "no town takes imports: the value grows";
    EXPECT_EQ(drawsSince(before), 0u);
}

TEST_F(ImportTest, TheRegionOfTheElderHelpingItsSovereignGetsNoImports)
{
    startImports([](TestSupport::TestWorld& plan) {
        for (std::size_t t : {1u, 3u}) {
            // Both import towns move into the region named by the task's valueA, so every possible
            // choice is affected.
            plan.townAt(t).region = 4;
        }
        auto task = Core::makeRef<Database::EventWorldEldermanEvent>();
        task->taskKind = kSovereignHelp;
        task->stage = kTaskRunning;
        task->valueA = 4;
        task->setDueTime(kNow + 256);
        plan.world().worldEvents().emplace_back(task.get());
    });
    m_import->balance = 100000;
    // The two towns remain in the draw. The region is looked at only after town and amount are
    // settled, which is why the prediction still holds for the balance.
    const Delivery delivery = nextDelivery(100000 + kDailyAdd, {1, 3});
    run();
    EXPECT_EQ(m_import->balance, 100000 + kDailyAdd - delivery.amount) << "the delivery is drawn and lost";
    EXPECT_EQ(market(1).amount(kSpices), 7u);
    EXPECT_EQ(market(3).amount(kSpices), 7u);

    // A task that is not running blocks nothing.
    for (const auto& event : world().worldEvents()) {
        // The world's list also holds the import event, so the task is picked out by its type.
        if (auto* task = dynamic_cast<Database::EventWorldEldermanEvent*>(event.get())) {
            task->stage = 5;
        }
    }
    // Reckoned from the balance the lost delivery left behind.
    const Delivery next = nextDelivery(m_import->balance + kDailyAdd, {1, 3});
    run();
    EXPECT_EQ(market(next.town).amount(kSpices), 7u + next.amount);
}

TEST_F(ImportTest, AnEventOfNoGoodDrawsItsDeliveriesButDeliversNothing)
{
    startImports();
    // Beyond the 20 goods. The prediction below therefore leaves out the daily addition.
    m_import->good = 25;
    m_import->balance = 100000;
    const Delivery delivery = nextDelivery(100000, {1, 3});
    run();
    EXPECT_EQ(m_import->balance, 100000 - delivery.amount) << "nobody consumes it: nothing is added";
    for (std::size_t t = 0; t < 4; ++t) {
        EXPECT_EQ(market(t).amount(kSpices), 7u);
    }

    // A value at the largest balance stays there.
    m_import->good = kSpices;
    // Adding 500 would pass the 32-bit maximum of 2147483647, so the value must be capped before
    // it is stored; wrapped round, it would turn negative.
    m_import->balance = 2147483600;
    m_import->setDueTime(kNow);
    EXPECT_EQ((runStoredEvent<Database::World, Database::EventWorldImport>(m_server, world(), *m_import)),
              kNow + 256);
    // The largest share leaves 820 / 1024 of the capped value, about 1719 million, so the bound
    // holds for any number drawn.
    EXPECT_GT(m_import->balance, 1700000000);
}

TEST(WorldEconomyWorldTest, TheClientsSeeTheImportsDelivery)
{
    RuleWorld world(
        [](TestSupport::TestWorld& plan) {
            // With every town an import town the delivery is possible wherever the draw falls.
            for (std::size_t t = 0; t < RuleWorld::kTowns; ++t) {
                plan.townAt(t).addFlags(Database::Town::kImportTown);
            }
            auto import = Core::makeRef<Database::EventWorldImport>();
            import->good = kSpices;
            import->balance = 50000;
            import->setDueTime(plan.world().worldTime() + 256);
            // Due a day ahead, so the event is still in the list with its balance untouched when
            // the test runs it by hand.
            plan.world().worldEvents().emplace_back(import.get());
        },
        RuleWorld::kNoRunAhead);
    // Which town is drawn is left open, so the delivery is measured as the growth of all markets
    // together.
    const std::uint32_t delivered = world.look([](Server::ServerData& server, Database::World& w) {
        std::uint32_t before = 0;
        for (const auto& town : w.towns()) {
            before += town->market()->amount(kSpices);
        }
        for (const auto& event : w.worldEvents()) {
            if (auto* import = dynamic_cast<Database::EventWorldImport*>(event.get())) {
                Server::DbAccess::runWorldImport(server.context(), w, *import);
            }
        }
        std::uint32_t after = 0;
        for (const auto& town : w.towns()) {
            after += town->market()->amount(kSpices);
        }
        return after - before;
    });
    // The smallest share of 50000 is 4980 units, and the day's addition can only raise it.
    EXPECT_GE(delivered, 50000u * 102 / 1024);
    EXPECT_TRUE(world.clientAgrees());
}

// ---- Ship creation ----

// Town 0 has a shipyard whose building stands, town 1 none. Traders: the town trader (home 0),
// a merchant (home 0), a merchant at home in town 1, a player (home 0).
class ShipCreationTest : public WorldEconomyTest {
protected:
    void startCreation(const std::function<void(TestSupport::TestWorld&)>& extend = {})
    {
        m_plan.town({.market = true}).town({.market = true});
        Database::Town& yardTown = m_plan.townAt(0);
        yardTown.shipYard = Core::makeRef<Database::ShipYard>();
        yardTown.shipYard->initialize(&yardTown);
        m_plan.building({.town = 0, .type = kShipyard});
        // Numbered 0 to 3 in this order, which is both the tests' index and the order in which the
        // turn goes round.
        m_plan.trader({.kind = Database::Trader::kTownTrader, .home = 0})
            .trader({.kind = Database::Trader::kComputerMerchant, .home = 0})
            .trader({.kind = Database::Trader::kComputerMerchant, .home = 1})
            .trader({.home = 0, .player = true});
        if (extend) {
            extend(m_plan);
        }
        start(m_plan);
    }
    Database::Trader& trader(std::size_t i) { return *world().traders().at(i); }

    TestSupport::TestWorld m_plan;
};

TEST_F(ShipCreationTest, OnlyAComputerTraderWithAFreeHomeYardAndNoShipWaitingOrders)
{
    startCreation([](TestSupport::TestWorld& plan) {
        // The merchant's ship lies up at the yard; the town trader has placed an order of the
        // player's kind for nobody (another orderer).
        auto ship = Core::makeRef<Database::Ship>();
        ship->setOwner(&plan.traderAt(1));
        Shared::ShipPlaces::layUp(*ship, plan.townAt(0));
        // The order belongs to the player, trader 3, though it lies in the home yard of traders 0
        // and 1. It shows that the rule looks at who ordered and not at whether the yard has
        // orders.
        plan.townAt(0).shipYard->addOrder(&plan.traderAt(3), 0, 0, 10);
    });
    EXPECT_TRUE(Server::DbAccess::mayOrderComputerShip(trader(0))) << "another's order is no hindrance";
    EXPECT_FALSE(Server::DbAccess::mayOrderComputerShip(trader(1))) << "its ship waits at the yard";
    EXPECT_FALSE(Server::DbAccess::mayOrderComputerShip(trader(2))) << "no yard at home";
    EXPECT_FALSE(Server::DbAccess::mayOrderComputerShip(trader(3))) << "a player";

    // The same trader was allowed to order a moment ago, so its own order is the only thing that
    // has changed.
    town(0).shipYard->addOrder(&trader(0), 0, 0, 10);
    EXPECT_FALSE(Server::DbAccess::mayOrderComputerShip(trader(0))) << "its own order is under way";
}

TEST_F(ShipCreationTest, AYardBeingBuiltTakesNoOrder)
{
    startCreation([](TestSupport::TestWorld& plan) {
        // The yard's building is the last one planned, hence back(). An attached construction with
        // a counter above 0 makes it a building site again.
        Database::Building& yard = *plan.townAt(0).buildings.back();
        yard.construction = Database::BuildingConstruction::create();
        yard.construction->setCounter(4);
    });
    EXPECT_FALSE(Server::DbAccess::mayOrderComputerShip(trader(0)));
}

TEST_F(ShipCreationTest, AComputerTradersTurnOrdersAShipOfItsHomeYardsTypes)
{
    startCreation();
    Database::ShipYard& yard = *town(0).shipYard;
    yard.setShortA(0xFFFF);
    yard.setShortB(0xFFFF);
    auto event = Core::makeRef<Database::EventWorldShipCreation>();
    event->setDueTime(kNow);
    event->traderIndex = 0; // the merchant at home at the yard is next
    // The index moves on before the turn is taken: an event at 0 gives the turn to trader 1.
    Server::DbAccess::runShipCreation(m_server, world(), *event);
    flush();
    ASSERT_EQ(yard.orders().size(), 1u);
    EXPECT_EQ(yard.orders().front()->orderer.get(), &trader(1));
}

// Traders 2 and 3 may not order, yet they take their places in the round. Each run returns a due
// time half a day after the event's previous one, so five runs reach kNow + 640.
TEST_F(ShipCreationTest, TheTurnGoesRoundTheTradersEveryHalfDay)
{
    startCreation();
    auto event = Core::makeRef<Database::EventWorldShipCreation>();
    event->setDueTime(kNow);
    std::vector<std::uint32_t> turns;
    for (int run = 0; run < 5; ++run) {
        EXPECT_EQ((runStoredEvent<Database::World, Database::EventWorldShipCreation>(m_server, world(), *event)),
                  kNow + 128u * static_cast<std::uint32_t>(run + 1));
        turns.push_back(event->traderIndex);
    }
    EXPECT_EQ(turns, (std::vector<std::uint32_t>{1, 2, 3, 0, 1}));

    // A turn beyond the list starts it again.
    event->traderIndex = 200;
    Server::DbAccess::runShipCreation(m_server, world(), *event);
    // Anything past the last trader goes back to 0 rather than being taken modulo the list's
    // length.
    EXPECT_EQ(event->traderIndex, 0);
}

TEST_F(WorldEconomyTest, AWorldWithoutTradersEndsItsShipCreation)
{
    TestSupport::TestWorld plan;
    plan.town({.market = true});
    start(plan);
    auto event = Core::makeRef<Database::EventWorldShipCreation>();
    event->setDueTime(kNow);
    // A next due time of 0 means that the event is not to run again; there is no trader whose turn
    // it could be.
    EXPECT_EQ((runStoredEvent<Database::World, Database::EventWorldShipCreation>(m_server, world(), *event)), 0u);
}

// ---- Rules without a barrel size ----

TEST_F(ShipDemandTest, WithoutABarrelSizeNothingIsBoughtFoundedOrImportedAndTheRulesAreReported)
{
    // Changed before the world starts. The demand divides by the barrel size, so at 0 the steps
    // have to give up before that calculation.
    m_rules->tradeSystem.barrelSize = 0;
    startDemand();
    // With a barrel size these stocks would win town 0 the ship: 100 units short against a surplus
    // of 200.
    stock(1, 0, 0);
    stock(0, 0, 400);
    // Not put into the world's list: the rule is called with it directly.
    auto import = Core::makeRef<Database::EventWorldImport>();
    import->good = kSpices;
    import->balance = 100000;
    const TestSupport::RecordedReports reports;
    const Core::MT19937 before = m_server.random();

    EXPECT_EQ(Server::DbAccess::findShipDemand(m_server.context()).town, nullptr);
    EXPECT_TRUE(reported("no ship is bought"));
    // For the 60 citizens the root is under 8, so the period is at its limit of 20 days.
    EXPECT_EQ(Server::DbAccess::foundComputerBusiness(m_server), 5120u) << "the period still follows the citizens";
    EXPECT_TRUE(reported("the world needs no new business"));
    Server::DbAccess::runWorldImport(m_server.context(), world(), *import);
    EXPECT_TRUE(reported("nothing is imported"));
    // Even the day's addition is left out, as it is reckoned from the consumption.
    EXPECT_EQ(import->balance, 100000);
    // Counted over all three steps together: each one stops before it draws a number.
    EXPECT_EQ(drawsSince(before), 0u);
}

// ---- A founding the clients follow ----

TEST(WorldEconomyWorldTest, TheClientsSeeTheMerchantsNewBusiness)
{
    RuleWorld world(
        [](TestSupport::TestWorld& plan) {
            // The merchant's office in town 0 (office 2) brews with all its places taken; beer is
            // gone from every market; a lot waits in town 0.
            Database::Office& merchant = plan.officeAt(2);
            merchant.settings.slotGood[0] = kBeer;
            merchant.settings.worker[0] = 10;
            merchant.settings.workerMax[0] = 10;
            // The town's market keeps its own count of the good's workers. Without it the town
            // would not be considered, however busy the office is.
            plan.townAt(0).market()->setCountB(kBeer, 10);
            for (std::size_t t = 0; t < RuleWorld::kTowns; ++t) {
                plan.townAt(t).market()->setGoods(kBeer, 0, 0.0f);
            }
            plan.townAt(0).map.addPredefinedPlot({500.0f, -500.0f, 0.0f}, false);
        },
        RuleWorld::kNoRunAhead);
    // Run through the world's event, so the founding reaches the clients the way a scheduled one
    // does; the returned step is checked further down.
    const std::uint32_t next = world.look([](Server::ServerData& server, Database::World& w) {
        return runLogicEvent<Database::World, Server::kWorldBusinessFounding>(server, w, w.worldTime());
    });
    const bool founded = world.look([](Server::ServerData&, Database::World& w) {
        for (const auto& building : RuleWorld::town(w, 0).buildings) {
            if (building->type == kBeer) {
                // The business must be a building site and belong to the merchant, whose office is
                // the last in town 0.
                return building->construction && building->office.get() == RuleWorld::town(w, 0).offices.back().get();
            }
        }
        return false;
    });
    EXPECT_TRUE(founded);
    // The difference is the period alone as long as the world's time has not moved since the event
    // ran.
    EXPECT_EQ(next - world.look([](Server::ServerData&, Database::World& w) { return w.worldTime(); }), 5120u);
    EXPECT_TRUE(world.clientAgrees());
}

} // namespace
