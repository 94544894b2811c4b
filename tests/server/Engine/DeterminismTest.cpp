// A whole year on the bundled data: the server makes a new world from a seed, runs it ahead, hands
// it to a client and plays on with four players, who set up their houses in two towns, send their
// start convoys between them and trade each day; one player's convoy runs a trade route of three
// towns, another's arms itself, hunts other traders' convoys at sea and has its battles fought out
// by the rules; the players order a cart and make it a train, join a guild, donate to the church
// and build a house, hire a store keeper and set his trade, and call on the advisor and for
// research. The client, replaying only what the server's streams tell it, must end with the
// server's world; one seed must make the same game on every run, action stream by action stream;
// another seed another one.
#include "core/RefPtr.h"
#include "database/Battles/SeaBattle.h"
#include "database/DatabaseTypes.h"
#include "database/Fleet/Convoy.h"
#include "database/Fleet/Trek.h"
#include "database/TownMap/Building.h"
#include "database/Towns/Town.h"
#include "database/Trade/AutoTradeLogic.h"
#include "database/Trade/StoreKeeper.h"
#include "database/Traders/Guild.h"
#include "database/Traders/Office.h"
#include "database/Traders/Trader.h"
#include "database/World/World.h"
#include "server/Engine/ServerData.h"
#include "server/Engine/Simulation.h"
#include "services/serialization/ObjectBytes.h"
#include "shared/Data/Files/DataMgr.h"
#include "shared/DbAction/Convoy/ConvoyChanges.h"
#include "shared/Map/NavMapCreator.h"
#include "shared/Names/NameMgr.h"
#include "support/DataSetTownMaps.h"
#include "support/FourPlayerPlay.h"
#include "support/FourPlayers.h"
#include "support/ServerThreadHarness.h"
#include "support/Singletons.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace {

constexpr std::uint32_t kStepsPerDay = 256;
// One step a frame, as a game at normal speed runs.
constexpr std::uint32_t kStepsPerPass = 1;
constexpr int kDays = 365;
// The other seed's game only has to differ.
constexpr int kOtherDays = 10;

// 64-bit FNV-1a over the bytes, carried on from an earlier value.
std::uint64_t digest(const std::vector<std::uint8_t>& bytes, std::uint64_t value = 0xcbf29ce484222325ull)
{
    for (const std::uint8_t byte : bytes) {
        value = (value ^ byte) * 0x100000001b3ull;
    }
    return value;
}

// What one game left behind.
struct Game {
    std::vector<std::uint64_t> dayDigests; // the action streams of each day
    std::uint64_t world = 0;               // the server's save form at the end
    std::uint32_t firstStep = 0; // when the play began
    std::uint32_t step = 0;      // and ended
    std::size_t convoys = 0;
    std::size_t players = 0;       // traders of the players' kind, each with an office
    std::size_t playerVoyages = 0; // the players' convoys sent out
    std::size_t routeStops = 0;    // of the route seat's convoy at the end
    bool routeRunning = false;     // and whether it still runs its route
    bool followed = false;         // the follow seat's convoy pursued another after the orders of some day
    std::size_t battlesDecided = 0; // the seats' decisions on their battles
    std::size_t battlesLeft = 0;    // battles of a seat's convoy at the end
    bool trainFormed = false;       // the cart seat ran a cart train at a day's end
    bool houseBuilt = false;        // the guild seat's office holds its house at the end
    bool joinedGuild = false;       // the guild seat is a member of its home town's guild at the end
    bool donated = false;           // its home town's donations rose with some day's orders
    bool keeperTrades = false;      // the keeper seat's store keeper holds the seat's order at the end
};

// The bundled rules, names and navigation map, shared by the games of one test.
class DeterminismTest : public ::testing::Test {
protected:
    DeterminismTest()
    {
        Database::registerDatabaseTypes(m_singletons.library());
        TestSupport::readDataSetRules(*m_rules);
        const std::set<std::string> keys = TestSupport::shippedTextKeys();
        m_names->init([&keys](const char* key) { return keys.count(key) != 0; });
        const std::string bitmap = TestSupport::readDataSetFile("map.bmp");
        m_nav->buildFromBitmap(reinterpret_cast<const std::uint8_t*>(bitmap.data()), bitmap.size());
    }

