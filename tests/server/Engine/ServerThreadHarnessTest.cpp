// The server on its own thread: a new game handed to a client double whole, steps owed by the
// injected clock, and a peer whose request stream is refused while the host goes on.
#include "database/DatabaseTypes.h"
#include "platform/os/Thread.h"
#include "shared/Data/Files/DataMgr.h"
#include "support/ServerThreadHarness.h"
#include "support/Singletons.h"
#include "support/TestWorld.h"

#include <gtest/gtest.h>

namespace {

using TestSupport::ServerThreadHarness;

class ServerThreadHarnessTest : public ::testing::Test {
protected:
    ServerThreadHarnessTest()
    {
        Database::registerDatabaseTypes(m_singletons.library());
        m_rules->gameRules.gameSpeeds[2] = 10;
        m_rules->gameRules.preSteps = 256;
    }

    // A new game of two towns, run until the client has it.
    void startGame(ServerThreadHarness& harness)
    {
        harness.onServer([](Server::ServerData& server) {
            server.simulation().setWorldCreator([](Server::ServerData&, std::uint32_t step, const Shared::NewGameSettings&) {
                return TestSupport::TestWorld().time(step).town({}).town({.region = 1}).build();
            });
            server.startNewGame({});
        });
        harness.runPasses(6);
    }

    TestSupport::FreshSingletons m_singletons;
    Core::RefPtr<Shared::DataMgr> m_rules = Core::makeRef<Shared::DataMgr>();
};

TEST_F(ServerThreadHarnessTest, ANewGameReachesTheClientWholeAndRuns)
{
    ServerThreadHarness harness(*m_rules, 3);
    harness.onServer([](Server::ServerData& server) {
        EXPECT_EQ(os::currentThreadName(), "server");
        EXPECT_TRUE(server.initialised());
    });
    startGame(harness);
    ASSERT_NE(harness.client().world(), nullptr);
    EXPECT_EQ(harness.client().paused(), std::optional<bool>(false));
    std::uint32_t before = 0;
    harness.onServer([&](Server::ServerData& server) { before = server.simulation().currentStep(); });
    harness.runPasses(4);
    std::uint32_t after = 0;
    harness.onServer([&](Server::ServerData& server) { after = server.simulation().currentStep(); });
    EXPECT_EQ(after - before, 12u) << "three steps owed in every pass";
    EXPECT_EQ(harness.client().world()->worldTime(), after) << "the client follows the time actions";
}

TEST_F(ServerThreadHarnessTest, APeersRefusedStreamDropsThePeerAndTheHostGoesOn)
{
    ServerThreadHarness harness(*m_rules);
    startGame(harness);
    harness.sendFromPeer(0xABCDEF, {116}); // the host's own developer command
    harness.sendFromPeer(0x123456, {});
    harness.runPasses(2);
    EXPECT_EQ(harness.droppedPeers(), (std::vector<std::uint64_t>{0xABCDEF}));
    std::uint32_t step = 0;
    harness.onServer([&](Server::ServerData& server) { step = server.simulation().currentStep(); });
    harness.runPasses(3);
    std::uint32_t later = 0;
    harness.onServer([&](Server::ServerData& server) { later = server.simulation().currentStep(); });
    EXPECT_GT(later, step);
}

} // namespace
