// The system actions: the pause reasons and what the clients see of them, the speed, the whole
// world, and the speed bookkeeping the speed action hands its index to.
#include "server/ServerFixture.h"

#include "core/Report.h"
#include "database/DatabaseTypes.h"
#include "server/Engine/GameSpeed.h"
#include "server/Engine/SystemActions.h"
#include "support/Singletons.h"
#include "support/TestWorld.h"

#include <gtest/gtest.h>

namespace {

using Bytes = std::vector<std::uint8_t>;
using ServerTest::ServerFixture;

// Adds a report sink to the server fixture, so a test can check both the bytes its queued actions
// produce on flush() and the text reported on the way.
class SystemActionsTest : public ServerFixture {
protected:
    // The list is static because the sink is a lambda without captures and cannot reach the
    // fixture object.
    static std::vector<std::string>& reports()
    {
        static std::vector<std::string> seen;
        return seen;
    }
    void SetUp() override
    {
        // The list outlives each test, so it is emptied here. Otherwise a count such as the three
        // reports of the pause test would include earlier ones.
        reports().clear();
        m_previous = Core::replaceReportSink([](std::uint32_t code, int, const char* text, int length) {
            // Stored as the code, a space and the text. The text is built from the given length
            // and so does not depend on a terminating zero.
            reports().push_back(std::to_string(code) + " " + std::string(text, static_cast<std::size_t>(length)));
        });
    }
    void TearDown() override { Core::replaceReportSink(m_previous); }

