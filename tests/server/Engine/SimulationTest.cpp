// The simulation's step: the world clock, the time action and the due events; a real-time sea
// battle that holds the world still while it lasts; the rows of the world's history.
#include "server/ServerFixture.h"

#include "database/Battles/SeaBattle.h"
#include "database/Battles/TrekBattle.h"
#include "database/DatabaseTypes.h"
#include "database/Fleet/Trek.h"
#include "support/Singletons.h"
#include "support/TestWorld.h"

#include <gtest/gtest.h>

namespace {

using Bytes = std::vector<std::uint8_t>;

// An event that counts its runs and ends.
class CountingEvent final : public Server::Event {
public:
    // The counter is held by reference and belongs to the test, so it must live as long as the
    // event can still run.
    CountingEvent(std::uint32_t due, int& runs) : m_due(due), m_runs(runs) {}
    std::uint32_t kind() const override { return 99; }
    std::uint32_t dueStep() const override { return m_due; }
    std::uint32_t execute(Server::ServerData&) override
    {
        ++m_runs;
        return 0;
    }
    void setDueStep(std::uint32_t step) override { m_due = step; }

private:
    std::uint32_t m_due;
    int& m_runs;
};

class SimulationTest : public ServerTest::ServerFixture {
protected:
    // A world of two towns at the step, made as a new world is.
    Database::World& worldAt(std::uint32_t step, std::uint8_t stage = 0)
    {
        // The stage is captured by value because the simulation holds the creator beyond this
        // call.
        m_server.simulation().setWorldCreator([stage](Server::ServerData&, std::uint32_t at, const Shared::NewGameSettings&) {
            Database::WorldOwner world = TestSupport::TestWorld().time(at).town({.region = 1}).town({.region = 2}).build();
            world->setCampaignStage(stage);
            return world;
        });
        // Creating the world directly skips the run ahead of a new game, so the clock stands
        // exactly at the given step when a test begins.
        m_server.simulation().createWorld(step, {});
        return *m_server.simulation().world();
    }
    Shared::ChronicleEntry row(std::uint32_t date, std::uint8_t action = Shared::ChronicleEntry::kNoAction)
    {
        Shared::ChronicleEntry entry;
        entry.date = date;
        // Bit 0 fits campaign stage 0, the default of worldAt, so a row runs unless a test changes
        // its mask.
        entry.campaignMask = 0x1;
        entry.action = action;
        return entry;
    }
    // Events that were not due are still queued here, such as the one for step 1002, and refer to
    // counters that ended with the test's body.
    void TearDown() override
    {
        m_server.eventQueue().clear();
        m_server.sendQueue().clear();
    }
};

TEST_F(SimulationTest, AStepMovesTheClockRunsTheDueEventsAndTellsTheClients)
{
    Database::World& world = worldAt(1000);
    int runs = 0;
    m_server.eventQueue().insert(std::make_unique<CountingEvent>(1001, runs));
    m_server.eventQueue().insert(std::make_unique<CountingEvent>(1002, runs));
    // The clock moves first, from 1000 to 1001, and the events are checked against the new time:
    // the one due at 1001 runs in this very step, the other waits.
    m_server.simulation().step();
    EXPECT_EQ(world.worldTime(), 1001u);
    EXPECT_EQ(runs, 1);
    // 1001 is 0x3E9, sent low byte first as E9 03 00 00 after the time action's type byte.
    EXPECT_EQ(flush(), (Bytes{0x85, 0xE9, 0x03, 0, 0}));
}

TEST_F(SimulationTest, ARealTimeSeaBattleHoldsTheWorldStill)
{
    Database::World& world = worldAt(1000);
    int runs = 0;
    m_server.eventQueue().insert(std::make_unique<CountingEvent>(1001, runs));
    auto battle = Core::makeRef<Database::SeaBattle>();
    battle->initialize(&world, nullptr, nullptr, 0, Database::SeaBattle::kUndecided);
    world.seaBattles().push_back(battle);
    for (int i = 0; i < 3; ++i) {
        m_server.simulation().step();
    }
    EXPECT_EQ(world.worldTime(), 1000u);
    EXPECT_EQ(runs, 0);
    // A held step does not even send a time action, so the clients' clocks stand still too.
    EXPECT_TRUE(flush().empty());
    // Dissolving the battle is enough to release the world. The three held steps are not made up:
    // the next one goes from 1000 to 1001 and runs the event that waited.
    battle->dissolve();
    m_server.simulation().step();
    EXPECT_EQ(world.worldTime(), 1001u);
    EXPECT_EQ(runs, 1);
}

TEST_F(SimulationTest, ATrekBattleIsFoughtOutTheStepAfterItsOwnAndOneWithoutTrekGoes)
{
    Database::World& world = worldAt(1000);
    auto trek = Core::makeRef<Database::Trek>();
    auto due = Core::makeRef<Database::TrekBattle>();
    due->initialize(&world, trek.get(), 1.0f, 0);
    auto orphan = Core::makeRef<Database::TrekBattle>();
    orphan->initialize(&world, nullptr, 1.0f, 0);
    world.trekBattles().push_back(due);
    world.trekBattles().push_back(orphan);
    // The loop ends with the clock at the battle's due step and the battle still listed. The step
    // to one past it leaves the battle there, and the step after that removes it.
    while (world.worldTime() < due->dueStep()) {
        m_server.simulation().step();
        flush();
    }
    ASSERT_EQ(world.trekBattles().size(), 1u) << "the one without a trek went at once";
    EXPECT_EQ(world.trekBattles()[0], due);
    m_server.simulation().step();
    flush();
    EXPECT_EQ(world.trekBattles().size(), 1u) << "due now: it waits a step";
    m_server.simulation().step();
    flush();
    EXPECT_TRUE(world.trekBattles().empty());
    EXPECT_EQ(trek->battleCount(), 1u) << "one more battle fought by the trek";
    // The new count must also be marked as changed, since a synchronisation writes only marked
    // fields.
    EXPECT_NE(trek->changeBits() & Database::Trek::kChangeBattles, 0u);
}

TEST_F(SimulationTest, HistoryRowsOfAStepRunInTableOrderAndEarlierOnesNever)
{
    // A line of the chronicle names its row by index, so the order here matters: rows 1, 2 and 3
    // share step 2000, and row 0 is already past when the game starts.
    m_rules->chronicle.entries = {row(1500), row(2000, 6), row(2000), row(2000, 3), row(3000)};
    m_rules->chronicle.entries[3].campaignMask = 0x2; // another campaign's row
    // The first step of a game finds the first row after it; the next runs the rows of its step.
    Database::World& world = worldAt(1998);
    // Going from 1998 to 1999 only looks up the next row. Row 0, dated 1500, is passed over for
    // good.
    m_server.simulation().step();
    EXPECT_EQ(m_server.simulation().chronicleNextStep(), 2000u);
    m_server.simulation().step();
    // A reference to the world's own list, so the size checked at the end includes lines added
    // later.
    const auto& lines = world.chronicle().entries;
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].value, 1u);
    EXPECT_EQ(lines[1].value, 2u);
    EXPECT_EQ(lines[0].kind, 62u);
    // 2000 / 256 is 7 whole days, and 7 * 256 = 1792.
    EXPECT_EQ(lines[0].step, 1792u) << "dated at the day's first step";
    EXPECT_EQ(m_server.simulation().chronicleNextStep(), 3000u);
    while (world.worldTime() < 3000) {
        m_server.simulation().step();
    }
    EXPECT_EQ(lines.size(), 3u);
    // Row 4 was the last, so no further step has history to run.
    EXPECT_EQ(m_server.simulation().chronicleNextStep(), Server::Simulation::kNever);
}

TEST_F(SimulationTest, NoHistoryFromStageSixteenOn)
{
    m_rules->chronicle.entries = {row(2000)};
    // All sixteen bits are set, for stages 0 to 15, so the mask shuts out none of those. Stage 16
    // has no bit in it.
    m_rules->chronicle.entries[0].campaignMask = 0xFFFF;
    Database::World& world = worldAt(1998, 16);
    // Two steps are needed: the first would look up the row, the second reaches 2000, where it
    // would run.
    m_server.simulation().step();
    m_server.simulation().step();
    EXPECT_TRUE(world.chronicle().entries.empty());
}

} // namespace
