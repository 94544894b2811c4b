// Expeditions to the far ports and the world's discoveries: a port's stocks and development, the
// trade at the port, the room made in the cargo, the return and the report, the expeditions a
// trader keeps, and the ports the leading merchant discovers.
#include "database/Events/EventWorldDiscovery.h"
#include "database/Events/EventWorldExpedition.h"
#include "database/Events/EventWorldImport.h"
#include "database/Fleet/Convoy.h"
#include "database/Fleet/Ship.h"
#include "database/SeaMap/Port.h"
#include "database/Trade/GoodsContainer.h"
#include "database/Trade/TradeContainer.h"
#include "database/Traders/Trader.h"
#include "server/Engine/DbEvent.h"
#include "server/Fleet/ConvoyRequests.h"
#include "server/World/EventSendActions.h"
#include "server/World/Expeditions.h"
#include "server/World/ServerSeaMap.h"
#include "shared/Data/Files/DataMgr.h"
#include "shared/DbAction/Event/DbActionEventExpeditionTrade.h"
#include "shared/DbAction/Sv2ClActionType.h"
#include "support/RuleWorld.h"
#include "support/TestWorld.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <map>
#include <vector>

namespace {

using Database::EventWorldExpedition;
using Database::Port;
using Shared::Sv2ClActionType;
using TestSupport::RuleWorld;
using Role = RuleWorld::Role;

// World time counts steps, 256 to a day. Visits, due times and time away are all in steps, so a
// wait of 128 is half a day.
constexpr std::uint32_t kDay = 256;
// The data's first destination of region 0, which the expeditions here sail for.
constexpr std::uint16_t kTargetX = 60;
constexpr std::uint16_t kTargetY = 40;
// The hold starts with 32 + 42 + 44 + 47 = 165 aboard, so 235 are free. A full purchase of 30 + 30
// fits without making room, and the trade tests therefore see only the port's own sales and
// purchases.
constexpr std::uint32_t kCapacity = 400;
// Every market's day demand (its second threshold less its first) of every good.
constexpr std::uint32_t kTownDemand = 20;

// Port 0 sells goods 8 and 10 and buys 2 and 12; port 1 sells 15 and 19 and buys 14 and 17;
// port 2 trades goods the convoys do not carry. All three at level 1: the port scale is 3, so
// each daily rate is 3 x 60 / 30 = 6 (12 for good 19) and five of them 30 (60).
struct PortPlan {
    std::uint8_t index;
    Port::GoodPair exports;
    Port::GoodPair imports;
    Database::SeaMapCell cell;
};
// Port 0 stands on the very cell the convoy is sent to, so the trade tests look for their results
// there. Port 1 is used to check growth without a convoy.
constexpr std::array<PortPlan, 3> kPorts = {{
    {0, {8, 10}, {2, 12}, {kTargetX, kTargetY}},
    {1, {15, 19}, {14, 17}, {170, 30}},
    {2, {3, 4}, {5, 6}, {300, 50}},
}};

Port& portAt(Database::World& w, std::size_t i) { return *w.ports().at(i); }

// The player's convoy at sea (one ship, goods 2, 12, 14 and 17 aboard: 32, 42, 44 and 47).
Database::Convoy& seaConvoy(Database::World& w)
{
    return *RuleWorld::trader(w, Role::Player).convoys.at(1);
}

// Searches from the back, because the newest event stands last. The pointer owns nothing: it
// dangles once the world drops the event, which happens to a trader's oldest expedition.
EventWorldExpedition* lastExpedition(Database::World& w)
{
    for (auto it = w.worldEvents().rbegin(); it != w.worldEvents().rend(); ++it) {
        if (auto* expedition = dynamic_cast<EventWorldExpedition*>(it->get())) {
            return expedition;
        }
    }
    return nullptr;
}

std::size_t expeditionCount(const Database::World& w)
{
    std::size_t count = 0;
    for (const auto& event : w.worldEvents()) {
        count += dynamic_cast<const EventWorldExpedition*>(event.get()) != nullptr ? 1 : 0;
    }
    return count;
}

// The rule world with the three ports, every market's demand and room in the sea convoy's hold.
class ExpeditionWorld {
public:
    // The ports are added while the plan is being laid out, and the caller's extension runs after
    // them, so it can already change a port. The discovery test relies on this to mark port 1 as
    // known.
    explicit ExpeditionWorld(const RuleWorld::Extend& more = {})
        : m_world([more](TestSupport::TestWorld& plan) {
              for (const PortPlan& p : kPorts) {
                  auto port = Core::makeRef<Port>();
                  plan.world().ports().push_back(port);
                  port->initialize(&plan.world(), p.index, p.index, p.exports, p.imports, p.cell, 100);
              }
              if (more) {
                  more(plan);
              }
          })
    {
        // Thresholds of 100 and 120 give each market a day demand of 20. The three towns together
        // give the 60 that stands in the rate 3 x 60 / 30 = 6.
        m_world.run([](Server::ServerData&, Database::World& w) {
            for (const auto& town : w.towns()) {
                for (std::uint32_t good = 0; good < Database::kGoodCount; ++good) {
                    town->market()->setStockThresholds(good, {100, 100 + kTownDemand, 200, 300});
                }
            }
            seaConvoy(w).cargo()->setCapacity(kCapacity);
        });
        // EXPECT is used because googletest's ASSERT macros return from the function and so cannot
        // stand in a constructor, nor in a method that returns a value such as start().
        EXPECT_TRUE(m_world.clientAgrees());
    }

