// A game on the server alone over the bundled rules: it starts on the rules' start day after its
// run ahead, runs exactly the steps asked for, frame by frame on its own clock, and one seed makes
// one saved world. Its health line counts the world's figures and what the run did.
#include "database/DatabaseTypes.h"
#include "database/World/GameDate.h"
#include "database/World/World.h"
#include "database/World/WorldOwner.h"
#include "server/Engine/HeadlessGame.h"
#include "server/Engine/ServerData.h"
#include "services/serialization/ObjectBytes.h"
#include "shared/Data/Files/DataMgr.h"
#include "shared/Names/NameMgr.h"
#include "support/BlankMaps.h"
#include "support/DataSetTownMaps.h"
#include "support/Singletons.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace {

// Long enough for the towns' businesses to change.
constexpr std::uint32_t kHealthDays = 120;

// Every run builds its own server and game over the fixture's rules, names and blank map, so two
// runs in one test share no world and can be compared.
class HeadlessGameTest : public ::testing::Test {
protected:
    HeadlessGameTest()
    {
        Database::registerDatabaseTypes(m_singletons.library());
        TestSupport::readDataSetRules(*m_rules);
        const std::set<std::string> keys = TestSupport::shippedTextKeys();
        // The lambda refers to the local set of keys, so it may be called only while this
        // constructor runs.
        m_names->init([&keys](const char* key) { return keys.count(key) != 0; });
    }

    // The figures are copied out because the server and its world end with run().
    struct Run {
        std::uint32_t start = 0;
        std::uint32_t end = 0;
        std::vector<std::uint8_t> saved;
        std::uint64_t frames = 0;
        std::vector<std::pair<std::uint32_t, std::uint32_t>> progress;
        std::size_t streamBytes = 0;
        Server::WorldHealth startHealth;
        Server::WorldHealth health;
    };

    Run run(std::uint32_t seed, std::uint32_t days)
    {
        // The result is declared before the server and the game because the stream sink holds a
        // reference to it and must not outlive it.
        Run result;
        Server::ServerData server(*m_rules);
        server.setNavMap(m_blank.navMap.get());
        server.setNames(m_names.get());
        Server::HeadlessGame game(server);
        // The sink is set before the start, so the bytes of the whole world sent then are counted
        // too.
        game.setStreamSink([&result](std::span<const std::uint8_t> stream) { result.streamBytes += stream.size(); });
        // The checks in here are EXPECT, since ASSERT returns without a value and cannot be used
        // in a function that returns one.
        EXPECT_TRUE(game.start(seed));
        result.start = game.startStep();
        // Taken before the first day is run, this is the baseline that the later figures are
        // compared with.
        result.startHealth = game.health();
        EXPECT_TRUE(game.runDays(days, [&result](std::uint32_t done, std::uint32_t total) {
            result.progress.emplace_back(done, total);
        }));
        result.end = game.currentStep();
        result.frames = game.frames();
        result.health = game.health();
        EXPECT_TRUE(server.simulation().saveWorld(result.saved));
        return result;
    }

    // Declared first, the singletons are there before the rules and names are made and go after
    // them.
    TestSupport::FreshSingletons m_singletons;
    Core::RefPtr<Shared::DataMgr> m_rules = Core::makeRef<Shared::DataMgr>();
    Core::RefPtr<Shared::NameMgr> m_names = Core::makeRef<Shared::NameMgr>();
    TestSupport::BlankMaps m_blank; // no sea drawn
};

