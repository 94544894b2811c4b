// The server's game life cycle and frame: the start step of a new game, running a new world
// forward to it in batches whose actions nobody sees, the frame that hands the world to the
// clients, steps owed by real time, pauses, loading and ending a game.
#include "server/ServerFixture.h"

#include "database/DatabaseTypes.h"
#include "database/Events/EventTownPetition.h"
#include "database/SeaMap/Flotsam.h"
#include "database/TownMap/TownSiteSet.h"
#include "server/Engine/SystemActions.h"
#include "server/World/EventRules.h"
#include "server/World/WorldInfoUpdate.h"
#include "services/serialization/ObjectBytes.h"
#include "support/Singletons.h"
#include "support/TestWorld.h"

#include <gtest/gtest.h>

namespace {

using Bytes = std::vector<std::uint8_t>;
using ServerTest::ServerFixture;

TEST(ServerStartStep, FromTheRulesStartDateAndTheStepsRunBeforeIt)
{
    struct Case {
        const char* name;
        std::uint16_t year;
        std::uint8_t month;
        std::uint8_t day;
        std::uint32_t preSteps;
        std::uint32_t start;
    };
    const Case cases[] = {
        {"1 April 1350", 1350, 4, 1, 23040, 126167040},
        {"year 0: the steps run before it and a day, cut to its day", 0, 1, 1, 23100, 23296},
        {"31 April is 1 May", 1350, 4, 31, 23040, 126167040 + 30 * 256},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto rules = Core::makeRef<Shared::DataMgr>();
        rules->gameRules.startYear = c.year;
        rules->gameRules.startMonth = c.month;
        rules->gameRules.startDay = c.day;
        rules->gameRules.preSteps = c.preSteps;
        EXPECT_EQ(Server::ServerData::startStepOf(*rules), c.start);
    }
}

class ServerDataTest : public ServerFixture {
protected:
    ServerDataTest()
    {
        Database::registerDatabaseTypes(m_singletons.library());
        m_rules->gameRules.gameSpeeds[2] = 10; // steps a second at the normal speed
        m_server.simulation().setWorldCreator([this](Server::ServerData&, std::uint32_t step, const Shared::NewGameSettings&) {
            m_createdAt = step;
            return TestSupport::TestWorld().time(step).town({}).build();
        });
        m_server.sendQueue().setOwner(nullptr);
        m_server.initialize(frameAt(0));
    }
    ~ServerDataTest() override { m_server.shutdown(); }

    // A frame at a count of ticks of a clock of 1000 ticks a second.
    static Shared::TimeInfo frameAt(std::uint64_t ticks)
    {
        return {static_cast<float>(ticks) / 1000.0f, ticks, 1000};
    }
    Bytes frame(std::uint64_t ticks)
    {
        Bytes stream;
        m_server.update(frameAt(ticks), stream);
        return stream;
    }

