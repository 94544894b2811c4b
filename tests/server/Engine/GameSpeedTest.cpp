// The speed commands, the speeds kept to return to across fast forward and a sea battle, and
// the merging of the clients' pause reasons.
#include "core/Report.h"
#include "database/Battles/SeaBattle.h"
#include "database/DatabaseTypes.h"
#include "server/Engine/GameSpeed.h"
#include "server/Engine/SystemActions.h"
#include "support/Singletons.h"
#include "support/TestWorld.h"

#include "server/ServerFixture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Server::DbAccess::SpeedCommand;

// recordReport is a free function with no fixture to write to, so the texts it keeps go here, and
// each fixture empties the list before it installs the sink.
std::vector<std::string> g_reports;

void recordReport(std::uint32_t code, int level, const char* text, int length)
{
    // Reports of another code or level are dropped, so a test may count the entries without
    // minding what else the server reports.
    if (code == 40010 && level == Core::ReportLevelReport) {
        g_reports.emplace_back(text, static_cast<std::size_t>(length));
    }
}

// Each test gets a server with a tiny world, changes speed or pause reasons through the server's
// own calls, and flushes the send queue before it looks at the outcome.
class GameSpeedTest : public ServerTest::ServerFixture {
protected:
    GameSpeedTest()
    {
        Database::registerDatabaseTypes(m_singletons.library());
        m_server.clients().createSyncSet();
        // The creator ignores its arguments and has to be set before createWorld. The world's one
        // trader owns two convoys, because battle() needs one for each side.
        m_server.simulation().setWorldCreator([](Server::ServerData&, std::uint32_t, const Shared::NewGameSettings&) {
            return TestSupport::TestWorld().town({}).trader({.home = 0}).convoy({.owner = 0}).convoy({.owner = 0}).build();
        });
        m_server.simulation().createWorld(0, {});
        g_reports.clear();
        m_previousSink = Core::replaceReportSink(&recordReport);
    }
    ~GameSpeedTest() override
    {
        // The sink goes back first, so nothing the teardown reports is recorded. The flush then
        // empties the queue, which a test may leave filled, while the clients and the world still
        // exist. The world is dropped here because the server belongs to the base class and
        // outlives m_singletons.
        Core::replaceReportSink(m_previousSink);
        flush();
        m_server.clients().clear();
        m_server.simulation().dropWorld();
    }

    std::int32_t speed() { return m_server.simulation().timer().speedIndex(); }
    void startAt(std::int32_t index)
    {
        // The timer is set directly, without a command. Resetting both kept speeds to 2 stops a
        // table row from returning to a speed that an earlier row left behind.
        m_server.simulation().timer().setSpeed(index);
        m_server.savedSpeeds() = {2, 2};
    }
    void command(SpeedCommand command)
    {
        // Sending only queues the command; the flush has to follow before speed() is read or the
        // next step is taken.
        Server::DbAccess::sendGameSpeed(m_server, static_cast<std::uint8_t>(command));
        flush();
    }
    // A real-time battle begins or ends; the speed requests that follow it tell the server.
    void battle(bool running)
    {
        // Only the world's list of battles changes here. The speed stays as it is until the next
        // command, so a row needs a Forward after BattleBegins to reach the battle speeds.
        Database::World& world = *m_server.simulation().world();
        if (running) {
            auto fight = Core::makeRef<Database::SeaBattle>();
            Database::Trader& trader = *world.traders()[0];
            fight->initialize(&world, trader.convoys[0].get(), trader.convoys[1].get(), 0,
                              Database::SeaBattle::kUndecided);
            world.seaBattles().push_back(fight);
        } else {
            // Clearing an empty list does nothing, so this may be called whether or not a battle
            // is running.
            world.seaBattles().clear();
        }
    }

    TestSupport::FreshSingletons m_singletons;
    Core::ReportSink m_previousSink = nullptr;
};

TEST_F(GameSpeedTest, CommandsStepThroughTheSpeedsAndReturnAcrossFastForwardAndBattles)
{
    // The first four values are cast straight to SpeedCommand and must keep its numbering. The two
    // battle steps are handled before the cast and never reach it.
    enum Do : std::uint8_t { Faster, Slower, Forward, Back, BattleBegins, BattleEnds };
    struct Case {
        const char* what;
        std::int32_t start;
        std::vector<Do> steps;
        std::int32_t speed;
    };
    // Speeds are timer indices: 3 is GAMESPEED_5, 6 to 9 are BATTLESPEED_1 to BATTLESPEED_4, and
    // 10 is fast forward in a battle. Forward and three times Slower in a battle give 10, 9, 8, 7,
    // and Faster then gives 8. Slower from 4 and from 5 both land on 3.
    const std::vector<Case> cases = {
        {"slower from GAMESPEED_10", 4, {Slower}, 3},
        {"slower from GAMESPEED_99", 5, {Slower}, 3},
        {"slower from GAMESPEED_5", 3, {Slower}, 2},
        {"slower stays at the pause speed", 0, {Slower}, 0},
        {"faster from the pause speed", 0, {Faster}, 1},
        {"faster never leaves GAMESPEED_5", 3, {Faster}, 3},
        {"faster never leaves BATTLESPEED_4", 2, {BattleBegins, Forward, Slower, Faster}, 9},
        {"slower stays at BATTLESPEED_1", 2, {BattleBegins, Forward, Slower, Slower, Slower, Slower, Slower}, 6},
        {"faster in a battle up to BATTLESPEED_4", 2, {BattleBegins, Forward, Slower, Slower, Slower, Faster}, 8},
        {"fast forward, then back", 1, {Forward, Back}, 1},
        {"fast forward in a battle", 2, {BattleBegins, Forward}, 10},
        {"a battle begun while fast-forwarding ends at the speed before it", 1,
         {Forward, BattleBegins, Forward, BattleEnds, Forward}, 1},
        {"a normal speed asked during a battle is ignored", 2, {BattleBegins, Back}, 2},
    };
    for (const Case& c : cases) {
        // The rows share one world and some end with a battle still running, so each starts by
        // removing it.
        battle(false);
        startAt(c.start);
        for (const Do step : c.steps) {
            switch (step) {
            case BattleBegins:
                battle(true);
                break;
            case BattleEnds:
                battle(false);
                break;
            default:
                command(static_cast<SpeedCommand>(step));
            }
        }
        EXPECT_EQ(speed(), c.speed) << c.what;
    }
    battle(false);
}