    // A new free game of the seed, run ahead, then the days; the client must hold the server's
    // world at the end.
    Game play(std::uint32_t seed, int days)
    {
        Game game;
        TestSupport::ServerThreadHarness harness(*m_rules, kStepsPerPass,
                                                 {.navMap = m_nav.get(), .names = m_names.get()});
        harness.onServer([seed](Server::ServerData& server) { server.startNewGame({}, seed); });
        const int aheadPasses = static_cast<int>(m_rules->gameRules.preSteps);
        for (int pass = 0; pass < aheadPasses && harness.client().world() == nullptr; ++pass) {
            harness.runPasses(1);
        }
        EXPECT_NE(harness.client().world(), nullptr) << "the client never took the world over";
        std::vector<TestSupport::FourPlayers::Order> orders;
        harness.onServer([&game, &orders](Server::ServerData& server) {
            server.setPauseReasons(0);
            game.firstStep = server.simulation().currentStep();
            TestSupport::FourPlayers::seat(server);
            orders = TestSupport::FourPlayers::createOrders(server);
        });
        EXPECT_EQ(orders.size(), TestSupport::FourPlayers::kSeats);
        send(harness, orders);

        // Only the days' streams count, and nothing looks at what the client read.
        (void)harness.takeStreams();
        harness.forgetClientActions();
        std::uint32_t dayEnd = game.firstStep;
        for (int day = 0; day < days; ++day) {
            std::uint8_t donations = 0;
            harness.onServer([&orders, &donations, day](Server::ServerData& server) {
                orders = TestSupport::FourPlayers::dayOrders(server, static_cast<std::uint32_t>(day));
                donations = guildTown(server) != nullptr ? guildTown(server)->byteB() : 0;
            });
            game.playerVoyages += voyages(orders);
            send(harness, orders);
            // The day's orders are carried out in its first pass; a pursuit may end within the day.
            harness.runPasses(1);
            harness.onServer([&game, donations](Server::ServerData& server) {
                const Database::Convoy* convoy = firstConvoy(server, TestSupport::FourPlayers::kFollowSeat);
                game.followed = game.followed || (convoy != nullptr && convoy->state() == Shared::kOrderFollowing);
                const Database::Town* town = guildTown(server);
                game.donated = game.donated || (town != nullptr && town->byteB() > donations);
            });
            // The frame that lifts the pause makes up no time; every later frame runs its steps,
            // unless the game waits for a seat's battle: the seat decides, and the day goes on.
            dayEnd += kStepsPerDay - (day == 0 ? kStepsPerPass : 0);
            playUntil(harness, dayEnd, game);
            harness.onServer([&game](Server::ServerData& server) {
                if (const Database::Trader* trader = seatTrader(server, TestSupport::FourPlayers::kCartSeat)) {
                    game.trainFormed = game.trainFormed || !trader->treks.empty();
                }
            });
            std::uint64_t value = digest({});
            for (const auto& stream : harness.takeStreams()) {
                value = digest(stream, value);
            }
            game.dayDigests.push_back(value);
        }
        // The clock stops; what the records hold that no client looked at yet goes once, and the
        // client must then have the server's world.
        harness.onServer([](Server::ServerData& server) {
            server.setPauseReasons(server.pauseReasons() | Server::ServerData::kSystemPause);
        });
        harness.forceSyncAll();
        harness.runPasses(1);
        EXPECT_TRUE(harness.compareWorlds()) << "seed " << seed;
        harness.onServer([&game](Server::ServerData& server) {
            const Database::World* world = server.simulation().world();
            ASSERT_NE(world, nullptr);
            std::vector<std::uint8_t> bytes;
            Serialization::saveObjectToBytes(bytes, world);
            game.world = digest(bytes);
            game.step = world->worldTime();
            if (const Database::Convoy* convoy = firstConvoy(server, TestSupport::FourPlayers::kRouteSeat)) {
                game.routeStops = convoy->autoTradeLogic() != nullptr ? convoy->autoTradeLogic()->stopCount() : 0;
                game.routeRunning = convoy->state() == Shared::kOrderTradeRoute;
            }
            for (const auto& battle : world->seaBattles()) {
                game.battlesLeft += battle && seatsBattle(server, *battle) ? 1 : 0;
            }
            if (const Database::Trader* trader = seatTrader(server, TestSupport::FourPlayers::kGuildSeat)) {
                for (const auto& office : trader->offices) {
                    if (!office) {
                        continue;
                    }
                    for (const auto& building : office->buildings) {
                        game.houseBuilt = game.houseBuilt ||
                                          (building && building->type == TestSupport::FourPlayers::kHouseType);
                    }
                }
            }
            if (const Database::Trader* trader = seatTrader(server, TestSupport::FourPlayers::kGuildSeat)) {
                const Database::Town* town = guildTown(server);
                game.joinedGuild = town != nullptr && town->guild && town->guild->findMember(trader) != nullptr;
            }
            if (const Database::Trader* trader = seatTrader(server, TestSupport::FourPlayers::kKeeperSeat)) {
                for (const auto& office : trader->offices) {
                    const Database::StoreKeeper* keeper = office ? office->storeKeeper.get() : nullptr;
                    game.keeperTrades = game.keeperTrades ||
                                        (keeper != nullptr &&
                                         keeper->order(TestSupport::FourPlayers::kKeeperGood).amount0 ==
                                             TestSupport::FourPlayers::kKeeperAmount);
                }
            }
            for (const auto& trader : world->traders()) {
                game.convoys += trader->convoys.size();
                if (trader->kind == Database::Trader::kHumanPlayer && !trader->offices.empty()) {
                    ++game.players;
                }
            }
        });
        return game;
    }

