// The world's daily look in a small world on the server thread: rats, plague and fire coming to
// the towns, and the elderman's tasks of the world that the towns, sovereigns and pirates call
// for. The client, replaying what the server sends, keeps the server's world.
#include "core/MT19937.h"
#include "database/Events/EventWorldEldermanEvent.h"
#include "database/SeaMap/Route.h"
#include "database/Towns/Sovereign.h"
#include "server/Politics/EldermanEvents.h"
#include "server/World/EventRules.h"
#include "server/World/EventSendActions.h"
#include "shared/Data/Files/DataMgr.h"
#include "support/RuleWorld.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <functional>
#include <vector>

namespace {

using Database::Sovereign;
using Database::Town;
using Database::World;
using Task = Database::EventWorldEldermanEvent;
using TestSupport::RuleWorld;
using TestSupport::TestWorld;

constexpr std::uint32_t kPlague = 0x2;
constexpr std::uint32_t kRats = 0x4;
constexpr std::uint32_t kFire = 0x8;
constexpr std::uint32_t kFireLevels = 0x6;
constexpr std::uint32_t kComputerAnswer = 128;

// Town 0 of many citizens and the other towns of few, none protected against the plague; the
// world's fire levels as asked; two more towns (of regions 2 and 6) and a sovereign for regions
// 1, 2 and 6.
void calamityWorld(TestWorld& plan, bool fireLevels)
{
    plan.town({.index = 5, .region = 2, .market = true});
    plan.town({.index = 18, .region = 6, .market = true});
    World& w = plan.world();
    for (const std::uint8_t region : {1, 2, 6}) {
        auto sovereign = Core::makeRef<Sovereign>();
        sovereign->initialize(0, &w, region);
        w.sovereigns().push_back(sovereign);
    }
    w.setSettingsFlags(fireLevels ? w.settingsFlags() | kFireLevels : w.settingsFlags() & ~kFireLevels);
    for (std::size_t t = 0; t < 5; ++t) {
        Town& town = plan.townAt(t);
        town.market()->setCountValue(t == 0 ? 10000 : 1000);
        town.setFireProtection(0, 0, 0);
    }
}

std::vector<Task*> tasksOf(World& w)
{
    std::vector<Task*> tasks;
    for (const auto& event : w.worldEvents()) {
        if (auto* task = dynamic_cast<Task*>(event.get())) {
            tasks.push_back(task);
        }
    }
    return tasks;
}

struct Offered {
    std::uint32_t kind;
    std::uint32_t parameter;
    bool operator==(const Offered&) const = default;
};
std::vector<Offered> offered(RuleWorld& world)
{
    world.harness().runPasses(1);
    return world.look([](Server::ServerData&, World& w) {
        std::vector<Offered> list;
        for (const Task* task : tasksOf(w)) {
            list.push_back({task->taskKind, task->valueA});
        }
        return list;
    });
}

std::uint32_t seedWhere(const std::function<bool(Core::MT19937&)>& wish)
{
    for (std::uint32_t seed = 1;; ++seed) {
        Core::MT19937 draws(seed);
        if (wish(draws)) {
            return seed;
        }
    }
}

// ---- Calamities ----

// The plague comes to a town of p citizens when a draw modulo 200p falls below p less three tenths
// of its protection (fountains and hospitals, each up to p): 4 hospitals cover 10000 citizens and
// keep out a draw of 7000 to 9999. With the plague anywhere in the world, no town is even tested.
TEST(WorldTasksTest, ThePlagueComesUnprotectedAndNeverBesideAnother)
{
    const std::uint32_t seed = seedWhere([](Core::MT19937& draws) {
        if (draws.nextUInt32() % 300 == 0) {
            return false; // rats in town 0
        }
        const std::uint32_t plague = draws.nextUInt32() % 2'000'000;
        return plague >= 7000 && plague < 10000;
    });
    struct Case {
        std::uint8_t hospitals;
        bool plagueElsewhere;
        bool plague;
    };
    const Case cases[] = {{0, false, true}, {4, false, false}, {0, true, false}};
    for (const Case& c : cases) {
        RuleWorld world(
            [&c](TestWorld& plan) {
                calamityWorld(plan, false);
                plan.townAt(0).status.byteC = c.hospitals;
                if (c.plagueElsewhere) {
                    plan.townAt(1).setStatusFlag2(true);
                }
            },
            RuleWorld::kNoRunAhead);
        world.run([&](Server::ServerData& server, World& w) {
            server.random().seed(seed);
            Core::MT19937 draws(seed);
            draws.nextUInt32();
            if (!c.plagueElsewhere) {
                draws.nextUInt32();
            }
            Server::DbAccess::checkTownCalamities(server, w);
            EXPECT_EQ((RuleWorld::town(w, 0).status.flagWord & kPlague) != 0, c.plague)
                << int{c.hospitals} << " hospitals" << (c.plagueElsewhere ? ", plague elsewhere" : "");
            if (!c.plague) {
                EXPECT_EQ(server.random().nextUInt32(), draws.nextUInt32()) << "the rats' draw and the plague's";
            }
        });
        EXPECT_TRUE(world.clientAgrees());
    }
}

// Rats come to the town whose index a draw modulo 300 names when its food would last 20 days: the
// stock of each of goods 2, 12, 14 and 17 over its daily demand (5 for a good not eaten), each
// good's own stock. A town whose status byte is 3 keeps them out.
TEST(WorldTasksTest, RatsComeWhereTheFoodWouldLast20Days)
{
    const std::uint32_t seed = seedWhere([](Core::MT19937& draws) { return draws.nextUInt32() % 300 == 0; });
    struct Case {
        std::array<std::uint16_t, 4> demand; // goods 2, 12, 14, 17
        std::uint8_t statusByte;
        bool rats;
    };
    // Town 0 holds 70, 170, 190 and 220 of the four goods.
    const Case cases[] = {
        {{70, 170, 190, 220}, 0, false}, // a day each
        {{100, 10, 100, 100}, 0, true},  // 0 + 17 + 1 + 2
        {{0, 0, 0, 0}, 3, false},
        {{0, 0, 0, 0}, 0, true}, // 5 days each
    };
    for (const Case& c : cases) {
        RuleWorld world(
            [&c](TestWorld& plan) {
                calamityWorld(plan, false);
                plan.townAt(1).setStatusFlag2(true);
                Town& town = plan.townAt(0);
                town.setUniversityState(c.statusByte);
                const std::array<std::uint32_t, 4> goods = {2, 12, 14, 17};
                for (std::size_t i = 0; i < goods.size(); ++i) {
                    town.market()->setValueC(goods[i], c.demand[i]);
                }
            },
            RuleWorld::kNoRunAhead);
        world.run([&](Server::ServerData& server, World& w) {
            server.random().seed(seed);
            Server::DbAccess::checkTownCalamities(server, w);
            EXPECT_EQ((RuleWorld::town(w, 0).status.flagWord & kRats) != 0, c.rats)
                << c.demand[0] << ", " << c.demand[1] << ", " << c.demand[2] << ", " << c.demand[3];
        });
        EXPECT_TRUE(world.clientAgrees());
    }
}

// Fire comes only on the harder levels (world option bits 1 or 2): on the same draws the town
// burns on a hard level and never on the easiest.
TEST(WorldTasksTest, FireComesOnlyOnTheHarderLevels)
{
    for (const bool hard : {true, false}) {
        RuleWorld world(
            [hard](TestWorld& plan) {
                calamityWorld(plan, hard);
                plan.townAt(1).setStatusFlag2(true);
                plan.townAt(0).setUniversityState(3);
            },
            RuleWorld::kNoRunAhead);
        const int days = world.look([](Server::ServerData& server, World& w) {
            server.random().seed(7);
            for (int day = 1; day <= 2000; ++day) {
                Server::DbAccess::checkTownCalamities(server, w);
                if ((RuleWorld::town(w, 0).status.flagWord & kFire) != 0) {
                    return day;
                }
            }
            return 0;
        });
        if (hard) {
            EXPECT_GT(days, 0) << "a fire within 2000 days";
        } else {
            EXPECT_EQ(days, 0);
        }
        EXPECT_TRUE(world.clientAgrees());
    }
}

// ---- The world's tasks ----

// The goods the towns' own producers make too little of (and do make) and too much of: a good the
// world's option excludes is neither, and goods 0 and 1 are never a surplus. The offices'
// production against their need is the world's ratio of the good. Rules whose unit has fewer than
// 25 parts know no surplus (the days of need would be divided by nothing).
TEST(WorldTasksTest, AShortageAndASurplusGoodUnlessExcluded)
{
    struct Case {
        std::uint32_t surplusGood;
        std::uint32_t excluded; // 20: none
        std::vector<Offered> tasks;
        std::uint16_t barrel = 0; // the parts of a unit; 0: the data's
    };
    const Case cases[] = {
        {11, 20, {{4, 2}, {0, 11}}},
        {11, 2, {{0, 11}}},
        {11, 11, {{4, 2}}},
        {0, 20, {{4, 2}}},
        {11, 20, {{4, 2}}, 24},
        {11, 20, {{4, 2}, {0, 11}}, 25},
    };
    for (const Case& c : cases) {
        RuleWorld world(
            [&c](TestWorld& plan) {
                calamityWorld(plan, false);
                World& w = plan.world();
                if (c.excluded < 20) {
                    w.setSettingsFlags(w.settingsFlags() | 4096u << c.excluded);
                }
                Database::TradeContainer& market = *plan.townAt(0).market();
                market.setCountB(2, 1);
                market.setCountB(c.surplusGood, 20000);
                market.setGoods(c.surplusGood, 1'000'000, 10.0f);
                plan.officeAt(0).settings.slotGood[0] = 11;
                plan.officeAt(0).settings.worker[0] = 5;
            },
            RuleWorld::kNoRunAhead);
        world.run([&c](Server::ServerData& server, World& w) {
            if (c.barrel != 0) {
                const_cast<Shared::DataMgr&>(server.rules()).tradeSystem.barrelSize = c.barrel;
            }
            const Server::DbAccess::EldermanEventCounts none{};
            Server::DbAccess::checkMarketBalance(server, w, none);
            const float ratio = std::bit_cast<float>(w.markerIndex().worldValues().at(11));
            EXPECT_GT(ratio, 0.0f) << "the offices make good 11";
        });
        EXPECT_EQ(offered(world), c.tasks)
            << "surplus " << c.surplusGood << ", excluded " << c.excluded << ", unit " << c.barrel;
        EXPECT_TRUE(world.clientAgrees());
    }
}

// The weakest recently troubled sovereign below 0.2, the town longest short of goods without a
// famine (the first of equals), and a town site under research while none is being founded.
TEST(WorldTasksTest, AWeakSovereignALongShortageAndAResearchSite)
{
    for (const bool founding : {false, true}) {
        RuleWorld world(
            [founding](TestWorld& plan) {
                calamityWorld(plan, false);
                World& w = plan.world();
                const std::uint32_t now = w.worldTime();
                w.sovereigns().at(0)->setRatio(0.05f); // long untroubled
                w.sovereigns().at(1)->setRatio(0.15f);
                w.sovereigns().at(1)->setTownBattle(nullptr, now - 100);
                w.sovereigns().at(2)->setRatio(0.2f);
                w.sovereigns().at(2)->setTownBattle(nullptr, now - 100);
                const std::array<std::uint8_t, 3> counters = {30, 35, 30};
                for (std::size_t t = 0; t < counters.size(); ++t) {
                    Database::TownStatus& status = plan.townAt(t).status;
                    status.counterB = counters[t];
                    status.flagWord |= Database::TownStatus::kCounterBFlag | (t == 1 ? 0x1u : 0u);
                }
                w.markSiteForResearch(9);
                if (founding) {
                    w.research().secondIndex = 9;
                }
            },
            RuleWorld::kNoRunAhead);
        world.run([](Server::ServerData& server, World& w) {
            ASSERT_TRUE(w.researchSites().contains(9));
            const Server::DbAccess::EldermanEventCounts none{};
            Server::DbAccess::checkWeakSovereign(server, w, none);
            Server::DbAccess::checkTownFlagLevel(server, w, none);
            Server::DbAccess::checkResearchSites(server, w, none);
        });
        std::vector<Offered> expected = {{2, 2}, {1, 0}};
        if (!founding) {
            expected.push_back({13, 9});
        }
        EXPECT_EQ(offered(world), expected);
        EXPECT_TRUE(world.clientAgrees());
    }
}

// A known pirate clan (rank not 1, renown 1.0) is offered once a day, the first of them; seven
// pirate convoys under way call for the league's fleet.
TEST(WorldTasksTest, AKnownPirateAndSevenPirateConvoysAtSea)
{
    for (const std::uint32_t underWay : {6u, 7u}) {
        RuleWorld world(
            [underWay](TestWorld& plan) {
                calamityWorld(plan, false);
                plan.trader({.kind = Database::Trader::kFirstPirateKind})
                    .trader({.kind = Database::Trader::kFirstPirateKind});
                for (std::size_t p : {2u, 4u, 5u}) {
                    plan.traderAt(p).setOverallReputation(1.0f);
                }
                plan.traderAt(2).setRank(1); // a rank of 1 is no known pirate
                plan.traderAt(4).setRank(3);
                plan.traderAt(5).setRank(3);
                for (std::uint32_t i = 0; i < 7; ++i) {
                    plan.convoy({.owner = i < 4 ? 4u : 5u, .cell = {static_cast<std::uint16_t>(40 + 2 * i), 60},
                                 .ships = 1});
                }
                for (std::size_t c = 4; c < 4 + underWay; ++c) {
                    Database::Convoy& convoy = plan.convoyAt(c);
                    auto route = Core::makeRef<Database::Route>();
                    route->points() = {convoy.mover().cell(),
                                       {static_cast<std::uint16_t>(convoy.mover().cell().x + 5), 60}};
                    convoy.mover().setRoute(route.get(), false);
                }
            },
            RuleWorld::kNoRunAhead);
        const std::uint32_t known = world.look([](Server::ServerData& server, World& w) {
            const Server::DbAccess::EldermanEventCounts none{};
            Server::DbAccess::checkPirateStrength(server, w, none);
            return w.pirates().traders[0].at(1)->id();
        });
        std::vector<Offered> expected = {{9, known}};
        if (underWay == 7) {
            expected.push_back({7, 0});
        }
        EXPECT_EQ(offered(world), expected);
        EXPECT_TRUE(world.clientAgrees());
    }
}

// The least populous town without a mayor when the towns together are large enough, each of the
// five most populous of a low level, and the most populous town ready to rise.
TEST(WorldTasksTest, SmallLargeAndRisingTowns)
{
    for (const bool blocked : {false, true}) {
        RuleWorld world(
            [blocked](TestWorld& plan) {
                calamityWorld(plan, false);
                const std::array<std::uint32_t, 5> citizens = {8000, 6000, 500, 4000, 100};
                const std::array<std::uint32_t, 5> levels = {2, 0, 1, 3, 0};
                for (std::size_t t = 0; t < citizens.size(); ++t) {
                    plan.townAt(t).market()->setCountValue(citizens[t]);
                    plan.townAt(t).setRankValue(levels[t]);
                }
                if (blocked) {
                    plan.townAt(0).addFlags(0x4);
                }
            },
            RuleWorld::kNoRunAhead);
        world.run([](Server::ServerData& server, World& w) {
            const Server::DbAccess::EldermanEventCounts none{};
            Server::DbAccess::checkTownSizes(server, w, none);
        });
        std::vector<Offered> expected = {{5, 18}, {11, 1}, {11, 2}, {11, 18}};
        if (!blocked) {
            expected.push_back({12, 0});
        }
        EXPECT_EQ(offered(world), expected) << (blocked ? "town 0 may not rise" : "");
        EXPECT_TRUE(world.clientAgrees());
    }
}

// The world's day: the calamities, then the checks in their order, each only for a kind not
// running; a task of the world is due for the answer of a computer elder after 128 steps.
TEST(WorldTasksTest, TheWorldsDayChecksInOrderAndOffersNoRunningKindAgain)
{
    RuleWorld world(
        [](TestWorld& plan) {
            calamityWorld(plan, false);
            World& w = plan.world();
            plan.townAt(0).market()->setCountB(2, 1);
            w.sovereigns().at(1)->setRatio(0.15f);
            w.sovereigns().at(1)->setTownBattle(nullptr, w.worldTime() - 100);
            Database::TownStatus& status = plan.townAt(1).status;
            status.counterB = 40;
            status.flagWord |= Database::TownStatus::kCounterBFlag;
            w.markSiteForResearch(9);
            for (std::size_t t = 0; t < 5; ++t) {
                plan.townAt(t).setRankValue(3);
            }
            plan.townAt(4).market()->setCountValue(3000);
        },
        RuleWorld::kNoRunAhead);
    const std::uint32_t now = world.look([](Server::ServerData& server, World& w) {
        Server::runLogicEvent<World, Server::kWorldDailyTasks>(server, w, w.worldTime());
        return w.worldTime();
    });
    const std::vector<Offered> first = offered(world);
    EXPECT_EQ(first, (std::vector<Offered>{{4, 2}, {2, 2}, {1, 1}, {13, 9}}));
    world.run([now](Server::ServerData& server, World& w) {
        for (const Task* task : tasksOf(w)) {
            EXPECT_EQ(task->dueTime(), now + kComputerAnswer);
            EXPECT_EQ(task->waitingStep, now + kComputerAnswer);
        }
        Server::DbAccess::runWorldDailyTasks(server);
    });
    EXPECT_EQ(offered(world), first) << "every kind is running";
    EXPECT_TRUE(world.clientAgrees());
}

} // namespace
