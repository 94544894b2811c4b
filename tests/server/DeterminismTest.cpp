// A whole game on the bundled data: the server makes a new world from a seed, runs it ahead, hands
// it to a client and plays on with four players, who set up their houses in two towns, send their
// start convoys between them and trade each day; one player's convoy runs a trade route of three
// towns and another's follows another trader's convoy at sea. The client, replaying only what the
// server's streams tell it, must end with the server's world; one seed must make the same game on
// every run, action stream by action stream; another seed another one.
#include "core/RefPtr.h"
#include "database/DatabaseTypes.h"
#include "database/Fleet/Convoy.h"
#include "database/Trade/AutoTradeLogic.h"
#include "database/Traders/Trader.h"
#include "database/World/World.h"
#include "server/ServerData.h"
#include "server/Simulation.h"
#include "services/serialization/ObjectBytes.h"
#include "shared/DbAction/Convoy/ConvoyChanges.h"
#include "shared/Data/Files/DataMgr.h"
#include "shared/Map/NavMapCreator.h"
#include "shared/Names/NameMgr.h"
#include "support/DataSetTownMaps.h"
#include "support/FourPlayers.h"
#include "support/ReplacedInstance.h"
#include "support/ServerThreadHarness.h"
#include "support/Singletons.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace {

constexpr std::uint32_t kStepsPerDay = 256;
// One step a frame: the client double replays a frame's stream exactly only then, and the players'
// convoys set sail in the middle of frames.
constexpr std::uint32_t kStepsPerPass = 1;
constexpr int kDays = 30;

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
    Game play(std::uint32_t seed)
    {
        Game game;
        TestSupport::ServerThreadHarness harness(*m_rules, kStepsPerPass);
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

        std::size_t seen = harness.streams().size();
        for (int day = 0; day < kDays; ++day) {
            harness.onServer([&orders, day](Server::ServerData& server) {
                orders = TestSupport::FourPlayers::dayOrders(server, static_cast<std::uint32_t>(day));
            });
            game.playerVoyages += voyages(orders);
            send(harness, orders);
            // The day's orders are carried out in its first pass; a pursuit may end within the day.
            harness.runPasses(1);
            harness.onServer([&game](Server::ServerData& server) {
                const Database::Convoy* convoy = firstConvoy(server, TestSupport::FourPlayers::kFollowSeat);
                game.followed = game.followed || (convoy != nullptr && convoy->state() == Shared::kOrderFollowing);
            });
            harness.runPasses(static_cast<int>(kStepsPerDay / kStepsPerPass) - 1);
            const std::vector<std::vector<std::uint8_t>> streams = harness.streams();
            std::uint64_t value = digest({});
            for (std::size_t i = seen; i < streams.size(); ++i) {
                value = digest(streams[i], value);
            }
            seen = streams.size();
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
        for (const auto& order : orders) {
            if (order.peer) {
                harness.sendFromPeer(*order.peer, order.stream);
            } else {
                harness.sendFromHost(order.stream);
            }
        }
    }

    static const Database::Convoy* firstConvoy(Server::ServerData& server, std::uint8_t seat)
    {
        const Server::ClientRecord* client = server.clients().at(seat);
        const Database::Trader* trader = client != nullptr ? client->trader.get() : nullptr;
        return trader != nullptr && !trader->convoys.empty() ? trader->convoys.front().get() : nullptr;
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
    TestSupport::ReplacedInstance<Shared::NameMgr> m_installedNames{m_names.get()};
    Core::RefPtr<Shared::NavMapCreator> m_nav = Core::makeRef<Shared::NavMapCreator>();
    TestSupport::ReplacedInstance<Shared::NavMap> m_installedNav{m_nav.get()};
};

TEST_F(DeterminismTest, OneSeedPlaysOneGameAndTheClientEndsWithTheServersWorld)
{
    const Game first = play(5489);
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

    const Game second = play(5489);
    EXPECT_EQ(second.dayDigests, first.dayDigests) << "the same streams, day by day";
    EXPECT_EQ(second.world, first.world) << "the same world";

    const Game other = play(5490);
    EXPECT_NE(other.world, first.world) << "another seed, another world";
    EXPECT_NE(other.dayDigests, first.dayDigests);
}

} // namespace