TEST_F(HeadlessGameTest, ARunStartsOnTheStartDayAndEndsExactlyAfterItsDays)
{
    const Run first = run(5489, 2);
    EXPECT_EQ(first.start, Server::ServerData::startStepOf(*m_rules));
    // A day has 256 steps, so two days end 512 steps after the start, and the last progress call
    // has to report 512 of 512.
    EXPECT_EQ(first.end, first.start + 2 * Database::GameDate::kStepsPerDay);
    EXPECT_GT(first.streamBytes, 0u) << "the whole world and each step went to the clients' stream";
    ASSERT_FALSE(first.progress.empty());
    EXPECT_EQ(first.progress.back(), std::make_pair(512u, 512u));
    for (std::size_t i = 1; i < first.progress.size(); ++i) {
        // The counts are unsigned, so progress that ran backwards would wrap to a huge difference
        // and fail here as well.
        EXPECT_LE(first.progress[i].first - first.progress[i - 1].first, m_rules->gameRules.stepLimit)
            << "no frame runs more than the step limit";
    }
    // This bounds the number of frames from above: with a step limit of 16, for example, 32 full
    // frames would do and fewer than 68 are allowed.
    EXPECT_LT(first.progress.size(), 2 * 512u / m_rules->gameRules.stepLimit + 4) << "frames run as many as they may";

    Core::RefPtr<Database::World> loaded;
    const auto result = Serialization::loadCheckedObjectFromBytes(first.saved.data(),
                                                                  static_cast<int>(first.saved.size()), loaded);
    EXPECT_TRUE(result.ok());
    // The owner takes over the loaded reference, so the world is reached through the owner from
    // here on.
    const Database::WorldOwner owner(std::move(loaded));
    ASSERT_NE(owner.get(), nullptr);
    EXPECT_EQ(owner->worldTime(), first.end);

    const Run again = run(5489, 2);
    EXPECT_EQ(again.saved, first.saved) << "one seed, one saved world";
    EXPECT_EQ(again.frames, first.frames);
    // Without this, a game that ignored its seed would pass the comparison above.
    EXPECT_NE(run(5490, 2).saved, first.saved) << "another seed, another world";
}

TEST_F(HeadlessGameTest, NoDaysLeavesTheWorldOnItsStartDay)
{
    const Run none = run(5489, 0);
    EXPECT_EQ(none.end, none.start);
    // With no days to run, the progress callback is not called even once.
    EXPECT_TRUE(none.progress.empty());
}

TEST_F(HeadlessGameTest, TheWorldsHealthCountsWhatTheRunDidFromTheStartAndSumsUp)
{
    // The local variable hides the method of the same name, hence the explicit this.
    const Run run = this->run(5489, kHealthDays);
    const Server::WorldHealth& start = run.startHealth;
    EXPECT_EQ(start.businessesFounded + start.businessesClosed + start.seaBattles + start.townsFounded, 0u)
        << "what the run ahead did is not the run's";
    EXPECT_GT(start.citizens, 0u);
    EXPECT_GT(start.businesses, 0u);
    EXPECT_GT(start.convoys, 0u);
    EXPECT_GE(start.ships, start.convoys);

    const Server::WorldHealth& end = run.health;
    EXPECT_GT(end.businessesFounded + end.businessesClosed, 0u) << "the towns' businesses change within four months";
    // Closed businesses are added on the left rather than subtracted on the right, which keeps the
    // unsigned sums from wrapping. From 552 businesses with 3 founded and 40 closed, 515 remain,
    // and both sides give 555.
    EXPECT_EQ(end.businesses + end.businessesClosed, start.businesses + end.businessesFounded)
        << "every business founded or closed was counted";
    EXPECT_EQ(end.pirateClans, 0u) << "the pirate clans follow a player's rank, and nobody plays";
    EXPECT_EQ(end.townsFounded, 0u);
}

TEST(WorldHealth, TheLineNamesEachFigureInTheSingularOrPlural)
{
    // Sea battles stand at one and towns founded at zero here, and the next case swaps them, so
    // both are seen in singular and plural. Zero takes the plural, and cargo reads the same for
    // any number.
    Server::WorldHealth health{.citizens = 14100, .businesses = 552, .businessesFounded = 3, .businessesClosed = 40,
                               .convoys = 80, .ships = 80, .cargo = 337, .pirateClans = 2, .seaBattles = 1,
                               .townsFounded = 0};
    EXPECT_EQ(health.text(), "14100 citizens, 552 businesses (3 founded, 40 closed), 80 convoys, 80 ships, 337 cargo, "
                             "2 pirate clans, 1 sea battle, 0 towns founded");
    health = {.citizens = 1, .businesses = 1, .businessesFounded = 1, .businessesClosed = 1, .convoys = 1, .ships = 1,
              .cargo = 1, .pirateClans = 1, .seaBattles = 0, .townsFounded = 1};
    EXPECT_EQ(health.text(), "1 citizen, 1 business (1 founded, 1 closed), 1 convoy, 1 ship, 1 cargo, 1 pirate clan, "
                             "0 sea battles, 1 town founded");
    EXPECT_EQ(Server::WorldHealth{}.text(), "0 citizens, 0 businesses (0 founded, 0 closed), 0 convoys, 0 ships, "
                                            "0 cargo, 0 pirate clans, 0 sea battles, 0 towns founded");
}

} // namespace
