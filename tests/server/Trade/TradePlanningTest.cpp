// The computer traders' planning in port: the towns a trading convoy or its land trek may make
// for, the market that pays best for the origin's surplus (what it lacks for the voyage, weighed by
// plague, a scenario's mark, distance and demand orders, with a small random part drawn in call
// order), the market with the largest surplus, the purchases for the destination (lots of at least
// the minimum, drawn at random while there is room), the re-targeting of a convoy turned away, and
// the end of a repair at the departure.
#include "core/MT19937.h"
#include "database/Fleet/Convoy.h"
#include "database/Fleet/Ship.h"
#include "database/SeaMap/HideoutData.h"
#include "database/SeaMap/Route.h"
#include "database/Towns/Town.h"
#include "database/Trade/GoodsContainer.h"
#include "database/Trade/TradeContainer.h"
#include "database/Traders/Trader.h"
#include "database/World/World.h"
#include "server/Engine/ServerData.h"
#include "server/Engine/Simulation.h"
#include "server/Fleet/ConvoyMovement.h"
#include "server/Fleet/TrekSendActions.h"
#include "server/Trade/TradePlanning.h"
#include "server/World/ServerSeaMap.h"
#include "shared/Data/Files/DataMgr.h"
#include "shared/DbAction/Convoy/ConvoyChanges.h"
#include "shared/DbAction/Sv2ClActionType.h"
#include "shared/DbAction/Town/DbActionTownCreateTown.h"
#include "shared/Map/LandRouteGraph.h"
#include "shared/Map/RouteMgr.h"
#include "shared/Map/SeaMapIndex.h"
#include "support/RuleWorld.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

namespace {

using Database::Convoy;
using Database::Town;
using Database::TradeContainer;
using TestSupport::RuleWorld;
using Role = RuleWorld::Role;
using Type = Shared::Sv2ClActionType;

// The first three bits belong to the town's status word and go through setStatus; the three after
// them belong to its sticky flags and go through setStickyFlags. The two words are separate, so a
// bit from one set must not be written to the other.
constexpr std::uint32_t kPlague = 0x2;
constexpr std::uint32_t kFrozen = Town::kStatusKind2;
constexpr std::uint32_t kSiege = Town::kStatusBattle;
constexpr std::uint32_t kRiverTown = Database::Town::kRiverTown;
constexpr std::uint32_t kNoHarbour = Database::Town::kNoHarbour;
constexpr std::uint32_t kLessVisited = 0x100;
// The good the tests trade in.
constexpr std::uint32_t kGood = 5;
// A town without a market, added to the rule world.
constexpr std::size_t kMarketless = 3;

// Handed to the fixture's RuleWorld, so each test starts with towns 0 to 2 and this town at index
// 3. Tests put it in candidate lists to show that a missing market is passed over and not
// dereferenced.
void planningWorld(TestSupport::TestWorld& plan)
{
    plan.town({.index = kMarketless, .market = false, .cell = Database::SeaMapCell{10, 10}});
}

void setStatus(Town& town, std::uint32_t bits, bool on)
{
    // The flag word is assigned directly, so the two change marks below have to be set by hand.
    // Passing no bits leaves the flags as they were but still marks the status as changed, which
    // the case tables rely on when a row has no status.
    town.status.flagWord = on ? town.status.flagWord | bits : town.status.flagWord & ~bits;
    town.status.changeWord |= Database::TownStatus::kFlagsChanged;
    town.markChanged(Town::kStatusChanged);
}

// Every good of the market gone, wanted by nobody and consumed by nobody; no demand orders.
void emptyMarket(TradeContainer& market)
{
    // Stock and all four thresholds at 0 leave a good with neither surplus nor want, so a test
    // sees only what it adds afterwards with offer and want.
    for (std::uint32_t good = 0; good < Database::kGoodCount; ++good) {
        market.setGoods(good, 0, -1.0f);
        market.setStockThresholds(good, {0, 0, 0, 0});
        market.setValueC(good, 0);
    }
    for (std::size_t i = 0; i < TradeContainer::kProductionCount; ++i) {
        // A default entry overwrites whatever order the slot held, so an order placed by one case
        // cannot raise the score of the next. The change flag is set by hand because the entry is
        // replaced as a whole.
        Database::ProductionEntry none;
        none.valuesChanged = 1;
        market.setProductionEntry(i, none);
    }
}

// The origin holds the good above its surplus threshold by the amount.
void offer(TradeContainer& market, std::uint32_t good, std::uint32_t surplus, std::uint32_t threshold = 100)
{
    // With the default threshold, a surplus of 900 gives thresholds 50, 100, 100, 100 and a stock
    // of 1000. Consumption is not touched, so call emptyMarket first if an earlier value could
    // matter.
    market.setStockThresholds(good, {threshold / 2, threshold, threshold, threshold});
    market.setGoods(good, threshold + surplus, -1.0f);
}

// The candidate wants the good up to the lower threshold, holding the stock, consuming per day.
void want(TradeContainer& market, std::uint32_t good, std::uint32_t wanted, std::uint32_t stock = 0,
          std::uint16_t daily = 0)
{
    // All four thresholds are equal, so the market turns from wanting to holding a surplus at one
    // number. The need is the threshold less the stock, plus the daily consumption over the
    // voyage: wanted 40, stock 0 and 20 a day over 8 days make 200.
    market.setStockThresholds(good, {wanted, wanted, wanted, wanted});
    market.setGoods(good, stock, -1.0f);
    market.setValueC(good, daily);
}

// The sea route between the towns is cached as a straight line that takes the days.
void setVoyage(Server::ServerData& server, const Town& from, const Town& to, std::int32_t days)
{
    const Shared::DataMgr& rules = server.rules();
    const float perDay = rules.seaMapMovement.speedFactor * static_cast<float>(rules.shipType(0)->speedMax) * 256.0f;
    // The line is one day's sailing shorter than the days asked for, since travelDays counts one
    // more than the distance takes: 3 days need a line of 2 x perDay. The days must be at least 1,
    // and the length must fit 16 bits or it would wrap.
    const auto length = static_cast<std::uint16_t>(std::lround(static_cast<float>(days - 1) * perDay));
    auto route = Core::makeRef<Database::Route>();
    route->points() = {Database::SeaMapCell{0, 0}, Database::SeaMapCell{length, 0}};
    // Only the direction from the first town to the second is cached; the way back keeps whatever
    // route it had.
    server.seaMap().index()->routeCache().setRoute(Shared::RouteMgr::slotOf(from), Shared::RouteMgr::slotOf(to),
                                                  route.get());
    // Guards the length computed above against a change in the rules' speeds. A failed ASSERT
    // returns from this helper only, so the calling test goes on with the wrong voyage and may
    // report further failures.
    ASSERT_EQ(Shared::RouteMgr::travelDays(&from, &to, server.seaMap()), days);
}

// The generator's next draws, leaving it as it was.
std::vector<std::uint32_t> nextDraws(Server::ServerData& server, std::size_t n)
{
    // Drawing from a copy leaves the server's generator in place. The result holds only until the
    // server draws again, so call this directly before the function under test. Asking for one
    // draw more than expected lets a test check afterwards how many were taken.
    Core::MT19937 copy = server.random();
    std::vector<std::uint32_t> draws;
    for (std::size_t i = 0; i < n; ++i) {
        draws.push_back(copy.nextUInt32());
    }
    return draws;
}

class TradePlanningTest : public ::testing::Test {
protected:
    TradePlanningTest() : m_world(planningWorld) {}