    TestSupport::FreshSingletons m_singletons;
    std::uint32_t m_createdAt = 0;
};

TEST_F(ServerDataTest, ANewWorldRunsForwardUnseenAndThenGoesToTheClientsWhole)
{
    m_server.startNewGame({});
    EXPECT_EQ(m_createdAt, 126144000u);
    EXPECT_TRUE(m_server.preSimulating());
    EXPECT_EQ(m_server.pauseReasons(), 1u);
    for (int batch = 1; batch <= 360; ++batch) {
        ASSERT_TRUE(frame(0).empty()) << "frame " << batch;
        ASSERT_EQ(m_server.simulation().currentStep(), 126144000u + 64u * static_cast<std::uint32_t>(batch));
    }
    const Bytes handover = frame(0);
    EXPECT_EQ(m_server.simulation().currentStep(), 126167040u) << "no step in the frame that hands the world over";
    ASSERT_GE(handover.size(), 2u + 5 + 4 + 3);
    EXPECT_EQ(Bytes(handover.begin(), handover.begin() + 3), (Bytes{0x83, 0x02, 0x7D}));
    const std::uint32_t blob = handover[3] | handover[4] << 8 | handover[5] << 16 | static_cast<std::uint32_t>(handover[6]) << 24;
    ASSERT_GE(handover.size(), 7u + blob + 4 + 3);
    EXPECT_EQ(Bytes(handover.begin() + 7 + blob, handover.begin() + 7 + blob + 7),
              (Bytes{0xFE, 0xAF, 0xDE, 0xBA, 0x81, 0x82, 0x00}));
    // The world's site sets, marked when the world was made, follow in the frame's synchronisation.
    // Each set goes as its count of words in use, then the words (all clear); how many words are
    // in use is the process's site count, which the first rule tables read in the process fix.
    Bytes sync{0x80, 0x00, 0x00, 0x40, 0x00, 0x18, 0x00, 0x00, 0x00};
    for (int set = 0; set < 2; ++set) {
        const auto words = static_cast<std::uint8_t>(Database::TownSiteSet::wordsInUse());
        sync.push_back(words);
        sync.insert(sync.end(), 4u * words, 0x00);
    }
    sync.insert(sync.end(), {0xFE, 0xAF, 0xDE, 0xBA});
    EXPECT_EQ(Bytes(handover.begin() + 7 + blob + 7, handover.end()), sync);
    EXPECT_FALSE(m_server.preSimulating());
    EXPECT_EQ(m_server.pauseReasons(), 0u);

    // The towns' information is brought up to date a second after the start, then every ten.
    const auto* update = dynamic_cast<const Server::RtEventWorldInfoUpdate*>(m_server.realtimeEvents().head());
    ASSERT_NE(update, nullptr);
    EXPECT_EQ(update->dueTime(), 1.0f);
    frame(1500);
    EXPECT_EQ(m_server.realtimeEvents().head()->dueTime(), 11.5f);
}

// Flotsam whose timer runs out in the run ahead has no network id yet: it is gone before the world
// goes to the clients, who never hear of it; flotsam that outlasts the run ahead goes over with the
// world and expires in the game.
TEST_F(ServerDataTest, FlotsamExpiresInTheRunAheadUnseenAndAfterItInTheGame)
{
    constexpr std::uint32_t kStart = 126167040;
    m_server.simulation().setWorldCreator([](Server::ServerData&, std::uint32_t step, const Shared::NewGameSettings&) {
        Database::WorldOwner world = TestSupport::TestWorld().time(step).town({}).build();
        for (const std::uint32_t timer : {step + 100, step + 6000, kStart + 300}) {
            Core::makeRef<Database::Flotsam>()->initialize(5, timer, world.get());
        }
        return world;
    });
    m_server.startNewGame({});
    while (m_server.preSimulating()) {
        frame(0);
    }
    const Database::World& world = *m_server.simulation().world();
    ASSERT_EQ(world.flotsam().size(), 1u) << "the two whose timers ran out in the run ahead are gone";
    const Core::RefPtr<Database::Flotsam> survivor = world.flotsam()[0];
    EXPECT_EQ(survivor->timerStep(), kStart + 300);
    std::size_t mapped = 0;
    m_server.translation().forEachRecord([&mapped](std::uint32_t, Database::Data& record) {
        mapped += dynamic_cast<Database::Flotsam*>(&record) != nullptr ? 1 : 0;
    });
    EXPECT_EQ(mapped, 1u) << "the clients get the one left";
    EXPECT_NE(survivor->id(), 0u);

    std::uint64_t ticks = 0;
    while (m_server.simulation().currentStep() <= kStart + 300) {
        ticks += 1000;
        frame(ticks);
    }
    EXPECT_TRUE(world.flotsam().empty());
    EXPECT_EQ(survivor->id(), 0u) << "its id ended as its removal was written";
}

TEST_F(ServerDataTest, AFrameWithQueuedActionsRunsNoBatch)
{
    m_server.startNewGame({});
    m_server.sendQueue().push(new Server::ServerActionSystemTime(1));
    EXPECT_EQ(frame(0), (Bytes{0x85, 1, 0, 0, 0}));
    EXPECT_EQ(m_server.simulation().currentStep(), 126144000u);
    frame(0);
    EXPECT_EQ(m_server.simulation().currentStep(), 126144000u + 64);
}

TEST_F(ServerDataTest, StepsFollowRealTimeAndPausesOweNothing)
{
    m_server.startNewGame({});
    while (m_server.preSimulating()) {
        frame(0);
    }
    frame(0); // the resume is applied
    const std::uint32_t start = m_server.simulation().currentStep();
    frame(100); // one step length at 10 steps a second: owed but not more than owed
    EXPECT_EQ(m_server.simulation().currentStep(), start);
    frame(250);
    EXPECT_EQ(m_server.simulation().currentStep(), start + 2);

    m_server.sendQueue().push(new Server::ServerActionSystemPause(4, m_server, true));
    frame(250);
    const float played = m_server.simulation().playedSeconds();
    frame(5250);
    EXPECT_EQ(m_server.simulation().playedSeconds(), played) << "paused time is not played";
    m_server.sendQueue().push(new Server::ServerActionSystemPause(4, m_server, false));
    frame(5250);
    frame(5330);
    EXPECT_EQ(m_server.simulation().currentStep(), start + 2) << "no burst after the pause";
}

TEST_F(ServerDataTest, LoadingNothingOrDamagedBytesAndEndingAGame)
{
    const std::uint8_t damaged[] = {1, 2, 3};
    m_server.loadGame(damaged, 0);
    EXPECT_TRUE(frame(0).empty());
    m_server.loadGame(damaged, 3);
    EXPECT_EQ(frame(0), (Bytes{0x87}));
    EXPECT_EQ(m_server.simulation().world(), nullptr);

    m_server.setPauseReasons(0x1C);
    m_server.clearGame();
    EXPECT_EQ(m_server.pauseReasons(), 1u);
}

TEST_F(ServerDataTest, ASavedWorldLoadsUnlessAStoredEventIsInAListItCannotBeIn)
{
    Database::WorldOwner saved = TestSupport::TestWorld().time(5000).town({}).build();
    const auto petition = Core::makeRef<Database::EventTownPetition>();
    saved->worldEvents().push_back(Core::RefPtr<Database::Event, Database::Event>(petition.get()));
    Bytes bytes;
    Serialization::saveObjectToBytes(bytes, saved.get());
    m_server.loadGame(bytes.data(), static_cast<std::int32_t>(bytes.size()));
    EXPECT_EQ(frame(0), (Bytes{0x87}));
    EXPECT_EQ(m_server.simulation().world(), nullptr);
    EXPECT_TRUE(m_server.eventQueue().empty());

    saved->worldEvents().clear();
    Serialization::saveObjectToBytes(bytes, saved.get());
    m_server.loadGame(bytes.data(), static_cast<std::int32_t>(bytes.size()));
    const Bytes sent = frame(0);
    ASSERT_GE(sent.size(), 3u);
    EXPECT_EQ(Bytes(sent.begin(), sent.begin() + 3), (Bytes{0x83, 0x02, 0x7D}));
    ASSERT_NE(m_server.simulation().world(), nullptr);
    EXPECT_EQ(m_server.simulation().currentStep(), 5000u);
    EXPECT_EQ(m_server.pauseReasons(), 0u);
    EXPECT_FALSE(m_server.eventQueue().empty());
}

// The saved step had run the events due at it: a load rebuilds the events, but the day's world
// tasks (due at its first step) and statistics (due at its last) do not run a second time.
TEST_F(ServerDataTest, ALoadedWorldRunsItsDaysTasksAndStatisticsOnlyOnce)
{
    constexpr std::uint32_t kDay = 256;
    const struct {
        const char* name;
        std::uint32_t step;
        std::uint32_t tasks;
        std::uint32_t statistics;
    } cases[] = {
        {"the day's first step", 20 * kDay, 21 * kDay, 21 * kDay - 1},
        {"within the day", 20 * kDay + 100, 21 * kDay, 21 * kDay - 1},
        {"the day's last step", 21 * kDay - 1, 21 * kDay, 22 * kDay - 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Database::WorldOwner saved = TestSupport::TestWorld().time(c.step).town({}).build();
        Bytes bytes;
        Serialization::saveObjectToBytes(bytes, saved.get());
        m_server.loadGame(bytes.data(), static_cast<std::int32_t>(bytes.size()));
        ASSERT_NE(m_server.simulation().world(), nullptr);
        std::vector<std::uint32_t> tasks;
        std::vector<std::uint32_t> statistics;
        m_server.eventQueue().forEach([&](const Server::Event& event) {
            if (event.kind() == Server::kWorldDailyTasks) {
                tasks.push_back(event.dueStep());
            } else if (event.kind() == Server::kWorldStatistics) {
                statistics.push_back(event.dueStep());
            }
        });
        EXPECT_EQ(tasks, std::vector<std::uint32_t>{c.tasks});
        EXPECT_EQ(statistics, std::vector<std::uint32_t>{c.statistics});
        m_server.clearGame();
    }
}

} // namespace
