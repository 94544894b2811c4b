// The game's client keeps a copy of the server's world that is the server's at every pass, in
// motion: the bundled world with the four seats at play, the server on its thread running one or
// eight steps a pass, and every batch it writes read by the real client object's receive queue
// (as the host's own client reads it, or checked, as a joined client reads its host's) and
// applied in the client's frame. Every few passes the records the server holds that no client
// looked at yet go out once, and then the client's world must be the server's record by record
// and field by field, its ids the server's, and what the rules read beside the saved fields (the
// markets' price curves, the convoys and treks on the sea map) the same.
#include "client/Action/Receive/ReceiveActionQueue.h"
#include "client/Client.h"
#include "client/Simulation/ClientSeaMap.h"
#include "client/Simulation/Simulation.h"
#include "core/RefPtr.h"
#include "database/DatabaseTypes.h"
#include "database/Fleet/Convoy.h"
#include "database/Fleet/Trek.h"
#include "database/Towns/Town.h"
#include "database/Traders/Trader.h"
#include "database/Trade/TradeContainer.h"
#include "database/World/World.h"
#include "server/Engine/ServerData.h"
#include "server/Engine/Simulation.h"
#include "server/World/ServerSeaMap.h"
#include "services/serialization/TypeLibrary.h"
#include "shared/Data/Files/DataMgr.h"
#include "shared/DbAccess/GoodsTrade.h"
#include "database/GameNumbers.h"
#include "shared/Map/NavMapCreator.h"
#include "shared/Map/SeaMap.h"
#include "shared/Map/SeaMapIndex.h"
#include "shared/Names/NameMgr.h"
#include "shared/SharedTypes.h"
#include "support/ClientHarness.h"
#include "support/DataSetTownMaps.h"
#include "support/FourPlayerPlay.h"
#include "support/FourPlayers.h"
#include "support/ServerThreadHarness.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <iostream>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

constexpr std::uint32_t kSeed = 1;
constexpr std::uint32_t kStepsPerDay = 256;
constexpr int kDays = 30;

struct ReplicaCase {
    const char* name;
    std::uint32_t stepsPerPass;
    // The passes between two comparisons.
    int comparePasses;
    // The client reads the batches checked, as a joined client reads its host's.
    bool joined;
};

std::string caseName(const ::testing::TestParamInfo<ReplicaCase>& info) { return info.param.name; }

// What the rules read of a world beside its saved fields, one line each: every market's price
// curve of every good, then the convoys and treks on the sea map.
std::vector<std::string> ruleReadings(const Database::World& world, const Shared::SeaMap* seaMap)
{
    std::vector<std::string> lines;
    for (const auto& town : world.towns()) {
        const Database::TradeContainer* market = town ? town->market() : nullptr;
        if (market == nullptr) {
            continue;
        }
        for (std::uint32_t good = 0; good < Database::kGoodCount; ++good) {
            std::ostringstream line;
            line << "town " << static_cast<unsigned>(town->index) << " good " << good << " curve";
            for (const float factor : Shared::DbAccess::priceCurve(*market, good, world)) {
                line << ' ' << factor;
            }
            lines.push_back(line.str());
        }
    }
    const Shared::SeaMapIndex* index = seaMap != nullptr ? seaMap->index() : nullptr;
    std::ostringstream convoys;
    convoys << "convoys on the sea map:";
    std::ostringstream treks;
    treks << "treks on the way:";
    if (index != nullptr) {
        // Which convoys and treks are on the way; the order a side's index holds them in comes
        // from the order they set out in, which a copy taken over whole cannot know.
        std::vector<std::uint32_t> ids;
        for (const auto& convoy : index->convoys()) {
            ids.push_back(convoy ? convoy->id() : 0u);
        }
        std::sort(ids.begin(), ids.end());
        for (const std::uint32_t id : ids) {
            convoys << ' ' << id;
        }
        ids.clear();
        for (const auto& trek : index->objects()) {
            ids.push_back(trek ? trek->id() : 0u);
        }
        std::sort(ids.begin(), ids.end());
        for (const std::uint32_t id : ids) {
            treks << ' ' << id;
        }
    } else {
        convoys << " no sea map";
    }
    lines.push_back(convoys.str());
    lines.push_back(treks.str());
    return lines;
}