    // Returns the types of the actions the client has read since the previous call, so a test that
    // loops over cases can count the actions of one case alone. It relies on the client's list
    // only growing, as m_seen is an index into it.
    std::vector<std::uint8_t> actionsRead()
    {
        std::vector<std::uint8_t> types;
        const auto& read = m_world.harness().client().actionsRead();
        for (std::size_t i = m_seen; i < read.size(); ++i) {
            types.push_back(read[i].type);
        }
        m_seen = read.size();
        return types;
    }

    RuleWorld m_world;
    std::size_t m_seen = 0;
};

// Reduces the towns to their indices, which keeps the order in the comparison and makes a failure
// readable.
std::vector<std::size_t> indices(const std::vector<Town*>& towns)
{
    std::vector<std::size_t> out;
    for (const Town* town : towns) {
        out.push_back(town->index);
    }
    return out;
}

// ---- Where a convoy may sail ----

TEST_F(TradePlanningTest, DestinationsAreRankedMarketsWithAnOpenHarbourOtherThanTheConvoysTown)
{
    m_world.run([&](Server::ServerData& server, Database::World& w) {
        for (std::size_t t = 0; t <= kMarketless; ++t) {
            // The town without a market gets a rank too, so its absence from the lists can only
            // come from the missing market.
            RuleWorld::town(w, t).setRankValue(1);
        }
        Convoy& convoy = *RuleWorld::trader(w, Role::Merchant).convoys.at(0);
        // The convoy lies in town 1, which is why 1 appears in none of the expected lists.
        ASSERT_EQ(convoy.getTown(), &RuleWorld::town(w, 1));
        // The convoy's own flag is remembered so that the river cases can put it back.
        const bool barred = (convoy.flagWord() & Convoy::kShipLacksFlagBit) != 0;
        Town& other = RuleWorld::town(w, 2);
        struct Case {
            const char* what;
            std::function<void(bool on)> change;
            std::vector<std::size_t> listed;
        };
        // Builds the change for a river town together with the convoy's flag. The parameter is
        // captured by value because the returned closure is called after this call has ended; the
        // rest is captured by reference and lives as long as the test body.
        const auto river = [&](bool barredConvoy) {
            return [&, barredConvoy](bool on) {
                other.setStickyFlags(on ? kRiverTown : 0);
                convoy.setFlags(Convoy::kShipLacksFlagBit, on ? barredConvoy : barred);
            };
        };
        // Each row alters town 2 or the convoy and leaves town 0 open, so 0 stays listed
        // throughout. A siege does not close a town that has its own harbour, while ice and a
        // blockade do. The rank 0xFFFFFFFF stands for a negative number and must not pass as a
        // very high one.
        const Case cases[] = {
            {"open", [](bool) {}, {0, 2}},
            {"rank 0", [&](bool on) { other.setRankValue(on ? 0 : 1); }, {0}},
            {"a negative rank", [&](bool on) { other.setRankValue(on ? 0xFFFFFFFF : 1); }, {0}},
            {"frozen", [&](bool on) { setStatus(other, kFrozen, on); }, {0}},
            {"blocked", [&](bool on) { other.status.blockadeValue = on ? 1 : 0; }, {0}},
            {"besieged, with a harbour of its own", [&](bool on) { setStatus(other, kSiege, on); }, {0, 2}},
            {"a river town for a convoy that may sail rivers", river(false), {0, 2}},
            {"a river town for a convoy barred from rivers", river(true), {0}},
        };
        std::vector<Town*> list;
        for (const Case& c : cases) {
            SCOPED_TRACE(c.what);
            // The change is applied, measured and undone within the pass, so each row starts from
            // the open state of the first.
            c.change(true);
            // The same vector is used for every case, so the exact comparison below also demands
            // that the call replaces the old contents and does not append to them.
            Server::DbAccess::listComputerDestinations(list, server, convoy);
            EXPECT_EQ(indices(list), c.listed);
            c.change(false);
        }
        EXPECT_EQ(RuleWorld::town(w, kMarketless).market(), nullptr) << "never listed without a market";
    });
    EXPECT_TRUE(m_world.clientAgrees());
}

TEST_F(TradePlanningTest, ATownWithoutAHarbourIsReachedThroughTheOpenHarbourServingIt)
{
    m_world.run([&](Server::ServerData& server, Database::World& w) {
        for (std::size_t t = 0; t < 3; ++t) {
            RuleWorld::town(w, t).setRankValue(1);
        }
        Database::TownSiteSet ways;
        // Every countryway in the rules is marked as present, so the search below sees the full
        // land network and does not depend on which roads the world has built.
        for (std::size_t k = 0; k < server.rules().landRoutes.countryways.size(); ++k) {
            ways.set(static_cast<std::uint32_t>(k));
        }
        Shared::LandRouteGraph& land = server.seaMap().landRoutes();
        // The graph is attached to this world before the first rebuild, which needs the towns and
        // their harbour flags.
        land.attach(&w);
        // The inland town is one that another of the three serves by land.
        Town* inland = nullptr;
        Town* harbour = nullptr;
        for (std::size_t t = 0; t < 3 && inland == nullptr; ++t) {
            Town& town = RuleWorld::town(w, t);
            const std::uint32_t flags = town.stickyFlags();
            // Each of the three towns is tried as the inland one by taking its harbour away. The
            // graph is rebuilt after the flag changes, as nearestTown answers from the graph. The
            // flag stays on the town that fits and is taken back from the others.
            town.setStickyFlags(flags | kNoHarbour);
            land.rebuild(ways);
            Town* serving = land.nearestTown(town.index, false);
            // The serving town must be another of the first three: those have a market and were
            // given a rank, so the cases below can open and close it in a known way.
            if (serving != nullptr && serving != &town && serving->index < 3) {
                inland = &town;
                harbour = serving;
            } else {
                town.setStickyFlags(flags);
            }
        }
        // A failed last try restores the flags after its rebuild, so the graph is built once more
        // to match the towns as they now stand.
        land.rebuild(ways);
        ASSERT_NE(inland, nullptr) << "the land routes serve one of the towns by another";
        // A convoy lying elsewhere: the merchant's in town 1, or the player's in town 0.
        Convoy* convoy = RuleWorld::trader(w, Role::Merchant).convoys.at(0).get();
        // A convoy's own town is never a destination, so a convoy lying in the inland town would
        // make every case come out as not listed. The player's convoy steps in when the merchant's
        // lies there.
        if (convoy->getTown() == inland) {
            convoy = RuleWorld::trader(w, Role::Player).convoys.at(0).get();
        }
        ASSERT_NE(convoy->getTown(), nullptr);
        ASSERT_NE(convoy->getTown(), inland);
        struct Case {
            const char* what;
            Town* town;
            std::uint32_t status;
            std::uint16_t blocking;
            bool listed;
        };
        // A siege counts at both places, since goods must get into the town as well as through the
        // harbour. Ice and a blockade concern the water, so they count at the serving harbour and
        // are ignored at the inland town.
        const Case cases[] = {
            {"its serving harbour open", nullptr, 0, 0, true},
            {"itself besieged", inland, kSiege, 0, false},
            {"itself frozen, with no harbour to freeze", inland, kFrozen, 0, true},
            {"itself blocked, with no harbour to block", inland, 0, 4, true},
            {"its serving harbour frozen", harbour, kFrozen, 0, false},
            {"its serving harbour blocked", harbour, 0, 5, false},
            {"its serving harbour besieged", harbour, kSiege, 0, false},
        };
        std::vector<Town*> list;
        for (const Case& c : cases) {
            SCOPED_TRACE(c.what);
            if (c.town != nullptr) {
                setStatus(*c.town, c.status, true);
                c.town->status.blockadeValue = c.blocking;
            }
            Server::DbAccess::listComputerDestinations(list, server, *convoy);
            // Only the inland town's presence is checked, because closing the harbour can also
            // change which other towns are listed.
            EXPECT_EQ(std::find(list.begin(), list.end(), inland) != list.end(), c.listed);
            if (c.town != nullptr) {
                // Both the flag and the blockade are taken back whichever of them the case used,
                // so the next row starts with everything open.
                setStatus(*c.town, c.status, false);
                c.town->status.blockadeValue = 0;
            }
        }
    });
    EXPECT_TRUE(m_world.clientAgrees());
}

TEST_F(TradePlanningTest, ATreksConvoyMaySailForOpenHarboursWithAMarket)
{
    m_world.run([&](Server::ServerData&, Database::World& w) {
        Convoy& convoy = *RuleWorld::trader(w, Role::Merchant).convoys.at(0);
        ASSERT_EQ(convoy.getTown(), &RuleWorld::town(w, 1));
        const bool barred = (convoy.flagWord() & Convoy::kShipLacksFlagBit) != 0;
        Town& other = RuleWorld::town(w, 2);
        std::vector<Town*> list;
        Server::DbAccess::listTrekDestinations(convoy, list);
        EXPECT_EQ(indices(list), (std::vector<std::size_t>{0, 2})) << "rank plays no part";
        // Without a harbour the town drops out altogether. listComputerDestinations differs here,
        // as it reaches such a town through the harbour that serves it.
        other.setStickyFlags(kNoHarbour);
        Server::DbAccess::listTrekDestinations(convoy, list);
        EXPECT_EQ(indices(list), (std::vector<std::size_t>{0}));
        // setStickyFlags replaces the whole word, so this also gives the town its harbour back.
        other.setStickyFlags(kRiverTown);
        convoy.setFlags(Convoy::kShipLacksFlagBit, false);
        Server::DbAccess::listTrekDestinations(convoy, list);
        EXPECT_EQ(indices(list), (std::vector<std::size_t>{0, 2}));
        convoy.setFlags(Convoy::kShipLacksFlagBit, true);
        Server::DbAccess::listTrekDestinations(convoy, list);
        EXPECT_EQ(indices(list), (std::vector<std::size_t>{0}));
        // The convoy's flag and the town's sticky flags are restored first, so that the blockade
        // and then the ice are each the only reason for town 2 to be missing.
        convoy.setFlags(Convoy::kShipLacksFlagBit, barred);
        other.setStickyFlags(0);
        other.status.blockadeValue = 2;
        Server::DbAccess::listTrekDestinations(convoy, list);
        EXPECT_EQ(indices(list), (std::vector<std::size_t>{0}));
        other.status.blockadeValue = 0;
        setStatus(other, kFrozen, true);
        Server::DbAccess::listTrekDestinations(convoy, list);
        EXPECT_EQ(indices(list), (std::vector<std::size_t>{0}));
        setStatus(other, kFrozen, false);
    });
    EXPECT_TRUE(m_world.clientAgrees());
}

// ---- Which market pays best ----

// Town 0 offers the good; towns 1 and 2 are the candidates. With no consumption and the stock at
// 0 a candidate's score is about half its lower threshold times its weight.
struct CandidatePlan {
    // The defaults describe a market that wants nothing and holds nothing, so a plan left empty
    // can never be the best one.
    std::uint32_t wanted = 0;
    std::uint32_t stock = 0;
    std::uint32_t status = 0;
    std::uint32_t flags = 0;
    std::optional<float> order{}; // a demand order for the good, its first price factor this far above the world's
};

TEST_F(TradePlanningTest, TheBestMarketIsTheOneThatLacksMostByItsWeight)
{
    struct Case {
        const char* what;
        CandidatePlan first;
        CandidatePlan second;
        std::optional<std::size_t> best;
    };
    // Taking half the threshold times the weight, plague gives 180 x 0.5 / 2 = 45 against 50 and
    // loses, while 220 gives 55 and wins. Plague with the mark would give 400 x 0.25 / 2 = 50 and
    // lose to 55, but the floor of 0.3 makes it 60. A premium of 0.4 adds 0.2 to the weight, so
    // 100 x 1.2 / 2 = 60 beats 55. The gaps leave space for the small random part.
    const Case cases[] = {
        {"the one that lacks more", {.wanted = 100}, {.wanted = 120}, 2},
        {"one that holds what it wants lacks nothing", {.wanted = 100}, {.wanted = 300, .stock = 300}, 1},
        {"none lacks anything", {.wanted = 100, .stock = 100}, {}, std::nullopt},
        {"plague halves", {.wanted = 100}, {.wanted = 180, .status = kPlague}, 1},
        {"plague halves, no more", {.wanted = 100}, {.wanted = 220, .status = kPlague}, 2},
        {"the scenario's mark halves", {.wanted = 100}, {.wanted = 180, .flags = kLessVisited}, 1},
        {"both at once fall to the floor of 0.3", {.wanted = 110}, {.wanted = 400, .status = kPlague,
                                                                    .flags = kLessVisited}, 2},
        {"a demand order adds half its premium", {.wanted = 110}, {.wanted = 100, .order = 0.4f}, 2},
        {"a demand order without a premium adds nothing", {.wanted = 110}, {.wanted = 100, .order = 0.0f}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        m_world.run([&](Server::ServerData& server, Database::World& w) {
            // The world is kept between cases, so stocks, orders, plague and sticky flags are
            // reset first. Plague is the only status bit the plans use, hence the only one
            // cleared.
            for (std::size_t t = 0; t < 3; ++t) {
                emptyMarket(*RuleWorld::town(w, t).market());
                setStatus(RuleWorld::town(w, t), kPlague, false);
                RuleWorld::town(w, t).setStickyFlags(0);
            }
            // A surplus of 900 and a hold of 500 both exceed the largest want of 400, so neither
            // limits a score and the wants and weights alone decide.
            offer(*RuleWorld::town(w, 0).market(), kGood, 900);
            const CandidatePlan* plans[] = {&c.first, &c.second};
            for (std::size_t k = 0; k < 2; ++k) {
                Town& town = RuleWorld::town(w, k + 1);
                want(*town.market(), kGood, plans[k]->wanted, plans[k]->stock);
                setStatus(town, plans[k]->status, true);
                town.setStickyFlags(plans[k]->flags);
                if (plans[k]->order) {
                    Database::ProductionEntry order;
                    order.good = kGood;
                    order.value = 50;
                    // The order's factors are set relative to the world's own price curve, so the
                    // premium is exactly the plan's number whatever the curve holds. All factors
                    // get the same value.
                    order.values.fill(w.defaultPriceCurve()[0] + *plans[k]->order);
                    order.valuesChanged = 1;
                    // Slot 0 is among those emptyMarket overwrites, so the order is gone before
                    // the next case.
                    town.market()->setProductionEntry(0, order);
                }
            }
            Database::GoodsContainer cargo;
            cargo.setCapacity(500);
            const std::vector<Town*> candidates = {&RuleWorld::town(w, 1), &RuleWorld::town(w, 2)};
            Town* best = Server::DbAccess::pickBestDestination(cargo, server, RuleWorld::town(w, 0), candidates);
            EXPECT_EQ(best, c.best ? &RuleWorld::town(w, *c.best) : nullptr);
        });
    }
    EXPECT_TRUE(m_world.clientAgrees());
}

TEST_F(TradePlanningTest, TheBestMarketCountsTheVoyageTheGoodsOnTheirWayAndTheOriginsSurplus)
{
    m_world.run([&](Server::ServerData& server, Database::World& w) {
        Town& origin = RuleWorld::town(w, 0);
        Town& near = RuleWorld::town(w, 1);
        Town& far = RuleWorld::town(w, 2);
        // The near town lies within the span that costs no weight and the far one well beyond it,
        // so every comparison below sets a full weight against a reduced one.
        setVoyage(server, origin, near, 3);
        setVoyage(server, origin, far, 8);
        const std::vector<Town*> candidates = {&near, &far};
        Database::GoodsContainer cargo;
        cargo.setCapacity(500);
        // Each call draws new random parts, so the wants are chosen with margins wide enough for
        // the result not to depend on them.
        const auto best = [&] { return Server::DbAccess::pickBestDestination(cargo, server, origin, candidates); };
        for (std::size_t t = 0; t < 3; ++t) {
            emptyMarket(*RuleWorld::town(w, t).market());
        }
        offer(*origin.market(), kGood, 900);

        // Three days cost nothing; eight days take half the weight: 100 x 0.5 lies below 60.
        want(*near.market(), kGood, 120);
        want(*far.market(), kGood, 200);
        EXPECT_EQ(best(), &near);
        // Now 140 x 0.5 = 70 beats the near town's 60.
        want(*far.market(), kGood, 280);
        EXPECT_EQ(best(), &far);

        // A far plague town short of the good still weighs 0.3: 0.3 x 200 against 55.
        setStatus(far, kPlague, true);
        want(*near.market(), kGood, 110);
        // Distance and plague multiplied would give 0.25 and a score of 50, below the near town's
        // 55. Only the floor lifts the far town to 60, so this pair of numbers tells the two
        // apart.
        want(*far.market(), kGood, 400);
        EXPECT_EQ(best(), &far);
        setStatus(far, kPlague, false);

        // The need grows with the days of consumption: 8 x 20 + 40 against 180.
        want(*near.market(), kGood, 180);
        // The need is 200, but the distance halves its weight to the worth of 100, so the near
        // town's 180 still wins.
        want(*far.market(), kGood, 40, 0, 20);
        EXPECT_EQ(best(), &near);
        // The need rises to 8 x 60 + 40 = 520, which outweighs 180 even at half weight.
        want(*far.market(), kGood, 40, 0, 60);
        EXPECT_EQ(best(), &far);

        // What is on its way counts as held: 100 of the far town's 280 are aboard a convoy.
        want(*near.market(), kGood, 120);
        want(*far.market(), kGood, 280);
        Convoy& carrier = *RuleWorld::trader(w, Role::Player).convoys.at(0);
        ASSERT_NE(carrier.getTown(), nullptr) << "its target is its own business until it sails";
        carrier.cargo()->setGoods(kGood, 100, 10.0f);
        // Target and cargo are in place before the convoy is registered as incoming. The far need
        // then falls from 280 to 180, worth 90 at half weight against the near town's 120.
        carrier.setTargetTown(&far);
        server.seaMap().registerIncoming(carrier);
        EXPECT_EQ(best(), &near);
        // Once the convoy is no longer registered the far town must win again, which shows that
        // nothing of its cargo stays counted.
        server.seaMap().unregisterIncoming(carrier);
        carrier.cargo()->setGoods(kGood, 0, -1.0f);
        EXPECT_EQ(best(), &far);

        // The origin must hold more than five above its surplus threshold, and the cargo room.
        offer(*origin.market(), kGood, 5);
        EXPECT_EQ(best(), nullptr);
        // One unit past the limit is enough. Which market wins is left open, since with so little
        // to sell the scores lie close together.
        offer(*origin.market(), kGood, 6);
        EXPECT_NE(best(), nullptr);
        cargo.setCapacity(0);
        EXPECT_EQ(best(), nullptr);
    });
    EXPECT_TRUE(m_world.clientAgrees());
}

TEST_F(TradePlanningTest, EqualMarketsAreSplitByTheRandomPartDrawnForEachScoreInCallOrder)
{
    m_world.run([&](Server::ServerData& server, Database::World& w) {
        for (std::size_t t = 0; t < 4 && t < w.towns().size(); ++t) {
            // The town at index 3 has no market, so the pointer is tested before it is emptied.
            if (TradeContainer* market = RuleWorld::town(w, t).market()) {
                emptyMarket(*market);
            }
        }
        Town& origin = RuleWorld::town(w, 0);
        offer(*origin.market(), kGood, 900);
        offer(*origin.market(), kGood + 1, 900);
        // Both goods are scored at both towns, alike: four draws, good by good, town by town; a
        // town without a market is passed over without a draw.
        for (std::size_t t = 1; t < 3; ++t) {
            want(*RuleWorld::town(w, t).market(), kGood, 100);
            want(*RuleWorld::town(w, t).market(), kGood + 1, 100);
        }
        const std::vector<Town*> candidates = {&RuleWorld::town(w, 1), &RuleWorld::town(w, kMarketless),
                                               &RuleWorld::town(w, 2)};
        Database::GoodsContainer cargo;
        cargo.setCapacity(500);
        for (int round = 0; round < 8; ++round) {
            // Four draws decide the round and the fifth is there to show that no more were taken.
            const std::vector<std::uint32_t> draws = nextDraws(server, 5);
            // max_element returns the first of equal maxima, which matches the rule that a later
            // score has to be higher to win.
            const auto largest = std::max_element(draws.begin(), draws.begin() + 4);
            // An equal later draw does not win.
            const std::size_t winner = static_cast<std::size_t>(largest - draws.begin()) % 2 == 0 ? 1 : 2;
            EXPECT_EQ(Server::DbAccess::pickBestDestination(cargo, server, origin, candidates),
                      &RuleWorld::town(w, winner));
            EXPECT_EQ(server.random().nextUInt32(), draws[4]) << "four draws taken";
        }
    });
}

TEST_F(TradePlanningTest, TheLargestSurplusIsTheLargestSumAboveTheSurplusThresholdsTheEarlierOnTies)
{
    m_world.run([&](Server::ServerData&, Database::World& w) {
        for (std::size_t t = 0; t < 3; ++t) {
            emptyMarket(*RuleWorld::town(w, t).market());
        }
        TradeContainer& first = *RuleWorld::town(w, 1).market();
        TradeContainer& second = *RuleWorld::town(w, 2).market();
        const std::vector<Town*> candidates = {&RuleWorld::town(w, kMarketless), &RuleWorld::town(w, 1),
                                               &RuleWorld::town(w, 2)};
        EXPECT_EQ(Server::DbAccess::pickLargestSurplus({}), nullptr);
        EXPECT_EQ(Server::DbAccess::pickLargestSurplus({&RuleWorld::town(w, kMarketless)}), nullptr);
        // With no surplus at all the first candidate that has a market is returned, not null; null
        // is kept for lists without one, as in the two checks above.
        EXPECT_EQ(Server::DbAccess::pickLargestSurplus(candidates), &RuleWorld::town(w, 1)) << "nothing anywhere";
        offer(first, 0, 30);
        offer(first, 1, 30);
        // The second market has 59 in one good against 30 + 30 in two, so the sum over the goods
        // decides and not the largest single surplus.
        offer(second, 2, 59);
        // A stock below its threshold takes nothing off the sum.
        second.setStockThresholds(3, {0, 500, 500, 500});
        // The good is 490 below its threshold. If that were subtracted, the second market could
        // not win with 61 further down.
        second.setGoods(3, 10, -1.0f);
        EXPECT_EQ(Server::DbAccess::pickLargestSurplus(candidates), &RuleWorld::town(w, 1));
        offer(second, 2, 60);
        EXPECT_EQ(Server::DbAccess::pickLargestSurplus(candidates), &RuleWorld::town(w, 1)) << "a tie";
        offer(second, 2, 61);
        EXPECT_EQ(Server::DbAccess::pickLargestSurplus(candidates), &RuleWorld::town(w, 2));
    });
    EXPECT_TRUE(m_world.clientAgrees());
}

// ---- Buying for the destination ----

struct Lot {
    std::uint32_t good;
    std::uint32_t amount;
};

TEST_F(TradePlanningTest, BuyingForTheDestinationTakesItsLotsInRandomOrderWhileThereIsRoom)
{
    const std::vector<std::uint32_t> goods = {0, 3, 6, 9, 12};
    // Room for every lot, for one and part of another or for one cut short, for none.
    for (const std::uint32_t room : {10000u, 250u, 0u}) {
        SCOPED_TRACE(testing::Message() << "room " << room);
        std::vector<std::uint32_t> expected(Database::kGoodCount, 0);
        std::int64_t moneyBefore = 0;
        m_world.run([&](Server::ServerData& server, Database::World& w) {
            Town& origin = RuleWorld::town(w, 0);
            Town& destination = RuleWorld::town(w, 2);
            setVoyage(server, origin, destination, 4);
            for (std::size_t t = 0; t < 3; ++t) {
                emptyMarket(*RuleWorld::town(w, t).market());
            }
            Database::Trader& merchant = RuleWorld::trader(w, Role::Merchant);
            // The purse is filled so that money never limits a lot, and the balance is read
            // afterwards so that the gift does not hide the spending.
            merchant.addMoney(1000000, 0);
            moneyBefore = merchant.money();
            const auto& minimum = server.rules().tradeSystem.minimumAmount;
            // Lots: good 0 short by 40 x 4 + 50; good 3 short by its whole surplus; good 6 short by
            // one less than its minimum lot (none); good 9 holding what it needs (none); good 12
            // with nothing to spare at the origin (none).
            std::vector<Lot> lots;
            offer(*origin.market(), 0, 2500);
            want(*destination.market(), 0, 50, 0, 40);
            lots.push_back({0, 210});
            offer(*origin.market(), 3, 300);
            // The need is 900, but only the origin's surplus of 300 can be bought, so that is the
            // lot.
            want(*destination.market(), 3, 1000, 100);
            lots.push_back({3, 300});
            // With a minimum of at least 2 the want below is at least 1, so the good is skipped
            // for being under the minimum and not for being unwanted.
            ASSERT_GE(minimum[6], 2);
            offer(*origin.market(), 6, 500);
            want(*destination.market(), 6, minimum[6] - 1u);
            offer(*origin.market(), 9, 500);
            want(*destination.market(), 9, 100, 100);
            want(*destination.market(), 12, 100);
            // The expected lots must reach the minimum themselves, or the purchase would rightly
            // leave them out; a change in the rules then fails here and not in the comparison.
            ASSERT_GE(lots[0].amount, minimum[0]);
            ASSERT_GE(lots[1].amount, minimum[3]);

            Convoy& convoy = *RuleWorld::trader(w, Role::Merchant).convoys.at(0);
            Database::GoodsContainer& cargo = *convoy.cargo();
            // The convoy still holds what the previous room bought, so the cargo is emptied before
            // the next one.
            for (std::uint32_t good = 0; good < Database::kGoodCount; ++good) {
                cargo.setGoods(good, 0, -1.0f);
            }
            cargo.setCapacity(room);

            // The draws pick lots by r mod count, the last lot taking the drawn one's place.
            const std::vector<std::uint32_t> draws = nextDraws(server, lots.size() + 1);
            std::uint32_t left = room;
            std::size_t taken = 0;
            while (!lots.empty() && left > 0) {
                const std::size_t k = draws[taken++] % lots.size();
                const std::uint32_t amount = std::min(lots[k].amount, left);
                expected[lots[k].good] = amount;
                left -= amount;
                // The last lot moves into the gap, which changes the order for the following draw.
                // With two lots and a draw of 4, 4 mod 2 picks the first, and the second takes its
                // place.
                lots[k] = lots.back();
                lots.pop_back();
            }
            Server::DbAccess::buyForDestination(destination, server, cargo, &merchant, origin);
            for (const std::uint32_t good : goods) {
                EXPECT_EQ(cargo.amount(good), expected[good]) << "good " << good;
            }
            // The generator must stand exactly after the draws the loop used, so filling the hold
            // early has to end the drawing too.
            EXPECT_EQ(server.random().nextUInt32(), draws[taken]) << taken << " draws taken";
            EXPECT_EQ(merchant.money() < moneyBefore, room > 0);
        });
        EXPECT_TRUE(m_world.clientAgrees());
    }
}

TEST_F(TradePlanningTest, BuyingNeedsAnOwnerAndMarketsAtBothEnds)
{
    m_world.run([&](Server::ServerData& server, Database::World& w) {
        Town& origin = RuleWorld::town(w, 0);
        Town& destination = RuleWorld::town(w, 2);
        emptyMarket(*origin.market());
        emptyMarket(*destination.market());
        // Surplus and want are both there and the hold has room, so each of the three calls below
        // could trade but for the one thing it lacks: the owner, the destination's market or the
        // origin's.
        offer(*origin.market(), 0, 500);
        want(*destination.market(), 0, 100);
        Database::GoodsContainer cargo;
        cargo.setCapacity(1000);
        const std::vector<std::uint32_t> draws = nextDraws(server, 1);
        Database::Trader& merchant = RuleWorld::trader(w, Role::Merchant);
        Server::DbAccess::buyForDestination(destination, server, cargo, nullptr, origin);
        Server::DbAccess::buyForDestination(RuleWorld::town(w, kMarketless), server, cargo, &merchant, origin);
        Server::DbAccess::buyForDestination(destination, server, cargo, &merchant, RuleWorld::town(w, kMarketless));
        EXPECT_EQ(cargo.total(), 0u);
        EXPECT_EQ(server.random().nextUInt32(), draws[0]) << "nothing drawn";
    });
    EXPECT_TRUE(m_world.clientAgrees());
}

// ---- A convoy turned away ----

TEST_F(TradePlanningTest, AConvoyTurnedAwaySailsForTheTownThatWantsMostOfItsCargo)
{
    struct Case {
        const char* what;
        std::uint32_t wantedAt1;
        std::uint32_t wantedAt2;
        bool closeTown2;
        bool riverTown2;
        std::size_t target;
    };
    // Town 0 wants nothing, town 1 and 2 the convoy's good up to their thresholds; the cargo holds 50.
    const Case cases[] = {
        {"the larger want", 30, 20, false, false, 1},
        {"a later town wins a tie", 20, 20, false, false, 2},
        {"a want counts only up to the cargo", 300, 50, false, false, 2},
        {"a closed port scores below any open one", 0, 500, true, false, 1},
        {"river towns are passed over by a convoy barred from rivers", 0, 500, false, true, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::uint32_t draw = 0;
        m_world.run([&](Server::ServerData& server, Database::World& w) {
            for (std::size_t t = 0; t < 3; ++t) {
                emptyMarket(*RuleWorld::town(w, t).market());
            }
            Town& second = RuleWorld::town(w, 2);
            want(*RuleWorld::town(w, 1).market(), kGood, c.wantedAt1);
            // Part of the want is in stock already.
            want(*second.market(), kGood, c.wantedAt2 + 10, 10);
            setStatus(second, kFrozen, c.closeTown2);
            second.setStickyFlags(c.riverTown2 ? kRiverTown : 0);
            Convoy& convoy = *RuleWorld::trader(w, Role::Player).convoys.at(1);
            const bool barred = (convoy.flagWord() & Convoy::kShipLacksFlagBit) != 0;
            // The bar is set only for the river case, so in the others the convoy may go to any
            // town.
            convoy.setFlags(Convoy::kShipLacksFlagBit, c.riverTown2);
            for (std::uint32_t good = 0; good < Database::kGoodCount; ++good) {
                convoy.cargo()->setGoods(good, 0, -1.0f);
            }
            convoy.cargo()->setGoods(kGood, 50, 10.0f);
            const std::vector<std::uint32_t> draws = nextDraws(server, 2);
            Server::DbAccess::retargetComputerConvoy(server, convoy);
            EXPECT_EQ(convoy.getTargetTown(), &RuleWorld::town(w, c.target));
            EXPECT_EQ(convoy.targetCell(), RuleWorld::town(w, c.target).mapNode.cell());
            // If exactly one draw was taken, the next value is the second of the two read
            // beforehand; with none taken it is the first. This check takes a draw itself, so it
            // can be made only once per call.
            draw = server.random().nextUInt32() == draws[1] ? 1 : 0;
            EXPECT_EQ(draw, c.closeTown2 ? 1u : 0u) << "a closed port draws its score";
            // The town and the convoy are put back inside the same run, before the worlds are
            // compared, while the new target is left for the check further down.
            second.setStickyFlags(0);
            setStatus(second, kFrozen, false);
            convoy.setFlags(Convoy::kShipLacksFlagBit, barred);
        });
        EXPECT_TRUE(m_world.clientAgrees());
        const std::vector<std::uint8_t> read = actionsRead();
        // Only the actions since the previous case are counted, so each turning away must send
        // exactly one move.
        EXPECT_EQ(std::count(read.begin(), read.end(), static_cast<std::uint8_t>(Type::ConvoyMove)), 1);
        // The target is read again in a separate run, so it has to outlast the call that set it.
        m_world.run([&](Server::ServerData&, Database::World& w) {
            EXPECT_EQ(RuleWorld::trader(w, Role::Player).convoys.at(1)->getTargetTown(),
                      &RuleWorld::town(w, c.target));
        });
    }
}

// ---- Repairs and departure ----

TEST_F(TradePlanningTest, TheDepartureClearsEveryShipsRepairStepAndSendsIt)
{
    m_world.run([&](Server::ServerData& server, Database::World& w) {
        Convoy& convoy = *RuleWorld::trader(w, Role::Player).convoys.at(0);
        // The test reaches for the second ship by index, so the count is settled first.
        ASSERT_EQ(convoy.ships().size(), 2u);
        Server::DbAccess::startRepair(convoy, server.context());
        EXPECT_EQ(convoy.mode(), Shared::kInPortRepairing);
        // One ship already stands at 0. It must still be marked as changed, so the clearing may
        // not skip ships whose value stays the same.
        convoy.ships().at(1)->setValueQ(0);
        for (const auto& ship : convoy.ships()) {
            // startRepair and the line above may have set the bit, so it is cleared here; whatever
            // is found afterwards comes from clearRepairSteps alone.
            ship->clearChangeBits(Database::Ship::kChangeValueQ);
        }
        Server::DbAccess::clearRepairSteps(convoy);
        for (const auto& ship : convoy.ships()) {
            EXPECT_EQ(ship->valueQ(), 0u);
            EXPECT_NE(ship->changeBits() & Database::Ship::kChangeValueQ, 0u);
        }
        // startRepair put the convoy into the repairing mode; the test sets it back to idle by
        // hand before the worlds are compared.
        convoy.setMode(Shared::kInPortIdle);
    });
    EXPECT_TRUE(m_world.clientAgrees());
}

} // namespace