    static void send(TestSupport::ServerThreadHarness& harness, const std::vector<TestSupport::FourPlayers::Order>& orders)
    {
        TestSupport::sendOrders(harness, orders);
    }

    void playUntil(TestSupport::ServerThreadHarness& harness, std::uint32_t step, Game& game)
    {
        game.battlesDecided += TestSupport::playUntil(harness, step, {.stepsPerPass = kStepsPerPass, .chunk = 0, .afterPasses = {}});
    }

    static Database::Trader* seatTrader(Server::ServerData& server, std::uint8_t seat)
    {
        const Server::ClientRecord* client = server.clients().at(seat);
        return client != nullptr ? client->trader.get() : nullptr;
    }

    static const Database::Convoy* firstConvoy(Server::ServerData& server, std::uint8_t seat)
    {
        const Database::Trader* trader = seatTrader(server, seat);
        return trader != nullptr && !trader->convoys.empty() ? trader->convoys.front().get() : nullptr;
    }

    // The guild seat's home town.
    static const Database::Town* guildTown(Server::ServerData& server)
    {
        const Database::Trader* trader = seatTrader(server, TestSupport::FourPlayers::kGuildSeat);
        const Database::World* world = server.simulation().world();
        return trader != nullptr && world != nullptr && world->towns().size() > 1 ? world->towns()[1].get() : nullptr;
    }

    static bool seatsBattle(Server::ServerData& server, const Database::SeaBattle& battle)
    {
        for (std::uint8_t seat = 0; seat < TestSupport::FourPlayers::kSeats; ++seat) {
            const Database::Trader* trader = seatTrader(server, seat);
            for (const Database::Convoy* party : {battle.firstParty(), battle.secondParty()}) {
                if (trader != nullptr && party != nullptr && party->owner() == trader) {
                    return true;
                }
            }
        }
        return false;
    }

    // The orders that send a convoy out.
    static std::size_t voyages(const std::vector<TestSupport::FourPlayers::Order>& orders)
    {
        std::size_t count = 0;
        for (const auto& order : orders) {
            count += order.sends;
        }
        return count;
    }

    TestSupport::FreshSingletons m_singletons;
    Core::RefPtr<Shared::DataMgr> m_rules = Core::makeRef<Shared::DataMgr>();
    Core::RefPtr<Shared::NameMgr> m_names = Core::makeRef<Shared::NameMgr>();
    Core::RefPtr<Shared::NavMapCreator> m_nav = Core::makeRef<Shared::NavMapCreator>();
};

TEST_F(DeterminismTest, OneSeedPlaysOneGameAndTheClientEndsWithTheServersWorld)
{
    const Game first = play(5489, kDays);
    ASSERT_FALSE(HasFailure());
    ASSERT_EQ(first.dayDigests.size(), static_cast<std::size_t>(kDays));
    // The frame that lifts the pause makes up no time; every later frame runs its steps.
    EXPECT_EQ(first.step - first.firstStep, kDays * kStepsPerDay - kStepsPerPass) << "the days were played";
    EXPECT_GT(first.convoys, 0u);
    EXPECT_EQ(first.players, TestSupport::FourPlayers::kSeats) << "every seat set up its house";
    EXPECT_GT(first.playerVoyages, TestSupport::FourPlayers::kSeats) << "the start convoys sailed to and fro";
    EXPECT_EQ(first.routeStops, TestSupport::FourPlayers::kRouteStops) << "the route has its three towns";
    EXPECT_TRUE(first.routeRunning) << "and the convoy still runs it";
    EXPECT_TRUE(first.followed) << "the follower took up its pursuit";
    // Fought out by the rules, then wound up: at least two decisions, and no battle of a seat is
    // left waiting.
    EXPECT_GE(first.battlesDecided, 2u) << "the pursuit ended in a battle the seat decided";
    EXPECT_EQ(first.battlesLeft, 0u);
    EXPECT_TRUE(first.trainFormed) << "the cart ordered at the depot became a train";
    EXPECT_TRUE(first.joinedGuild);
    EXPECT_TRUE(first.houseBuilt) << "the guild member built its house";
    EXPECT_TRUE(first.donated);
    EXPECT_TRUE(first.keeperTrades) << "the store keeper took the seat's setting";

    const Game second = play(5489, kDays);
    EXPECT_EQ(second.dayDigests, first.dayDigests) << "the same streams, day by day";
    EXPECT_EQ(second.world, first.world) << "the same world";

    const Game other = play(5490, kOtherDays);
    EXPECT_NE(other.world, first.world) << "another seed, another world";
    EXPECT_NE(other.dayDigests, std::vector<std::uint64_t>(first.dayDigests.begin(),
                                                          first.dayDigests.begin() + kOtherDays));
}

} // namespace