::testing::AssertionResult sameReadings(const std::vector<std::string>& server, const std::vector<std::string>& client)
{
    for (std::size_t i = 0; i < server.size() || i < client.size(); ++i) {
        const std::string mine = i < client.size() ? client[i] : "(none)";
        const std::string theirs = i < server.size() ? server[i] : "(none)";
        if (mine != theirs) {
            return ::testing::AssertionFailure() << "server: " << theirs << "; client: " << mine;
        }
    }
    return ::testing::AssertionSuccess();
}

class ReplicaTest : public ::testing::TestWithParam<ReplicaCase> {
protected:
    ReplicaTest()
    {
        Database::registerDatabaseTypes(*Serialization::TypeLibrary::instance());
        Shared::registerSharedTypes(*Serialization::TypeLibrary::instance());
        // The bundled rules as they stand, their run ahead to the start day too.
        TestSupport::readDataSetRules(*m_rules);
        const std::set<std::string> keys = TestSupport::shippedTextKeys();
        m_names->init([&keys](const char* key) { return keys.count(key) != 0; });
        const std::string bitmap = TestSupport::readDataSetFile("map.bmp");
        m_nav->buildFromBitmap(reinterpret_cast<const std::uint8_t*>(bitmap.data()), bitmap.size());
        // The client applies what it reads with the game's rule tables and maps.
        m_client.client->setRules(m_rules.get());
        m_client.client->setNavMap(m_nav.get());
        m_client.client->setNames(m_names.get());
    }

    ~ReplicaTest() override { m_client.client->shutdown(); }

    Client::Client::Data& client() { return *m_client.client; }

    // The batches the passes wrote, read by the client's receive queue one by one, each applied
    // in a frame of the client's.
    void feed(TestSupport::ServerThreadHarness& harness)
    {
        for (const auto& stream : harness.takeStreams()) {
            Client::ReceiveActionQueue& queue = *client().getReceiveQueue();
            if (GetParam().joined) {
                const Shared::ActionStreamResult result = queue.deserializePeer(stream, *client().getTranslation());
                ASSERT_TRUE(result.ok()) << "a batch of the host's was refused: " << result.describe();
            } else {
                queue.deserialize(stream, *client().getTranslation());
            }
            m_client.frame();
            ++m_batches;
        }
    }

    // What the records hold that no client looked at yet goes out in one more pass; then the
    // client's copy must be the server's.
    void check(TestSupport::ServerThreadHarness& harness)
    {
        harness.forceSyncAll();
        harness.runPasses(1);
        feed(harness);
        if (::testing::Test::HasFatalFailure() || m_failed) {
            return;
        }
        ++m_checks;
        Client::Simulation& simulation = *client().getSimulation();
        harness.onServer([&](Server::ServerData& server) {
            const Database::World* world = server.simulation().world();
            const std::uint32_t step = world != nullptr ? world->worldTime() : 0;
            ::testing::AssertionResult same = TestSupport::ServerThreadHarness::compareWorldWith(
                server, simulation.world(), *client().getTranslation());
            if (same && world != nullptr && simulation.world() != nullptr) {
                same = sameReadings(ruleReadings(*world, &server.seaMap()),
                                    ruleReadings(*simulation.world(), simulation.seaMap().model()));
            }
            if (!same) {
                m_failed = true;
                ADD_FAILURE() << "at step " << step << " (check " << m_checks << ", batch " << m_batches
                              << "): " << same.message();
            }
        });
    }