    Core::ReportSink m_previous = nullptr;
};

// Pause reasons are bits in a mask, and the clients are told just paused or not. The mask goes
// from 5 to 4 to 0 while the last byte of the frame goes 1, 1, 0.
TEST_F(SystemActionsTest, PauseReasonsAddUpAndOnlyTheLastOneClearedResumes)
{
    m_server.setFrameTime({1.0f, 5000, 1000});
    m_rules->gameRules.stepLimit = 33;

    m_server.sendQueue().push(new Server::ServerActionSystemPause(4, m_server, true));
    EXPECT_EQ(flush(), (Bytes{0x81, 0x82, 0x01}));
    // Adding reason 4 gives 5, so reason 1 was already set before the first action.
    EXPECT_EQ(m_server.pauseReasons(), 5u);

    m_server.sendQueue().push(new Server::ServerActionSystemPause(1, m_server, false));
    EXPECT_EQ(flush(), (Bytes{0x81, 0x82, 0x01}));
    EXPECT_EQ(m_server.pauseReasons(), 4u);
    EXPECT_EQ(m_server.simulation().timer().last(), 0u) << "still paused: the timer is left alone";

    // This constructor takes the bits to set and then the bits to clear: nothing is added, 4 is
    // removed, and the mask reaches 0.
    m_server.sendQueue().push(new Server::ServerActionSystemPause(m_server, 0, 4));
    EXPECT_EQ(flush(), (Bytes{0x81, 0x82, 0x00}));
    EXPECT_EQ(m_server.pauseReasons(), 0u);
    // On resuming, the timer's last time jumps from 0 to the frame's 5000, so the pause does not
    // turn into steps to catch up on. The step limit is taken from the rules at the same moment.
    EXPECT_EQ(m_server.simulation().timer().last(), 5000u) << "the paused time is not made up";
    EXPECT_EQ(m_server.simulation().timer().stepLimit(), 33u);

    ASSERT_EQ(reports().size(), 3u);
    for (const char* reasons : {"5", "4", "0"}) {
        // Maps the expected masks "5", "4" and "0" to reports 0, 1 and 2, the order in which the
        // actions were flushed.
        const std::string& report = reports()[static_cast<std::size_t>(reasons[0] == '5' ? 0 : reasons[0] == '4' ? 1 : 2)];
        EXPECT_EQ(report.rfind("40010 ", 0), 0u) << report;
        EXPECT_NE(report.find(std::string("Server action send ") + reasons), std::string::npos) << report;
    }
}

TEST_F(SystemActionsTest, TheWholeWorldWithoutAWorld)
{
    m_server.sendQueue().push(new Server::ServerActionSyncWorld(nullptr));
    EXPECT_EQ(flush(), (Bytes{0x7D, 0x05, 0, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF, 0xFE, 0xAF, 0xDE, 0xBA}));
}

TEST_F(SystemActionsTest, TheSailorsATownHiredLatelyFollowTheWholeWorldInTheNextSynchronisation)
{
    // The count is no part of the saved form a client takes the world over in.
    TestSupport::FreshSingletons singletons;
    Database::registerDatabaseTypes(singletons.library());
    Database::WorldOwner world = TestSupport::TestWorld().town({}).town({}).build();
    auto& towns = world->towns();
    towns[0]->setStateValue(3);
    for (const auto& town : towns) {
        // Cleared after the value is set, so a bit found after the flush can come from the action
        // alone.
        town->clearChangeBits();
    }
    m_server.sendQueue().push(new Server::ServerActionSyncWorld(world.get()));
    flush();
    // Writing the whole world marks the value again, and the next synchronisation then brings it
    // to the client.
    EXPECT_EQ(towns[0]->changeBits(), Database::Town::kStateValueChanged);
    EXPECT_EQ(towns[1]->changeBits(), 0u) << "a town that hired none has nothing to tell";
}

TEST_F(SystemActionsTest, CitizensOfTheTownsWhoseFiguresChanged)
{
    m_server.sendQueue().push(new Server::ServerActionSyncWorldCitizen(nullptr));
    EXPECT_EQ(flush(), (Bytes{0x7E, 0, 0, 0, 0, 0xFF}));

    Database::WorldOwner world = TestSupport::TestWorld().town({.market = true}).town({.market = true}).town({.market = true}).build();
    world->setId(7);
    for (const auto& town : world->towns()) {
        town->market()->clearSecondChangeBits();
        town->clearChangeBits();
    }
    auto& towns = world->towns();
    // Town 0 changes through its market, town 1 not at all. Town 2 has its market mark wiped
    // below, so its wealth has to bring it into the frame.
    towns[0]->market()->setCountValue(1200);
    towns[2]->setWealth(5);
    towns[2]->market()->setCountValue(300);
    towns[2]->market()->clearSecondChangeBits();
    towns[2]->markChanged(0x1); // another change of the town stays
    m_server.sendQueue().push(new Server::ServerActionSyncWorldCitizen(world.get()));
    // After the world's id 7 each changed town gives its index, a four-byte count and its wealth,
    // low byte first: 1200 is 0x4B0 and goes out as B0 04 00 00, 300 is 0x12C and goes out as 2C
    // 01 00 00. Town 1 is skipped and 0xFF ends the list. Both figures are sent even when one of
    // them changed.
    EXPECT_EQ(flush(), (Bytes{0x7E, 7, 0, 0, 0, 0, 0xB0, 0x04, 0, 0, static_cast<std::uint8_t>(towns[0]->wealth()), 2, 0x2C,
                              0x01, 0, 0, 5, 0xFF}));
    EXPECT_EQ(towns[2]->changeBits(), 0x1u);
    m_server.sendQueue().push(new Server::ServerActionSyncWorldCitizen(world.get()));
    EXPECT_EQ(flush(), (Bytes{0x7E, 7, 0, 0, 0, 0xFF})) << "sent once";
}

TEST_F(SystemActionsTest, WorkerMaximaOfAnOffice)
{
    m_server.sendQueue().push(new Server::ServerActionSyncWorldProduction(nullptr));
    EXPECT_EQ(flush(), (Bytes{0x7F, 0, 0, 0, 0}));
    auto office = Core::makeRef<Database::Office>();
    office->setId(0x21);
    office->settings.workerMax = {1, 2, 3, 0x100, 5};
    // 0x3E1 is bit 0 plus bits 5 to 9, one for each of the five maxima. Sending takes away 0x3E0
    // and leaves 0x1 for another action.
    office->settings.changeMask = 0x3E1;
    m_server.sendQueue().push(new Server::ServerActionSyncWorldProduction(office.get()));
    // Each maximum takes two bytes, low byte first, so 0x100 appears as 0, 1.
    EXPECT_EQ(flush(), (Bytes{0x7F, 0x21, 0, 0, 0, 1, 0, 2, 0, 3, 0, 0, 1, 5, 0}));
    EXPECT_EQ(office->settings.changeMask, 0x1u) << "only the slots' worker maxima are sent";
}

TEST_F(SystemActionsTest, ALinkNamesTheTraderByItsIdOrAsUnknown)
{
    auto trader = Core::makeRef<Database::Trader>();
    m_server.sendQueue().push(new Server::ServerActionSystemLink(m_server, trader.get(), 3));
    EXPECT_EQ(flush(), (Bytes{0x84, 0xFF, 0xFF, 0xFF, 0xFF, 3})) << "not mapped: not mapped by the link either";
    EXPECT_EQ(m_server.translation().idOf(*trader), 0u);
    m_server.translation().add(9, *trader);
    m_server.sendQueue().push(new Server::ServerActionSystemLink(m_server, trader.get(), 0));
    EXPECT_EQ(flush(), (Bytes{0x84, 9, 0, 0, 0, 0}));
    // The translation is emptied while the local trader still exists, so no entry for him is left
    // behind.
    m_server.translation().clear();
}

TEST_F(SystemActionsTest, ALinkGivesNoSeatATraderAnotherSeatPlays)
{
    auto trader = Core::makeRef<Database::Trader>();
    auto other = Core::makeRef<Database::Trader>();
    Shared::ClientInfo info;
    for (std::uint64_t guid : {0x100u, 0x200u, 0x300u}) {
        info.peerId = guid;
        m_server.clients().add(info);
    }
    // Two seats ask for the same trader in one frame: the first has him.
    m_server.sendQueue().push(new Server::ServerActionSystemLink(m_server, trader.get(), 1));
    m_server.sendQueue().push(new Server::ServerActionSystemLink(m_server, trader.get(), 2));
    // Seat 1 asks again for the trader it already has, which must not cost it the seat.
    m_server.sendQueue().push(new Server::ServerActionSystemLink(m_server, trader.get(), 1));
    flush();
    EXPECT_EQ(m_server.clients().at(1)->trader.get(), trader.get());
    EXPECT_EQ(m_server.clients().at(2)->trader.get(), nullptr);
    // The refusal does not stick to the seat: a trader nobody plays can still be linked to it.
    m_server.sendQueue().push(new Server::ServerActionSystemLink(m_server, other.get(), 2));
    flush();
    EXPECT_EQ(m_server.clients().at(2)->trader.get(), other.get());
    m_server.clients().clear();
}

TEST_F(SystemActionsTest, ASavedGameAndAFailedLoad)
{
    m_server.sendQueue().push(new Server::ServerActionSystemSaved({9, 8}, 300, 1, 2));
    m_server.sendQueue().push(new Server::ServerActionSystemSaved({}, 5, 0, 0));
    m_server.sendQueue().push(new Server::ServerActionSystemFailure());
    // Three actions share one flush. A saved game is its data length, the data, the second
    // argument in four bytes (300 is 2C 01 00 00) and the third in one. The fourth argument, 2 in
    // the first action, is not in the frame. Empty data gives length 0, and a failure is the
    // single byte 0x87.
    EXPECT_EQ(flush(), (Bytes{0x86, 2, 0, 0, 0, 9, 8, 0x2C, 0x01, 0, 0, 1, 0x86, 0, 0, 0, 0, 5, 0, 0, 0, 0, 0x87}));
}

TEST_F(SystemActionsTest, TheSpeedFollowsTheBookkeeping)
{
    struct Case {
        const char* name;
        std::int32_t from;
        std::int32_t wanted;
        std::int32_t speed;     // after
        std::int32_t afterFast; // the speed to return to from fast forward, after
    };
    // A new server has 2 as the speed to return to, so a 2 in the last column can mean it was left
    // alone. Going from 3 to 4 stores 3, while going from 4 to 5 stores nothing because 4 is
    // already fast. Refused speeds such as 7 and 12 leave both values as they were.
    const Case cases[] = {
        {"a new game's first speed", Shared::StepTimer::kSpeedUnset, 2, 2, 2},
        {"fast forward keeps the speed to return to", 3, 4, 4, 3},
        {"from fast to faster keeps it", 4, 5, 5, 2},
        {"a battle speed outside a battle", 2, 7, 2, 2},
        {"above the table", 2, 12, 2, 2},
        {"the same speed", 1, 1, 1, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Server::ServerData server(*m_rules);
        // Set on the timer directly, past the bookkeeping, so the starting speed of the case is
        // not itself recorded.
        server.simulation().timer().setSpeed(c.from);
        Server::DbAccess::changeGameSpeed(server, c.wanted);
        EXPECT_EQ(server.simulation().timer().speedIndex(), c.speed);
        EXPECT_EQ(server.savedSpeeds()[1], c.afterFast);
    }
}

} // namespace