TEST_F(GameSpeedTest, TheQueuedSpeedIsTheCommandsEvenWhenItStays)
{
    // Faster cannot go beyond 3 here, yet a message is still queued: 131, then the speed that
    // holds after the command. The value 7 is no command and gives the same two bytes.
    startAt(3);
    Server::DbAccess::sendGameSpeed(m_server, static_cast<std::uint8_t>(SpeedCommand::Faster));
    const std::vector<std::uint8_t> stream = flush();
    EXPECT_EQ(stream, (std::vector<std::uint8_t>{131, 3}));
    Server::DbAccess::sendGameSpeed(m_server, 7);
    EXPECT_EQ(flush(), (std::vector<std::uint8_t>{131, 3})) << "an unknown command keeps the speed";
}

TEST_F(GameSpeedTest, TheClientsPauseReasonsAreMergedIntoTheServers)
{
    struct Case {
        const char* what;
        std::vector<std::uint32_t> clients;
        bool pauseOnTrade;
        std::int32_t speed;
        std::uint32_t before;
        std::uint32_t after;
    };
    // With 0x1, 0x2 and 0x10 set and no clients, 0x10 falls because no client holds it, while 0x1
    // and 0x2 stay because clients can neither set nor clear them. Of a client's 0x7 only 0x4 gets
    // through.
    const std::vector<Case> cases = {
        {"one client alone pauses with 128", {0x80}, false, 2, 0, 0x80},
        {"two clients with 128 do not", {0x80, 0x80}, false, 2, 0, 0},
        {"a trade pause at GAMESPEED_5", {0x20}, true, 3, 0, 0x20},
        {"no trade pause above GAMESPEED_5", {0x20}, true, 4, 0, 0},
        {"no trade pause without the option", {0x20}, false, 2, 0, 0},
        {"a client cannot set the system's reasons", {0x1 | 0x2 | 0x4}, false, 2, 0, 0x4},
        {"nor clear them", {}, false, 2, 0x1 | 0x2 | 0x10, 0x1 | 0x2},
    };
    for (const Case& c : cases) {
        m_server.clients().clear();
        for (std::size_t i = 0; i < c.clients.size(); ++i) {
            Shared::ClientInfo info;
            // Peer ids count from 1, so every client of a row has its own.
            info.peerId = i + 1;
            m_server.clients().at(m_server.clients().add(info))->pauseBits = c.clients[i];
        }
        m_server.simulation().setPauseOnTrade(c.pauseOnTrade);
        // The speed has to be set before the update, since the trade reason 0x20 counts only up to
        // index 3.
        startAt(c.speed);
        m_server.setPauseReasons(c.before);
        const std::uint32_t queued = Server::DbAccess::updateGamePause(m_server);
        flush();
        EXPECT_EQ(m_server.pauseReasons(), c.after) << c.what;
        // The update returns 1 when the merged reasons equal the earlier ones and 0 when they
        // changed.
        EXPECT_EQ(queued, c.before == c.after ? 1u : 0u) << c.what;
    }
}

TEST_F(GameSpeedTest, ThePauseBookkeepingIsReported)
{
    Shared::ClientInfo info;
    info.peerId = 5;
    // The client brings 0x40, and no client holds the server's 0x10, so the report shows +64 and
    // -16 in decimal.
    m_server.clients().at(m_server.clients().add(info))->pauseBits = 0x40;
    m_server.setPauseReasons(0x10);
    Server::DbAccess::updateGamePause(m_server);
    ASSERT_EQ(g_reports.size(), 1u);
    EXPECT_EQ(g_reports[0], ".\\DbAccess\\DbAccess(1099) : Report from 'Server::DbAccess::updateGamePause' : "
                            "Server pause sets +64 -16\n");
}

TEST_F(GameSpeedTest, TheEndOfTheGameLetsTheWorldGo)
{
    // Starting from no reasons shows that the system pause found at the end came from the action.
    // The world is already gone when the fixture's destructor calls dropWorld.
    m_server.setPauseReasons(0);
    m_server.sendQueue().push(new Server::ServerActionGameEnd(m_server));
    EXPECT_NE(m_server.simulation().world(), nullptr) << "it waits for the flush";
    EXPECT_EQ(flush(), (std::vector<std::uint8_t>{71}));
    EXPECT_EQ(m_server.simulation().world(), nullptr);
    EXPECT_EQ(m_server.pauseReasons(), Server::ServerData::kSystemPause);
}

} // namespace