    // The core runs first: the rule tables hold records of its memory. They go before it, once
    // the client that holds on to them is shut down.
    TestSupport::ClientHarness m_client;
    Core::RefPtr<Shared::DataMgr> m_rules = Core::makeRef<Shared::DataMgr>();
    Core::RefPtr<Shared::NameMgr> m_names = Core::makeRef<Shared::NameMgr>();
    Core::RefPtr<Shared::NavMapCreator> m_nav = Core::makeRef<Shared::NavMapCreator>();
    std::size_t m_batches = 0;
    std::size_t m_checks = 0;
    bool m_failed = false; // the first difference is reported, the game then stops
};

TEST_P(ReplicaTest, TheClientsCopyIsTheServersWorldAtEveryCheckOfAMonthsPlay)
{
    ASSERT_TRUE(m_client.coreStarted());
    ASSERT_TRUE(m_client.start());
    const ReplicaCase& param = GetParam();
    TestSupport::ServerThreadHarness harness(*m_rules, param.stepsPerPass,
                                             {.navMap = m_nav.get(), .names = m_names.get()});
    harness.forgetClientActions();
    harness.onServer([](Server::ServerData& server) { server.startNewGame({}, kSeed); });
    const int aheadPasses = static_cast<int>(m_rules->gameRules.preSteps) + 1;
    for (int pass = 0; pass < aheadPasses && client().getSimulation()->world() == nullptr; ++pass) {
        harness.runPasses(1);
        feed(harness);
    }
    ASSERT_NE(client().getSimulation()->world(), nullptr) << "the client never took the world over";
    ASSERT_NE(client().getSimulation()->seaMap().model(), nullptr);

    std::uint32_t firstStep = 0;
    std::vector<TestSupport::FourPlayers::Order> orders;
    harness.onServer([&](Server::ServerData& server) {
        server.setPauseReasons(0);
        firstStep = server.simulation().currentStep();
        TestSupport::FourPlayers::seat(server);
        orders = TestSupport::FourPlayers::createOrders(server);
    });
    TestSupport::sendOrders(harness, orders);
    check(harness);

    const TestSupport::PlayPace pace{.stepsPerPass = param.stepsPerPass,
                                     .chunk = param.comparePasses,
                                     .afterPasses = [&] { check(harness); }};
    std::size_t battlesDecided = 0;
    for (int day = 0; day < kDays && !m_failed && !HasFatalFailure(); ++day) {
        harness.onServer([&orders, day](Server::ServerData& server) {
            orders = TestSupport::FourPlayers::dayOrders(server, static_cast<std::uint32_t>(day));
        });
        // The day's orders go with the first pass of the day, which steps as any other.
        TestSupport::sendOrders(harness, orders);
        battlesDecided += TestSupport::playUntil(harness, firstStep + (static_cast<std::uint32_t>(day) + 1) * kStepsPerDay,
                                                 pace);
    }
    EXPECT_FALSE(m_failed);
    EXPECT_GE(m_checks, static_cast<std::size_t>(kDays)) << "checked at least once a day";
    // The game the copy followed was one in motion: the seats' convoys sailed and traded.
    std::size_t convoys = 0;
    harness.onServer([&convoys](Server::ServerData& server) {
        for (const auto& trader : server.simulation().world()->traders()) {
            convoys += trader && trader->kind == Database::Trader::kHumanPlayer ? trader->convoys.size() : 0;
        }
    });
    EXPECT_GE(convoys, 1u);
    std::cout << "[ replica ] " << param.name << ": " << m_batches << " batches, " << m_checks << " checks, "
              << battlesDecided << " battle decisions\n";
}

INSTANTIATE_TEST_SUITE_P(Passes, ReplicaTest,
                         ::testing::Values(ReplicaCase{"OneStepAPass", 1, 32, false},
                                           ReplicaCase{"EightStepsAPass", 8, 4, false},
                                           ReplicaCase{"JoinedOneStepAPass", 1, 32, true},
                                           ReplicaCase{"JoinedEightStepsAPass", 8, 4, true}),
                         caseName);

} // namespace