    RuleWorld& world() { return m_world; }

    // The sea convoy sets out for port 0's region; the new expedition.
    EventWorldExpedition* start()
    {
        m_world.run([](Server::ServerData& server, Database::World& w) {
            Database::Convoy& convoy = seaConvoy(w);
            // The action is given only the convoy and the world, so the destination travels packed
            // in the convoy's own value. It has to be set before the action is made.
            convoy.setValueL(Server::DbAccess::packExpeditionTarget(kTargetX, kTargetY));
            Server::queueAction(server, new Server::ServerActionEventExpeditionCreate(server, &convoy, &w));
        });
        EXPECT_TRUE(m_world.clientAgrees());
        return m_world.look([](Server::ServerData&, Database::World& w) { return lastExpedition(w); });
    }

    // The expedition's event runs its stage; its next due step.
    std::uint32_t step(EventWorldExpedition* expedition)
    {
        // Runs the stage that is next, whatever its due time, and the world clock stays where it
        // is: the second step of a fresh expedition still answers from the same "now" as the
        // first. The result 0 means that nothing more is due. Callers check the client themselves
        // afterwards.
        return m_world.look([expedition](Server::ServerData& server, Database::World& w) {
            return Server::runStoredEvent<Database::World, EventWorldExpedition>(server, w, *expedition);
        });
    }

private:
    RuleWorld m_world;
};

// ---- The port ----

TEST(ExpeditionsTest, APortGrowsItsStocksAndDemandDailyUpToFiveRatesAndWanesAHundredthADay)
{
    // Growth is a tenth of a rate for each whole day, rounded down. After 3 days and 17 steps,
    // good 15 gains 6 x 3 / 10 = 1 (4 to 5), good 19 gains 12 x 3 / 10 = 3 (7 to 10), and the
    // development loses 3 x 0.01 (1.5 to 1.47).
    struct Case {
        const char* what;
        std::uint32_t stepsAgo; // since the last visit; 0 for never
        std::array<std::uint32_t, 2> stocks;
        std::array<std::uint32_t, 2> demand;
        float development;
        std::array<std::uint32_t, 2> stocksAfter;
        std::array<std::uint32_t, 2> demandAfter;
        float developmentAfter;
        bool visitedNow;
    };
    // Port 1 at level 1: exports 15 (rate 6) and 19 (rate 12), imports at rate 6.
    const Case cases[] = {
        {"again the same day: nothing changes", kDay - 1, {4, 7}, {3, 1}, 1.5f, {4, 7}, {3, 1}, 1.5f, false},
        {"three days: three tenths of a rate each", 3 * kDay + 17, {4, 7}, {3, 1}, 1.5f, {5, 10}, {4, 2}, 1.47f,
         true},
        {"stocks above five rates fall to them", kDay, {100, 100}, {100, 0}, 1.5f, {30, 60}, {30, 0}, 1.49f, true},
        {"the development stops at 1.01", 10 * kDay, {0, 0}, {0, 0}, 1.05f, {6, 12}, {6, 6}, 1.01f, true},
        {"a port never visited fills up", 0, {0, 0}, {0, 0}, 1.0f, {30, 60}, {30, 30}, 1.01f, true},
        {"a port of level 2 trades at twice the rates", 10 * kDay, {0, 0}, {0, 0}, 2.5f, {12, 24}, {12, 12}, 2.4f,
         true},
    };
    ExpeditionWorld expeditions;
    expeditions.world().run([&](Server::ServerData&, Database::World& w) {
        Port& port = portAt(w, 1);
        const std::uint32_t now = w.worldTime();
        // Keeps now - stepsAgo from wrapping below zero, the longest gap being 10 days. It also
        // puts a visit of 0 far enough back: at a tenth of a rate a day, five rates take 50 days
        // to fill. A failed ASSERT leaves only this lambda, not the test.
        ASSERT_GT(now, 100 * kDay);
        EXPECT_EQ(Server::DbAccess::expeditionPortScale(w), 3u);
        for (const Case& c : cases) {
            const std::uint32_t visit = c.stepsAgo == 0 ? 0 : now - c.stepsAgo;
            port.setVisit(visit);
            port.amountsA() = c.stocks;
            port.pairB() = c.demand;
            port.setLevel(c.development);
            // The whole part of the development, taken before the update wanes it. Only this part
            // scales the rates, so 2.5 trades at twice the rates of level 1.
            const std::uint64_t level = port.size();
            const Server::DbAccess::ExpeditionRates rates = Server::DbAccess::updateExpeditionPort(port, 3);
            // The update answers with five days' rates, the same figures that cap stocks and
            // demand: 5 x 6 = 30 and 5 x 12 = 60 at level 1, 60 and 120 at level 2.
            EXPECT_EQ(rates.exports, (std::array<std::uint64_t, 2>{30 * level, 60 * level})) << c.what;
            EXPECT_EQ(rates.imports, (std::array<std::uint64_t, 2>{30 * level, 30 * level})) << c.what;
            EXPECT_EQ(port.amountsA(), c.stocksAfter) << c.what;
            EXPECT_EQ(port.pairB(), c.demandAfter) << c.what;
            EXPECT_NEAR(port.relSize(), c.developmentAfter, 1e-5f) << c.what;
            EXPECT_EQ(port.size(), static_cast<std::uint8_t>(c.developmentAfter)) << c.what;
            // A visit within the same day must leave the old time in place. If it were moved on,
            // frequent visits would keep cutting off the part of a day already gone and the port
            // would not grow.
            EXPECT_EQ(port.visit(), c.visitedNow ? now : visit) << c.what;
        }
    });
}

// Levels count by their whole part: 2.5, 1.0 and 1.9 give 2 + 1 + 1 = 4. Of five ports at 1, 2, 1,
// 1 and 3 the smallest is left out, which gives 7. Levels 5, 4, 3 and 1 would give 13 and are held
// at 8.
TEST(ExpeditionsTest, ThePortScaleSumsTheFourLargestPortsUpToEight)
{
    struct Case {
        std::vector<float> levels;
        std::uint32_t scale;
    };
    const Case cases[] = {
        {{1.0f, 1.0f, 1.0f}, 3},
        {{2.5f, 1.0f, 1.9f}, 4},
        {{1.0f, 2.0f, 1.0f, 1.0f, 3.0f}, 7},
        {{5.0f, 4.0f, 1.0f, 3.0f}, 8},
    };
    ExpeditionWorld expeditions;
    expeditions.world().run([&](Server::ServerData&, Database::World& w) {
        for (const Case& c : cases) {
            // Ports are only added, so the five of the third case are still there in the fourth.
            // The index comes from the list's size and must be taken before the port is pushed.
            while (w.ports().size() < c.levels.size()) {
                auto port = Core::makeRef<Port>();
                port->initialize(&w, static_cast<std::uint8_t>(w.ports().size()), 0, {}, {}, {}, 0);
                w.ports().push_back(port);
            }
            // Ports beyond the case's list go back to level 1. In the last case the fifth port
            // then cannot enter the four largest, so it does not change the sum.
            for (std::size_t i = 0; i < w.ports().size(); ++i) {
                w.ports()[i]->setLevel(i < c.levels.size() ? c.levels[i] : 1.0f);
            }
            EXPECT_EQ(Server::DbAccess::expeditionPortScale(w), c.scale) << c.levels.size();
        }
    });
}

// ---- The trade ----

TEST(ExpeditionsTest, AnExpeditionDiscoversTradesReturnsAndReportsAndTheClientsFollow)
{
    ExpeditionWorld expeditions;
    RuleWorld& world = expeditions.world();
    EventWorldExpedition* expedition = expeditions.start();
    ASSERT_NE(expedition, nullptr);
    const std::int32_t moneyBefore =
        world.look([](Server::ServerData&, Database::World& w) { return RuleWorld::trader(w, Role::Player).money(); });
    const std::uint32_t now = world.look([](Server::ServerData&, Database::World& w) { return w.worldTime(); });
    const auto& client = world.harness().client();
    // The messages are counted before the steps and compared by difference, so whatever the client
    // received during the setup does not matter.
    const std::size_t videos = client.fieldsOf(Sv2ClActionType::MessageVideo).size();
    const std::size_t moves = client.fieldsOf(Sv2ClActionType::ConvoyMove).size();

    // The first stage trades at once and asks to be called again two steps later.
    EXPECT_EQ(expeditions.step(expedition), now + 2);
    ASSERT_TRUE(world.clientAgrees());
    world.run([&](Server::ServerData&, Database::World& w) {
        EXPECT_EQ(expedition->stage(), EventWorldExpedition::kTradeRecorded);
        // Sold: 30 of good 2 at 21 and 30 of good 12 at 120; bought: 30 of good 8 at 66 and
        // 30 of good 10 at 84.
        EXPECT_EQ(RuleWorld::trader(w, Role::Player).money(), moneyBefore + 630 + 3600 - 1980 - 2520);
        // The result is kept unsigned, so the loss of 4230 - 4500 = -270 is stored wrapped around,
        // as 2^32 - 270. A reader has to convert it back to a signed value.
        EXPECT_EQ(expedition->tradeResult(), static_cast<std::uint32_t>(630 + 3600 - 1980 - 2520));
        // There are six places and the port has two exports: the first good's figures stand at
        // place 0, the second's at place 3, and the others stay zero. The unit values below use
        // the same places.
        EXPECT_EQ(expedition->amounts(), (EventWorldExpedition::Values{30, 0, 0, 30, 0, 0}));
        EXPECT_EQ(expedition->unitValues(), (EventWorldExpedition::Values{66, 0, 0, 84, 0, 0}));
        EXPECT_EQ(expedition->tradeByte(), 42) << "165 of 400 aboard, rounded up";
        const Database::GoodsContainer& cargo = *seaConvoy(w).cargo();
        // The port takes no more than its five days' demand of 30, so 32 - 30 = 2 of good 2 and 42
        // - 30 = 12 of good 12 stay aboard.
        EXPECT_EQ(cargo.amount(2), 2u);
        EXPECT_EQ(cargo.amount(12), 12u);
        EXPECT_EQ(cargo.amount(8), 30u);
        EXPECT_EQ(cargo.amount(10), 30u);
        const Port& port = portAt(w, 0);
        EXPECT_EQ(port.amountsA(), (std::array<std::uint32_t, 2>{0, 0}));
        EXPECT_EQ(port.pairB(), (std::array<std::uint32_t, 2>{0, 0}));
        EXPECT_EQ(port.visit(), now);
        EXPECT_EQ(port.linked(), &RuleWorld::trader(w, Role::Player)) << "its discoverer";
        // Waned to 1.01, then 0.6 for each of the four goods traded at its five days' rate.
        EXPECT_NEAR(port.relSize(), 3.41f, 1e-5f);
        EXPECT_EQ(port.size(), 3);
    });
    EXPECT_EQ(client.fieldsOf(Sv2ClActionType::MessageVideo).size(), videos + 1) << "a port never seen";

    // The return: a row of the western edge, and home.
    Core::MT19937 draws = world.look([](Server::ServerData& server, Database::World&) { return server.random(); });
    const Shared::SeaMapData& band = world.rules().seaMapMovement;
    // The generator was copied before the step, so this draw equals the first one the step makes.
    // Both bounds belong to the band, hence the + 1: a band of 440 to 512 has 73 rows.
    const auto row = static_cast<std::uint16_t>(band.expeditionYMin +
                                                draws.nextUInt32() % (band.expeditionYMax - band.expeditionYMin + 1));
    // The convoy is back on the map at once, while the report waits for half a day more.
    EXPECT_EQ(expeditions.step(expedition), now + 128);
    ASSERT_TRUE(world.clientAgrees());
    world.run([&](Server::ServerData&, Database::World& w) {
        EXPECT_EQ(expedition->stage(), EventWorldExpedition::kReturned);
        const Database::Convoy& convoy = seaConvoy(w);
        EXPECT_TRUE(convoy.mover().isLinked()) << "back on the sea map";
        EXPECT_EQ(convoy.mover().cell().x, 0);
        EXPECT_EQ(convoy.mover().cell().y, row);
        EXPECT_EQ(convoy.targetTown(), RuleWorld::trader(w, Role::Player).homeTown.get());
    });
    EXPECT_EQ(client.fieldsOf(Sv2ClActionType::ConvoyMove).size(), moves + 1);

    const std::size_t told = client.fieldsOf(Sv2ClActionType::MessageUserMessage).size();
    EXPECT_EQ(expeditions.step(expedition), 0u);
    ASSERT_TRUE(world.clientAgrees());
    world.run([&](Server::ServerData&, Database::World&) {
        EXPECT_EQ(expedition->stage(), EventWorldExpedition::kReported);
    });
    EXPECT_EQ(client.fieldsOf(Sv2ClActionType::MessageUserMessage).size(), told + 1) << "the player hears of it";
    // Running a finished event once more must do no harm, because a reported expedition stays in
    // the world's list for a while.
    EXPECT_EQ(expeditions.step(expedition), 0u) << "a reported expedition has no further stage";
}

TEST(ExpeditionsTest, AReturningConvoySailsForItsHomeSlotElseForASeaHarbourAtOrNearTheHomeTown)
{
    constexpr std::uint32_t kRiver = 0x1;
    constexpr std::uint32_t kNoHarbour = 0x10;
    // One past the last town's index 2, so it cannot be mistaken for a town. It stands both for no
    // home slot and for no destination.
    constexpr std::size_t kNone = 3;
    struct Case {
        const char* what;
        std::size_t homeSlot; // kNone: the convoy names no town
        // Of towns 0 (the player's home), 1 and 2; town 1 lies nearer to town 0 than town 2.
        std::array<std::uint32_t, 3> flags;
        std::size_t destination; // kNone: the convoy stays where it came back
    };
    const Case cases[] = {
        {"the town of its home slot", 2, {0, 0, 0}, 2},
        {"the home slot even when it is a river town", 1, {0, kRiver, 0}, 1},
        {"the home town with a sea harbour", kNone, {0, 0, 0}, 0},
        {"a river home town: the nearest sea harbour", kNone, {kRiver, 0, 0}, 1},
        {"a river home town: the nearest sea harbour that is one", kNone, {kRiver, kNoHarbour, 0}, 2},
        {"a home town without harbour: the nearest sea harbour", kNone, {kNoHarbour, 0, kRiver}, 1},
        {"no sea harbour anywhere: nowhere", kNone, {kRiver, kNoHarbour, kRiver | kNoHarbour}, kNone},
    };
    ExpeditionWorld expeditions;
    RuleWorld& world = expeditions.world();
    const auto& client = world.harness().client();
    for (const Case& c : cases) {
        world.run([&](Server::ServerData&, Database::World& w) {
            // The cases share one world, so the flags of all towns are set anew each time.
            // Otherwise a river town of one case would still be one in the next.
            for (std::size_t t = 0; t < RuleWorld::kTowns; ++t) {
                RuleWorld::town(w, t).setStickyFlags(c.flags[t]);
            }
            seaConvoy(w).setTownIndex(c.homeSlot == kNone ? nullptr : &RuleWorld::town(w, c.homeSlot));
        });
        EventWorldExpedition* expedition = expeditions.start();
        ASSERT_NE(expedition, nullptr) << c.what;
        expeditions.step(expedition);
        ASSERT_TRUE(world.clientAgrees()) << c.what;
        // Counted after the trade and before the return, so the difference is the return's own
        // message. Without a destination the convoy is put on the map but no move is sent.
        const std::size_t moves = client.fieldsOf(Sv2ClActionType::ConvoyMove).size();
        expeditions.step(expedition);
        ASSERT_TRUE(world.clientAgrees()) << c.what;
        EXPECT_EQ(client.fieldsOf(Sv2ClActionType::ConvoyMove).size(), moves + (c.destination == kNone ? 0 : 1))
            << c.what;
        world.run([&](Server::ServerData&, Database::World& w) {
            const Database::Convoy& convoy = seaConvoy(w);
            EXPECT_TRUE(convoy.mover().isLinked()) << c.what << ": back on the sea map";
            if (c.destination != kNone) {
                EXPECT_EQ(convoy.targetTown(), &RuleWorld::town(w, c.destination)) << c.what;
            }
        });
        // The third step brings the report, so that the next case sends the convoy out with no
        // expedition still under way.
        expeditions.step(expedition);
        ASSERT_TRUE(world.clientAgrees()) << c.what;
    }
}

// Purchases go in pairs first, one of each export, then single goods with what is left. With -4000
// the sale leaves 230: one pair takes 150, and of the remaining 80 one more good 8 takes 66. The
// 14 left buy nothing, which makes 2 and 1.
TEST(ExpeditionsTest, WhatTheTraderCanPayAfterTheSaleBoundsThePurchases)
{
    struct Case {
        const char* what;
        std::int32_t money;
        bool sells; // the cargo holds the port's imports
        bool priced; // the port's exports have standard prices
        std::array<std::uint32_t, 2> bought;
        std::int32_t change;
    };
    const Case cases[] = {
        // The sale brings 4230; a pair costs 66 + 84.
        {"enough money buys a pair of each of the five days' stock", 50000, true, true, {30, 30}, 4230 - 4500},
        {"the sale's money buys one pair and one more of the cheaper", -4000, true, true, {2, 1}, 4230 - 150 - 66},
        {"still in debt after the sale: nothing", -5000, true, true, {0, 0}, 4230},
        {"no money and nothing to sell: nothing", 0, false, true, {0, 0}, 0},
        {"goods without a price are taken as far as the stock goes", 1, false, false, {30, 30}, 0},
    };
    // Every case gets its own world, because a trade empties the port's stocks, fills the hold and
    // marks the port as visited, and the next case would start from that.
    for (const Case& c : cases) {
        ExpeditionWorld expeditions;
        RuleWorld& world = expeditions.world();
        world.run([&](Server::ServerData& server, Database::World& w) {
            Database::Trader& player = RuleWorld::trader(w, Role::Player);
            // Money can only be added, so the difference to the wanted sum is added. This also
            // brings a trader into debt.
            player.addMoney(c.money - player.money(), 0);
            if (!c.sells) {
                // More than the 32 and 42 aboard is asked for, so that nothing of either good is
                // left for sale.
                seaConvoy(w).cargo()->removeGoods(2, 1000);
                seaConvoy(w).cargo()->removeGoods(12, 1000);
            }
            if (!c.priced) {
                // The server hands its rules out as const, so the cast is needed to change them.
                // With a price of 0 a purchase costs nothing: a trader with 1 coin takes all 30 of
                // both goods, and his money stays the same.
                auto& prices = const_cast<Shared::DataMgr&>(server.rules()).goodsPrices.standardPrices;
                prices[8] = 0;
                prices[10] = 0;
            }
        });
        EventWorldExpedition* expedition = expeditions.start();
        expeditions.step(expedition);
        ASSERT_TRUE(world.clientAgrees()) << c.what;
        world.run([&](Server::ServerData&, Database::World& w) {
            const Database::GoodsContainer& cargo = *seaConvoy(w).cargo();
            EXPECT_EQ(cargo.amount(8), c.bought[0]) << c.what;
            EXPECT_EQ(cargo.amount(10), c.bought[1]) << c.what;
            // The port was never visited, so its stock stood at the full 30 when the trade began,
            // and what was bought is what is missing.
            EXPECT_EQ(portAt(w, 0).amountsA()[0], 30 - c.bought[0]) << c.what;
            EXPECT_EQ(RuleWorld::trader(w, Role::Player).money(), c.money + c.change) << c.what;
            EXPECT_EQ(expedition->tradeResult(), static_cast<std::uint32_t>(c.change)) << c.what;
        });
    }
}

// The fill is a percentage of the capacity, which cannot be worked out by dividing when the
// capacity is 0. The two ends of the scale stand in: 100 with anything aboard, 0 with nothing.
TEST(ExpeditionsTest, AHoldWithoutCapacityIsReportedFullWhenItHoldsAnythingAndEmptyOtherwise)
{
    ExpeditionWorld expeditions;
    RuleWorld& world = expeditions.world();
    struct Case {
        const char* what;
        bool empty;
        std::uint8_t fill;
    };
    const Case cases[] = {
        {"goods aboard", false, 100},
        {"nothing aboard", true, 0},
    };
    for (const Case& c : cases) {
        world.run([&](Server::ServerData&, Database::World& w) {
            Database::GoodsContainer& cargo = *seaConvoy(w).cargo();
            cargo.setCapacity(0);
            if (c.empty) {
                cargo.clear();
            }
        });
        EventWorldExpedition* expedition = expeditions.start();
        expeditions.step(expedition);
        ASSERT_TRUE(world.clientAgrees()) << c.what;
        world.run([&](Server::ServerData&, Database::World&) {
            EXPECT_EQ(expedition->tradeByte(), c.fill) << c.what;
        });
    }
}

TEST(ExpeditionsTest, TheReturnRowIsDrawnFromTheBandEvenWhenItsBoundsAreGivenTheWrongWayRound)
{
    struct Case {
        std::uint16_t yMin;
        std::uint16_t yMax;
        std::uint16_t lower;
        std::uint16_t upper;
    };
    // The second pair is the first one reversed and must give the same 73 rows. The third has a
    // single row: any draw modulo 1 is 0, so the row is 470.
    const Case cases[] = {{440, 512, 440, 512}, {512, 440, 440, 512}, {470, 470, 470, 470}};
    ExpeditionWorld expeditions;
    RuleWorld& world = expeditions.world();
    for (const Case& c : cases) {
        EventWorldExpedition* expedition = expeditions.start();
        expeditions.step(expedition);
        ASSERT_TRUE(world.clientAgrees());
        // The bounds are changed and the generator copied right before the return, so that the
        // first draw of the copy is the one for the row.
        const std::uint16_t row = world.look([&](Server::ServerData& server, Database::World&) {
            auto& band = const_cast<Shared::DataMgr&>(server.rules()).seaMapMovement;
            band.expeditionYMin = c.yMin;
            band.expeditionYMax = c.yMax;
            Core::MT19937 draws = server.random();
            // Uses the ordered bounds, not the configured ones: 440 - 512 + 1 is -71, which would
            // become a huge divisor once converted to unsigned.
            return static_cast<std::uint16_t>(c.lower + draws.nextUInt32() % (c.upper - c.lower + 1));
        });
        expeditions.step(expedition);
        ASSERT_TRUE(world.clientAgrees()) << c.yMin << ".." << c.yMax;
        world.run([&](Server::ServerData&, Database::World& w) {
            const Database::SeaMapCell cell = seaConvoy(w).mover().cell();
            EXPECT_EQ(cell.x, 0) << c.yMin << ".." << c.yMax;
            EXPECT_EQ(cell.y, row) << c.yMin << ".." << c.yMax;
        });
        expeditions.step(expedition);
        ASSERT_TRUE(world.clientAgrees());
    }
}

// The amount is meant for each of the two exports, so twice as much room is needed. For 18 in a
// full hold, 36 must go: 15 of good 3, 10 of 8, 5 of 15, 4 of 16 and 2 of 17. For 20 with 15 free
// and 5 sold, 20 are still short, and half of that lowers the amount to 10.
TEST(ExpeditionsTest, RoomIsMadeBySellingTheCargoInGoodsOrderButNeverGoods10_18And19)
{
    struct Case {
        const char* what;
        // A map keeps its goods sorted by number, so the order in which a case lists them says
        // nothing about the order of sale.
        std::map<std::uint32_t, std::uint32_t> cargo; // of a hold of 100
        std::uint32_t amount;
        std::uint32_t amountAfter;
        std::map<std::uint32_t, std::uint32_t> cargoAfter;
        std::int64_t takings; // at half the standard price
        std::array<std::uint32_t, 3> reported; // of goods 8, 15 and 16
    };
    const std::vector<Case> cases = {
        {"room enough", {{3, 20}}, 30, 30, {{3, 20}}, 0, {0, 0, 0}},
        {"goods go in their order until the room is there",
         {{10, 30}, {18, 20}, {19, 10}, {3, 15}, {8, 10}, {15, 5}, {16, 4}, {17, 6}}, 18, 18,
         {{10, 30}, {18, 20}, {19, 10}, {3, 0}, {8, 0}, {15, 0}, {16, 0}, {17, 4}},
         15 * 20 + 10 * 55 + 5 * 11 + 4 * 100 + 2 * 50, {10, 5, 4}},
        {"room that cannot be made lowers the amount by half the shortfall, rounded up",
         {{10, 50}, {18, 30}, {2, 5}}, 20, 10, {{10, 50}, {18, 30}, {2, 0}}, 5 * 7, {0, 0, 0}},
        {"a hold of kept goods gives nothing", {{19, 100}}, 3, 0, {{19, 100}}, 0, {0, 0, 0}},
    };
    ExpeditionWorld expeditions;
    // The room is made directly, without a voyage: the convoy has a hold of 100 and no ships, and
    // the expedition serves only to lead the function to the convoy and its cargo.
    expeditions.world().run([&](Server::ServerData& server, Database::World& w) {
        auto cargo = Core::makeRef<Database::GoodsContainer>();
        cargo->setCapacity(100);
        auto convoy = Core::makeRef<Database::Convoy>();
        convoy->initialize(&RuleWorld::trader(w, Role::Player), cargo.get(), 0);
        auto expedition = Core::makeRef<EventWorldExpedition>();
        expedition->start(&RuleWorld::trader(w, Role::Player), convoy.get(), {}, {}, 0, 0, 0, 0);
        for (const Case& c : cases) {
            cargo->clear();
            for (const auto& [good, amount] : c.cargo) {
                cargo->setGoods(good, amount, 1.0f);
            }
            // A fresh report for each case, since the sales are written into it and would
            // otherwise be mixed with those of the case before.
            Shared::DbActionEventExpeditionTrade report(expedition.get(), nullptr, 0, 0.0f, 0, 0);
            // Both are passed by reference and changed: the amount may come back lower, the money
            // higher by the takings. In the second case 1000 becomes 2405.
            std::uint32_t amount = c.amount;
            std::int64_t money = 1000;
            Server::DbAccess::makeExpeditionRoom(server.rules(), amount, money, *expedition, report);
            EXPECT_EQ(amount, c.amountAfter) << c.what;
            EXPECT_EQ(money, 1000 + c.takings) << c.what;
            // Goods that were sold out are listed with 0, so that a good left aboard by mistake is
            // noticed.
            for (const auto& [good, left] : c.cargoAfter) {
                EXPECT_EQ(cargo->amount(good), left) << c.what << ": good " << good;
            }
            EXPECT_EQ(report.amounts()[0], c.reported[0]) << c.what;
            EXPECT_EQ(report.amounts()[1], c.reported[1]) << c.what;
            EXPECT_EQ(report.amounts()[2], c.reported[2]) << c.what;
            // Making room fills in only the amounts sold. The cargo values have to be still as the
            // constructor left them.
            EXPECT_EQ(report.cargoValues(), (Shared::DbActionEventExpeditionTrade::CargoValues{})) << c.what;
        }
        // The convoy was tied to the player when it was initialized, so it is dissolved before the
        // local references to it and its cargo end.
        convoy->dissolve();
    });
}

TEST(ExpeditionsTest, TheWorldImportsLessOfWhatTheExpeditionsBringButNeverBelowMinus1000)
{
    ExpeditionWorld expeditions;
    expeditions.world().run([](Server::ServerData&, Database::World& w) {
        auto first = Core::makeRef<Database::EventWorldImport>();
        first->good = 8;
        first->balance = 500;
        auto second = Core::makeRef<Database::EventWorldImport>();
        second->good = 8;
        second->balance = 500;
        auto other = Core::makeRef<Database::EventWorldImport>();
        other->good = 10;
        other->balance = -990;
        w.worldEvents().emplace_back(first.get());
        w.worldEvents().emplace_back(second.get());
        w.worldEvents().emplace_back(other.get());
        // 500 - 30 leaves 470 in the first import of good 8, while the second is not touched. For
        // good 10, -990 - 30 would be -1020 and stops at -1000.
        Server::DbAccess::reduceWorldImport(w, 8, 30);
        Server::DbAccess::reduceWorldImport(w, 10, 30);
        // None of the three imports is for good 12, so this call must leave their balances alone.
        Server::DbAccess::reduceWorldImport(w, 12, 30);
        EXPECT_EQ(first->balance, 470);
        EXPECT_EQ(second->balance, 500) << "the good's first import only";
        EXPECT_EQ(other->balance, -1000);
        // Takes the three imports off the end again. This fits only as long as nothing was added
        // behind them in the meantime.
        w.worldEvents().resize(w.worldEvents().size() - 3);
    });
}

TEST(ExpeditionsTest, TheShipsWearForTheirDaysAwayWithOneDrawForTheWholeConvoy)
{
    ExpeditionWorld expeditions;
    expeditions.world().run([](Server::ServerData& server, Database::World& w) {
        Database::Convoy& convoy = *RuleWorld::trader(w, Role::Player).convoys.at(0); // two ships
        // Both ships start alike, so one expected figure holds for both. The 100 of old wear shows
        // that the new wear is added to it and does not replace it.
        for (const auto& ship : convoy.ships()) {
            ship->setMaximumHitPoints(400000);
            ship->setHitPoints(400000);
            ship->setWear(100);
        }
        constexpr std::uint32_t kSteps = 40 * kDay;
        Core::MT19937 draws = server.random();
        // The time away is stretched by 1025 to 1075 thousandths, that is by 2.5 to 7.5 percent.
        const std::uint64_t spread = 1025 + draws.nextUInt32() % 51;
        const std::uint64_t perStep = server.seaMap().wearPerStep(convoy.ships().at(0)->type());
        ASSERT_GT(perStep, 0u);
        // The order of the steps matters for the rounding: the stretched time is cut to whole
        // steps before it is multiplied. With a spread of 1025, 40 days are 10240 x 1025 / 1000 =
        // 10496 steps. The old wear comes on top.
        const std::uint64_t wear = kSteps * spread / 1000 * perStep + 100;
        Server::DbAccess::wearExpeditionShips(server, convoy, kSteps);
        for (const auto& ship : convoy.ships()) {
            // Each full unit of wear costs one hit point, and the rest stays as wear for the next
            // voyage, so nothing is lost to rounding.
            EXPECT_EQ(ship->hitPoints(), 400000 - wear / Database::Ship::kWearUnit);
            EXPECT_EQ(ship->wear(), wear % Database::Ship::kWearUnit);
        }
        // Comparing the next number of both generators shows that they stand at the same place: a
        // second draw for the second ship would put them out of step.
        EXPECT_EQ(server.random().nextUInt32(), draws.nextUInt32()) << "one draw";
    });
}

TEST(ExpeditionsTest, ATraderKeepsHisFiveNewestFinishedExpeditions)
{
    ExpeditionWorld expeditions;
    RuleWorld& world = expeditions.world();
    std::vector<EventWorldExpedition*> made;
    for (int round = 0; round < 7; ++round) {
        EventWorldExpedition* expedition = expeditions.start();
        ASSERT_NE(expedition, nullptr);
        made.push_back(expedition);
        for (int stage = 0; stage < 3; ++stage) {
            expeditions.step(expedition);
            ASSERT_TRUE(world.clientAgrees()) << round << "/" << stage;
        }
        const std::size_t kept = world.look([](Server::ServerData&, Database::World& w) { return expeditionCount(w); });
        // Six remain, not five: the newest comes on top of the five kept before it. The rounds
        // leave 1, 2, 3, 4, 5 and 6 expeditions, and only the seventh makes the oldest go.
        EXPECT_EQ(kept, round < 6 ? round + 1u : 6u) << round;
    }
    world.run([&](Server::ServerData&, Database::World& w) {
        EXPECT_EQ(lastExpedition(w), made.back());
        for (const auto& event : w.worldEvents()) {
            // The pointer to the oldest expedition is only compared here. The event may be gone,
            // so it must not be dereferenced.
            EXPECT_NE(event.get(), made.front()) << "the oldest went";
        }
    });
    EXPECT_EQ(world.harness().client().fieldsOf(Sv2ClActionType::EventExpeditionDestroy).size(), 1u);
}

// ---- Discoveries ----

TEST(ExpeditionsTest, TheLeadingMerchantDiscoversThePortOfTheSmallestDrawUntilEveryPortIsKnown)
{
    ExpeditionWorld expeditions([](TestSupport::TestWorld& plan) {
        // Any visit other than 0 makes a port known. Ports 0 and 2 are left to discover, which is
        // why two rounds follow.
        plan.world().ports().at(1)->setVisit(5); // known
        plan.traderAt(1).changeStanding(0.7f);
        // A second merchant with a lower standing, so that the test shows a choice by standing and
        // not just the only merchant there is.
        plan.trader({.kind = Database::Trader::kComputerMerchant, .home = 2});
        plan.traderAt(4).changeStanding(0.3f);
    });
    RuleWorld& world = expeditions.world();
    Database::EventWorldDiscovery* discovery = nullptr;
    world.run([&](Server::ServerData& server, Database::World& w) {
        auto* create = new Server::ServerActionEventWorldCreate(server, &w, Database::EventWorldDiscovery::kKind);
        // The event is taken from the action before the action is queued, because after that the
        // action is no longer the test's to use.
        discovery = static_cast<Database::EventWorldDiscovery*>(create->event());
        Server::queueAction(server, create);
    });
    ASSERT_TRUE(world.clientAgrees());
    ASSERT_NE(discovery, nullptr);

    std::vector<std::size_t> found;
    for (int round = 0; round < 2; ++round) {
        world.run([&](Server::ServerData& server, Database::World& w) {
            Core::MT19937 draws = server.random();
            std::size_t expected = 0;
            // One above the highest 16-bit draw, so the first unknown port is taken even when it
            // draws 0xFFFF.
            std::uint32_t smallest = 0x10000;
            for (std::size_t i = 0; i < w.ports().size(); ++i) {
                // Known ports use up no draw. The first round therefore makes two draws for the
                // ports and the second only one, and the due time takes the draw after them.
                if (w.ports()[i]->visit() == 0) {
                    const std::uint32_t draw = draws.nextUInt32() & 0xFFFF;
                    // The comparison is strict, so of two equal draws the port earlier in the list
                    // wins.
                    if (draw < smallest) {
                        smallest = draw;
                        expected = i;
                    }
                }
            }
            // The next discovery comes 40 days (10240 steps) later at the earliest, plus a random
            // part of less than 30 days (7680 steps).
            const std::uint32_t due = w.worldTime() + 10240 + draws.nextUInt32() % 7680;
            // The extra parentheses are needed: the comma between the template arguments would
            // otherwise split the call into two macro arguments.
            EXPECT_EQ((Server::runStoredEvent<Database::World, Database::EventWorldDiscovery>(server, w, *discovery)),
                      due)
                << round;
            EXPECT_EQ(discovery->dueTime(), due) << round;
            EXPECT_EQ(server.random().nextUInt32(), draws.nextUInt32()) << round << ": draws as written";
            found.push_back(expected);
        });
        ASSERT_TRUE(world.clientAgrees()) << round;
        world.run([&](Server::ServerData&, Database::World& w) {
            const Port& port = portAt(w, found.back());
            // The new visit also takes the port out of the next round, since only ports with a
            // visit of 0 take part.
            EXPECT_EQ(port.visit(), w.worldTime()) << round;
            EXPECT_EQ(port.linked(), &RuleWorld::trader(w, Role::Merchant)) << round << ": the higher standing";
            ASSERT_FALSE(w.cells().empty());
            EXPECT_EQ(w.cells().back(), port.cell()) << round;
        });
    }
    EXPECT_NE(found[0], found[1]);
    EXPECT_NE(found[0], 1u);
    EXPECT_NE(found[1], 1u);

    // With no port left the event answers 0 and must leave the generator alone, as an extra draw
    // would shift every random result after it.
    world.run([&](Server::ServerData& server, Database::World& w) {
        Core::MT19937 draws = server.random();
        EXPECT_EQ((Server::runStoredEvent<Database::World, Database::EventWorldDiscovery>(server, w, *discovery)), 0u)
            << "every port is known";
        EXPECT_EQ(server.random().nextUInt32(), draws.nextUInt32()) << "no draw";
    });
    ASSERT_TRUE(world.clientAgrees());
    world.run([&](Server::ServerData&, Database::World& w) {
        for (const auto& event : w.worldEvents()) {
            EXPECT_NE(event.get(), discovery) << "the discovery left the world";
        }
    });
}

} // namespace
