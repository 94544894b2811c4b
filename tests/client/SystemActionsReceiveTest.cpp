// The server's system actions at the client: pause, speed, the player link, the world step and
// the saved game, read from the server's batches and executed by the client's receive queue.
#include "ReactionFixture.h"

#include "client/Action/Receive/ActionSystem.h"
#include "client/Action/Send/SendActionQueue.h"
#include "client/Simulation/MessageSimuPause.h"
#include "core/Report.h"
#include "core/Vfs/FsRoot.h"
#include "database/SeaMap/Route.h"
#include "database/Traders/PlayerData.h"
#include "database/World/World.h"
#include "l10n/L10nLib.h"
#include "l10n/TableFixtures.h"
#include "server/Engine/SystemActions.h"
#include "services/integration/Platform_Win32.h"
#include "services/integration/Saves/SaveContainer.h"
#include "shared/Sync/StepTimer.h"
#include "shared/Sync/TimeInfo.h"
#include "support/Bytes.h"
#include "support/Eventually.h"
#include "support/RecordedReports.h"
#include "support/ServerAccessDouble.h"
#include "support/StartedCore.h"
#include "support/TestWorld.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <typeindex>
#include <vector>

namespace {

using ClientTest::Posted;
using ClientTest::Signal;
using TestSupport::Bytes;

constexpr std::uint8_t kLocalSlot = 1;

class SystemActionsReceiveTest : public ClientTest::ReactionFixture {
public:
    // The world step and the saves read the world as it is.
    SystemActionsReceiveTest() { videoWorld = false; }

protected:
    // The plan fixes what the tests count on: a world time of 5000, three towns, and two human
    // traders of whom the first becomes the local player. `local` and `other` are the server's
    // records; mine() gives the client's copies.
    void SetUp() override
    {
        TestSupport::TestWorld plan;
        plan.time(5000).town({.market = true}).town().town();
        plan.trader({.home = 0, .player = true}).trader({.home = 1, .player = true});
        local = &plan.traderAt(0);
        other = &plan.traderAt(1);
        world = plan.build();
        start();
        observation().setLocalPlayerSlot(kLocalSlot);
    }

    // The client's copy exists once start() has run, but the simulation knows nothing of it until
    // holdWorld() is called. Tests that leave that out check the client without a world.
    Database::World& myWorld() const { return loop->clientRootAs<Database::World>(); }
    // The client's simulation holds its copy of the world.
    void holdWorld() { client.simulation.setWorld(&myWorld()); }

    // A batch written by hand, read as the host's and executed.
    void runBatch(const std::vector<std::uint8_t>& batch)
    {
        // The batch goes through the checking reader, so a slip in hand-written bytes shows as a
        // failure with the bytes in hex. The ASSERT leaves only this helper, not the test that
        // called it.
        const Shared::ActionStreamResult result =
            client.receiveQueue.deserializePeer(batch, loop->clientTranslation());
        ASSERT_TRUE(result.ok()) << TestSupport::hex(batch);
        client.receiveQueue.execute(loop->clientContext());
    }

    // Empties the client's queue and keeps the pause states in order of arrival. Messages of other
    // kinds are dropped on the way, so a test that needs them has to look before calling this;
    // calling it and ignoring the result serves as a reset.
    std::vector<bool> pauseMessages()
    {
        std::vector<bool> paused;
        while (auto message = client.queue->pop()) {
            if (const auto* pause = dynamic_cast<const Client::MessageSimuPause*>(message.get())) {
                EXPECT_EQ(pause->id(), 9737u);
                paused.push_back(pause->paused());
            }
        }
        return paused;
    }

    Database::Trader* local = nullptr;
    Database::Trader* other = nullptr;
};

TEST_F(SystemActionsReceiveTest, TheNumbersMakeTheClientsSystemClasses)
{
    const std::pair<std::uint32_t, std::type_index> rows[] = {
        {129, typeid(Client::ActionSystemPauseNOACTION)}, {130, typeid(Client::ActionSystemPause)},
        {131, typeid(Client::ActionSystemSpeed)},         {132, typeid(Client::ActionSystemLink)},
        {133, typeid(Client::ActionSystemTime)},          {134, typeid(Client::ActionSystemSaved)},
        {135, typeid(Client::ActionSystemFailure)},
    };
    for (const auto& [number, type] : rows) {
        // adopt() takes over the reference that create() hands out without adding another, so the
        // action is released at the end of each round.
        const auto action = Core::RefPtr<Shared::Sv2ClAction>::adopt(client.receiveQueue.create(number));
        ASSERT_NE(action, nullptr);
        // The exact dynamic class is compared, so a class derived from the expected one would not
        // pass.
        EXPECT_EQ(std::type_index(typeid(*action)), type) << number;
        std::vector<std::uint8_t> written;
        Shared::ActionWriter out(written);
        action->write(loop->clientTranslation(), out);
        EXPECT_TRUE(written.empty()) << number << ": the client never writes them again";
    }
}

TEST_F(SystemActionsReceiveTest, TheServersBatchReadsWholeAsAHostsBatch)
{
    const std::vector<std::uint8_t> game = {1, 2, 3, 4, 5};
    // The clock takes its place in the batch the moment it moves, before what waits for the flush.
    pushMade(new Server::ServerActionSystemPause());
    // The pushes run 129, 130, 133, 134, 135, but the expected list begins with 133. That
    // difference is what shows the clock's early place in the batch.
    pushMade(new Server::ServerActionSystemPauseSend(false));
    pushMade(new Server::ServerActionSystemTime(777));
    pushMade(new Server::ServerActionSystemSaved(game, 3661, 1, 0));
    pushMade(new Server::ServerActionSystemFailure());
    std::vector<std::uint8_t> stream;
    loop->sendQueue().flush(stream);

    ASSERT_TRUE(client.receiveQueue.deserializePeer(stream, loop->clientTranslation()).ok());
    std::vector<std::uint32_t> numbers;
    for (auto* action = client.receiveQueue.head(); action != nullptr; action = action->next()) {
        numbers.push_back(action->typeByte());
    }
    EXPECT_EQ(numbers, (std::vector<std::uint32_t>{133, 129, 130, 134, 135}));
    const auto* time = dynamic_cast<const Client::ActionSystemTime*>(client.receiveQueue.head());
    ASSERT_NE(time, nullptr);
    EXPECT_EQ(time->step(), 777u);
    // Two steps from the clock: the first lands on action 129, the second on 130, which carries
    // the pause value.
    const auto* pause = dynamic_cast<const Client::ActionSystemPause*>(time->next()->next());
    ASSERT_NE(pause, nullptr);
    EXPECT_FALSE(pause->paused());
    const auto* saved = dynamic_cast<const Client::ActionSystemSaved*>(pause->next());
    ASSERT_NE(saved, nullptr);
    EXPECT_EQ(saved->bytes(), game);
    EXPECT_EQ(saved->playTime(), 3661u);
    EXPECT_TRUE(saved->autosave());
    // Execution happens with no world in the simulation and no platform set, so the clock and the
    // save have nothing to work on; the actions must get through that too.
    client.receiveQueue.execute(loop->clientContext());
}

TEST_F(SystemActionsReceiveTest, PauseReportsStopsOrResumesTheSimulationAndTellsTheListeners)
{
    client.simulation.init(&client, *rules);
    // The expected reports are UTF-8, with C3 A4 for the umlaut. The letter after the escape is no
    // hex digit, so the escape ends there and the literal needs no split.
    const struct {
        std::uint8_t value;
        bool paused;
        const char* report;
    } cases[] = {
        {0, false, "Client l\xC3\xA4uft (Action)"},
        {1, true, "Client pausiert (Action)"},
        {7, true, "Client pausiert (Action)"}, // any byte but 0 pauses
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(int(c.value));
        // Each case starts from the opposite state, so the expected one can only come from the
        // action. This call may post a message of its own, which the next line removes before the
        // action runs.
        client.simulation.paused(!c.paused);
        pauseMessages();
        // Recording starts after the preparation, so the first line recorded belongs to the
        // action. The recorder lives for one case and begins each time with no lines.
        TestSupport::RecordedReports reports;
        runBatch(Bytes().u8(130).u8(c.value));
        EXPECT_EQ(client.simulation.isPaused(), c.paused);
        EXPECT_EQ(pauseMessages(), std::vector<bool>{c.paused});
        ASSERT_FALSE(reports.lines().empty());
        // The text includes a source file name and a line number that are part of the expected
        // output; they are fixed here and do not follow the client's source.
        EXPECT_EQ(reports.lines().front(), std::string(".\\Action\\Receive\\ActionSystem.cpp(48) : Report from "
                                                       "'Client::ActionSystemPause::execute' : ") +
                                               c.report + "\n");
    }

    TestSupport::RecordedReports reports;
    // Only the channel next to the simulation's is enabled, which turns the simulation's own off.
    // The selection applies beyond this test's objects, so it is freed again right after the
    // batch.
    Core::enableReportCodes({Client::Simulation::kReportChannel + 1});
    runBatch(Bytes().u8(130).u8(0));
    Core::freeEnabledReportCodes();
    EXPECT_TRUE(reports.lines().empty()) << "the channel is off";
    // The report is the only thing the channel governs: the simulation still resumes and the
    // listeners still hear of it.
    EXPECT_FALSE(client.simulation.isPaused());
    EXPECT_EQ(pauseMessages(), std::vector<bool>{false});

    // Action 129 has no bytes behind its number. The simulation was left running by the batch
    // before, so an unwanted pause would be visible.
    runBatch(Bytes().u8(129));
    EXPECT_FALSE(client.simulation.isPaused()) << "the server's own pause action does nothing here";
    EXPECT_TRUE(pauseMessages().empty());
}

TEST_F(SystemActionsReceiveTest, SpeedUpToTenIsTakenAndTheDisplayIsAlwaysRefreshed)
{
    // Eleven entries make 10 the highest valid index. Entry 3 is 50, which gives the step length
    // checked at the end.
    rules->gameRules.gameSpeeds = {0, 1, 10, 50, 100, 990, 10, 20, 30, 40, 50};
    client.simulation.init(&client, *rules);
    Shared::StepTimer& timer = *client.simulation.timer();
    ASSERT_EQ(timer.speedIndex(), Client::Simulation::kNormalSpeed);
    const struct {
        std::uint8_t index;
        std::int32_t expected;
    } cases[] = {
        {10, 10}, // the highest index
        {11, 10}, // beyond the table: ignored
        {255, 10},
        {10, 10}, // the current index
        {3, 3},
        {0, 0},
    };
    // The cases share one timer and build on each other: 11 and 255 are expected to leave the 10
    // that the first case set. The signal is due in all six, also where the index is ignored or
    // already current.
    for (const auto& c : cases) {
        SCOPED_TRACE(int(c.index));
        runBatch(Bytes().u8(131).u8(c.index));
        EXPECT_EQ(timer.speedIndex(), c.expected);
        EXPECT_EQ(takeSignals(), (std::vector<Signal>{{61, 0, -1, 0}}));
    }

    // The clock takes the step length of the new speed.
    runBatch(Bytes().u8(131).u8(3));
    // The last case left index 0, so going to 3 is a real change. The timer only notes it at
    // first; the new length is checked after the next update.
    EXPECT_TRUE(timer.speedChanged());
    Shared::TimeInfo time;
    // With 1000 ticks a second and 50 steps a second a step lasts 1000 / 50 = 20 ticks.
    time.frequency = 1000;
    timer.update(time, false);
    EXPECT_EQ(timer.stepLength(), 1000u / 50u);
}

TEST_F(SystemActionsReceiveTest, ALinkForAnotherSlotOnlyUpdatesTheNetworkProxy)
{
    holdWorld();
    setLocalPlayer(local);
    // The list gets three entries, slots 0 to 2, so that slot 2 is another player's and slot 3
    // lies just beyond the end.
    for (std::uint8_t slot = 0; slot < 3; ++slot) {
        client.proxies.net().onClientInfo(Shared::ClientInfo{}, slot, 3);
    }
    // Setting the local player and filling the list may have left signals and service calls; they
    // go, so that the lists below hold the link's alone.
    clearOutputs();

    // A link is the number, the trader's id in four bytes and the slot. The local slot is 1, so
    // this one must leave the local player alone although it names a trader the client knows.
    runBatch(Bytes().u8(132).u32(other->id()).u8(2));
    EXPECT_EQ(observation().localPlayer(), mine(local));
    EXPECT_TRUE(services.calls().empty());
    EXPECT_EQ(takeSignals(), (std::vector<Signal>{{83, 0, 2, 0}}));
    EXPECT_EQ(client.proxies.net().playerEntry(2)->info.traderId, other->id());
    EXPECT_EQ(client.proxies.net().playerEntry(kLocalSlot)->info.traderId, 0u);

    // A slot beyond the list keeps nothing, yet the list is told.
    runBatch(Bytes().u8(132).u32(other->id()).u8(3));
    // The signal carries the slot as it came, 3, without an entry behind it, so a listener has to
    // expect a slot for which the proxy returns null.
    EXPECT_EQ(client.proxies.net().playerEntry(3), nullptr);
    EXPECT_EQ(takeSignals(), (std::vector<Signal>{{83, 0, 3, 0}}));
}

TEST_F(SystemActionsReceiveTest, ALinkForTheLocalSlotMakesTheTraderTheLocalPlayer)
{
    holdWorld();
    for (std::uint8_t slot = 0; slot < 2; ++slot) {
        client.proxies.net().onClientInfo(Shared::ClientInfo{}, slot, 2);
    }
    client.proxies.convoy().setClient(&client);
    // The loops over the towns would pass silently on an empty world; the count makes sure there
    // is something to check.
    ASSERT_EQ(myWorld().towns().size(), 3u);
    for (const auto& town : myWorld().towns()) {
        town->playerConvoys = 0x7FFF; // stale until the new local player's presence is counted
    }
    clearOutputs();

    runBatch(Bytes().u8(132).u32(local->id()).u8(kLocalSlot));
    EXPECT_EQ(observation().localPlayer(), mine(local));
    for (const auto& town : myWorld().towns()) {
        // The expected value packs two facts into 16 bits: the low bits count the player's convoys
        // in the town, and 0x8000 marks an office there. One convoy and an office give 0x8001,
        // neither gives 0.
        std::uint16_t expected = 0;
        // The list can hold empty places, hence the null test before the owner is asked for.
        for (const auto& convoy : town->dataPart->convoys) {
            expected = static_cast<std::uint16_t>(expected + (convoy && convoy->owner() == mine(local) ? 1 : 0));
        }
        if (mine(local)->findOffice(town.get()) != nullptr) {
            expected = static_cast<std::uint16_t>(expected | 0x8000);
        }
        EXPECT_EQ(town->playerConvoys, expected) << "town " << int{town->index};
    }
    EXPECT_TRUE(services.calls().empty());
    EXPECT_EQ(takeSignals(), (std::vector<Signal>{{83, 0, 1, 0}}));
    EXPECT_EQ(client.proxies.net().playerEntry(kLocalSlot)->info.traderId, local->id());

    // An id that maps no trader (the server's unknown trader) leaves the slot without one.
    clearOutputs();
    runBatch(Bytes().u8(132).u32(Server::ServerActionSystemLink::kUnknownTrader).u8(kLocalSlot));
    // The slot was linked to a trader before, so both the local player and the entry's trader id
    // must be taken back, not merely left unset.
    EXPECT_EQ(observation().localPlayer(), nullptr);
    EXPECT_EQ(client.proxies.net().playerEntry(kLocalSlot)->info.traderId, 0u);
}

TEST_F(SystemActionsReceiveTest, TheWorldStepIsTakenAsItComesAndOnePastTheLastMovesTheSeaMap)
{
    // The client's copy exists but the simulation does not hold it yet, so the copy's clock has to
    // stay at 5000.
    pushMade(new Server::ServerActionSystemTime(4000));
    run();
    EXPECT_EQ(myWorld().worldTime(), 5000u) << "without a world in the simulation nothing changes";

    // A storm on the copy's sea map that moves a cell a step shows the steps the map takes.
    auto storm = Core::makeRef<Database::Storm>();
    storm->mover().setPosition(10, 10, {10, 10});
    myWorld().storms().push_back(storm);
    client.simulation.init(&client, *rules);
    holdWorld();
    auto route = Core::makeRef<Database::Route>();
    // The route runs 190 cells straight along x, far more than the single step expected here, so
    // the storm cannot reach its end and spoil the count.
    route->points() = {{10, 10}, {200, 10}};
    storm->mover().setSpeed(10.0f);
    storm->mover().setRoute(route.get(), false);
    // The storm starts at x = 10 and gains one cell a step, so its distance from there is the
    // number of steps the sea map has taken. The callers use differences, since the storm is never
    // put back.
    const auto stormSteps = [&storm] { return static_cast<std::size_t>(storm->mover().cell().x - 10); };
    struct Case {
        std::uint32_t step;
        std::size_t seaMapSteps;
    };
    // Earlier steps are taken too; only the step one past the world's time is a step of the world.
    for (const Case c : {Case{4000u, 0}, Case{4001u, 1}, Case{4001u, 0}, Case{4003u, 0}, Case{0xFFFFFFFFu, 0}}) {
        // The world's time goes from 5000 to 4000, 4001, 4001, 4003 and 0xFFFFFFFF. Only 4000 to
        // 4001 is an advance by one and moves the storm; a repeat, a jump by two, a step back and
        // the largest value just set the clock.
        const std::size_t before = stormSteps();
        pushMade(new Server::ServerActionSystemTime(c.step));
        run();
        EXPECT_EQ(myWorld().worldTime(), c.step);
        EXPECT_EQ(stormSteps() - before, c.seaMapSteps) << c.step;
        client.simulation.update(); // the frame owes nothing either
        EXPECT_EQ(stormSteps() - before, c.seaMapSteps) << c.step;
    }
}

// The core over a working folder of the test's own, started before the client's world is made
// and stopped after it is gone (the records come from the core's memory).
// The user's folder holds network saves up to number 12 (files too small to be listed).
struct StartedFirst {
    // This lives in a base class of its own because C++ constructs bases in the order they are
    // listed and destroys them in reverse. Listed before the fixture, the core outlives the
    // fixture's records, which a member of the derived class could not do.
    TestSupport::StartedCore m_core{{{".user/keep", "x"}, {".user/savegames/vln12.vls", "x"}}};
};

// Saving: the client's platform over a user folder of the test's own, and the texts of the
// description.
class SavedGameReceiveTest : public StartedFirst, public SystemActionsReceiveTest {
protected:
    SavedGameReceiveTest()
    {
        // The text library is one instance for the whole process, so whatever an earlier test
        // loaded is dropped before this table goes in.
        NL10nIntern::shutdown();
        const auto table = l10ntest::buildTable(l10ntest::Layout::Wide,
                                                {{"ID_GUI_GAME_LOADSAVE_PLAYTIME", u"%1 T. %2 Std. %3 Min."},
                                                 {"ID_GUI_FREE_PLAY", u"Freies Spiel"},
                                                 {"ID_GUI_CAMPAIGN", u"Kampagne"},
                                                 {"ID_GUI_SCENARIO", u"Szenario %1"},
                                                 {"ID_GUI_LEVEL", u"Stufe %1"},
                                                 {"ID_GAME_AUTOSAVE_NAME", u"Autospeicherung"},
                                                 {"ID_FMT_NETGAME", u"%1 in %2 %3"},
                                                 {"ID_GUI_TOWN_00", u"Aldby"},
                                                 {"ID_FMT_DATE", u"%1.%2.%3"}});
        EXPECT_NE(NL10nIntern::CL10nLib::instance().loadMemory(table.data(), table.size()), nullptr);
    }
    ~SavedGameReceiveTest() override { NL10nIntern::shutdown(); }

    void SetUp() override
    {
        SystemActionsReceiveTest::SetUp();
        // The user folder is mounted before the client gets the platform, so no save can start
        // without a place to go. The client holds a plain pointer; `m_platform` keeps the object
        // alive.
        EXPECT_TRUE(m_platform->mountUserFolder(Integration::Platform_Win32::kClientSaveSignature));
        client.platform = m_platform.get();
        client.requests.setOwner(&client);
        client.proxies.game().setClient(&client);
        setLocalPlayer(local);
        // The emblem number 2 appears in the descriptions as the letter C, counting from A for 0.
        // The two names make up the player's part of the network save's name.
        mine(local)->playerData->initialize(2, 0, u"Hanna", u"Brun", 0);
        clearOutputs();
    }
    void TearDown() override
    {
        // The client loses its pointer before the folder is unmounted, so nothing can reach the
        // platform while it is being taken down.
        client.platform = nullptr;
        m_platform->unmountUserFolder();
    }

    // The server's save of the game bytes, read and executed by the client.
    void save(const std::vector<std::uint8_t>& game, std::uint32_t seconds, bool autosave)
    {
        // Server and client are both in play here: the action is written by the server's class,
        // read from the batch and executed. The save may still be running afterwards, so a test
        // that wants the file calls finishSave() next.
        pushMade(new Server::ServerActionSystemSaved(game, seconds, autosave ? 1 : 0, 0));
        run();
    }
    // The game proxy watches the save to its end.
    void finishSave()
    {
        // Writing goes on over several frames. Ten are the limit, so a save that never ends fails
        // the test instead of hanging it.
        for (int frame = 0; frame < 10 && client.proxies.game().isWatchingSave(); ++frame) {
            client.proxies.game().update();
        }
        ASSERT_FALSE(client.proxies.game().isWatchingSave());
    }
    // The save file's header, when the file is whole.
    std::optional<Integration::SaveContainer::Header> header(const std::string& file, std::uint32_t* gameBytes = nullptr)
    {
        const std::string bytes = m_core.read(".user/savegames/" + file);
        // The span only borrows from `bytes`, which therefore has to outlive the parsing; the
        // header is copied into the return value.
        const auto parsed = Integration::SaveContainer::parse(
            std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()),
            Integration::Platform_Win32::kClientSaveSignature);
        // A file that fails the container's check counts as none, so a test that finds a header
        // has also found a whole file. `gameBytes` stays untouched in that case.
        if (parsed.check != Integration::SaveContainer::Check::Ok) {
            return std::nullopt;
        }
        if (gameBytes != nullptr) {
            *gameBytes = parsed.gameBytes;
        }
        return parsed.header;
    }
    // Asks for the name in the folder and nothing more: a damaged or half-written file counts too,
    // unlike in header().
    bool exists(const std::string& file) const
    {
        return std::filesystem::exists(m_core.folder() / ".user" / "savegames" / file);
    }
    // The save screen's save under the name: the request goes to the server.
    void askSave(const char16_t* name)
    {
        // The request is dropped on the next line because no server listens here; the tests play
        // the answer themselves with save(). The proxy still remembers that it asked.
        client.proxies.game().saveGame(Core::WideString(name));
        client.requests.clear();
    }
    // The network save's file name, one above the highest network save in the folder.
    std::string networkSave()
    {
        // The folder starts with number 12, so the first name made is vln13.vls. The name is held
        // by the proxy and used for a save that the player did not ask for.
        client.proxies.game().makeNetworkSaveName();
        return client.proxies.game().netSaveFileName();
    }

    const std::vector<std::uint8_t> m_game = std::vector<std::uint8_t>(300, 0x5A);
    // The initializer uses the core from the StartedFirst base, which is complete before members
    // of this class are constructed.
    Core::RefPtr<Integration::Platform_Win32> m_platform =
        Core::makeRef<Integration::Platform_Win32>(m_core.core(), Integration::Platform_Win32::kClientProductFolder,
                                                   Integration::Platform_Win32::kClientPublisherFolder);
};

TEST_F(SavedGameReceiveTest, TheDescriptionCarriesDatePlayTimeEmblemModeAndLevel)
{
    holdWorld();
    ASSERT_EQ(networkSave(), "vln13.vls");
    rules->gameRules.scenarioOrder = {2, 4, 5, 6, 3, 7, 255, 255};
    const struct {
        std::uint32_t seconds;
        std::uint8_t mode;
        std::uint32_t settings;
        const char16_t* description;
    } cases[] = {
        {90061, 0, 0x0, u"11.1.1#1 T. 1 Std. 1 Min.&C#Freies Spiel (Stufe 1)"},
        {59, 1, 0x3, u"24.1.0#0 T. 0 Std. 0 Min.&C#Kampagne (Stufe 2)"},
        {3600 * 47 + 60 * 59 + 59, 3, 0x4, u"30.11.1#1 T. 23 Std. 59 Min.&C#Szenario 5 (Stufe 3)"},
    };
    // The play time is cut to whole minutes: 90061 seconds are one day, one hour, one minute and a
    // second that is dropped, and 172799 give 1, 23 and 59. All three dates fit 256 steps to a
    // day: 96061 / 256 is day 375, and less 365 that leaves 10, the 11th of January in year 1.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.seconds);
        myWorld().setCampaignStage(c.mode);
        myWorld().setSettingsFlags(c.settings);
        myWorld().setWorldTime(6000 + c.seconds);
        // All cases write to the same file name, so each one reads back its own save only because
        // finishSave() has seen the previous one through.
        services.clear();
        save(m_game, c.seconds, false);
        finishSave();
        std::uint32_t gameBytes = 0;
        const auto written = header("vln13.vls", &gameBytes);
        ASSERT_TRUE(written);
        EXPECT_EQ(written->details.view(), std::u16string_view(c.description));
        EXPECT_EQ(gameBytes, m_game.size());
    }

    // Without player data the emblem letter is A.
    Core::RefPtr<Database::PlayerData> kept = mine(local)->playerData;
    // The reference in `kept` keeps the data alive while the trader has none. The clock, mode and
    // level are still those of the last case, which is why its date and scenario appear again.
    mine(local)->playerData = nullptr;
    save(m_game, 0, false);
    finishSave();
    mine(local)->playerData = kept;
    EXPECT_EQ(header("vln13.vls")->details.view(), u"30.11.1#0 T. 0 Std. 0 Min.&A#Szenario 5 (Stufe 3)");
}

TEST_F(SavedGameReceiveTest, TheGameProxyNamesTheFileNeverTheServer)
{
    holdWorld();
    Client::UiProxyGame& proxy = client.proxies.game();
    const std::string network = networkSave();

    // A save the server made on its own carries the network game's name.
    save(m_game, 10, false);
    finishSave();
    ASSERT_TRUE(header(network));
    // The name is filled in from the player, the name of town 0, where the trader has his home,
    // and the same number 13 that is in the file name.
    EXPECT_EQ(header(network)->displayName.view(), u"Hanna Brun in Aldby 13");

    // The player's save keeps the names it was asked with, whatever the screen holds meanwhile.
    askSave(u"Hanse");
    // The name has to be fetched before the next request, since the proxy then reports the file of
    // the newer one.
    const std::string named = proxy.saveFileName();
    askSave(u"Bremen");
    const std::string second = proxy.saveFileName();
    // Two requests are waiting when the first answer comes. Answers are matched in the order of
    // asking: this one goes to Hanse, the next to Bremen.
    save(m_game, 10, false);
    finishSave();
    save(m_game, 10, false);
    finishSave();
    ASSERT_TRUE(header(named));
    EXPECT_EQ(header(named)->displayName.view(), u"Hanse");
    ASSERT_TRUE(header(second));
    EXPECT_EQ(header(second)->displayName.view(), u"Bremen");

    // The autosave flag alone selects the fixed file; the names asked for earlier play no part in
    // it.
    save(m_game, 10, true);
    finishSave();
    ASSERT_TRUE(header("vlauto")) << "the rule tables' autosave name";
    EXPECT_EQ(header("vlauto")->displayName.view(), u"Autospeicherung");
}

TEST_F(SavedGameReceiveTest, OlderSavesOfTheNameGoOnlyOnceTheNewSaveIsWhole)
{
    holdWorld();
    Client::UiProxyGame& proxy = client.proxies.game();
    // Asks for the list and waits until the proxy shows another one, at most ten frames. The proxy
    // recognizes a taken name by this list, so it has to be refreshed after a save before the name
    // is asked for again.
    const auto listed = [&] {
        const auto* before = proxy.saveList();
        proxy.requestSaveList();
        for (int frame = 0; frame < 10 && proxy.saveList() == before; ++frame) {
            proxy.update();
        }
    };
    // A new file on disk becomes visible in the core's own file tree only after some frames, so
    // each attempt runs one. Without this wait the list could be read before it contains the file.
    const auto inTree = [](const std::string& file) {
        return TestSupport::eventually(
            [&] {
                TestSupport::StartedCore::frame();
                return Core::FsRoot::instance()->findNode(("/user/savegames/" + file).c_str()) != nullptr;
            },
            file);
    };
    // An older save of the name, as the list shows it.
    askSave(u"Hanse");
    const std::string older = proxy.saveFileName();
    save(m_game, 10, false);
    finishSave();
    ASSERT_TRUE(inTree(older));
    listed();

    // A save that cannot be stored whole keeps the older one.
    askSave(u"Hanse");
    ASSERT_EQ(proxy.unansweredSaveRequests(), 0u) << "the name is taken: the overwrite is asked first";
    ASSERT_FALSE(client.proxies.dialogList().entries().empty());
    EXPECT_EQ(client.proxies.dialogList().entries().back()->kind, Client::UiProxyGame::kGameOverwriteDialog);
    // Stands for the player's consent in the dialog; only now is the request on its way.
    proxy.sendSaveGame();
    // A game of no bytes is the save that cannot be stored.
    save({}, 10, false);
    finishSave();
    EXPECT_TRUE(header(older)) << "the failed save leaves the older file as it was";

    // The autosave replaces its own file only.
    listed();
    // The older Hanse save is in the refreshed list at this point, so an autosave that cleaned up
    // too widely would remove it here.
    save(m_game, 10, true);
    finishSave();
    EXPECT_TRUE(header(older));

    // A whole save of the name replaces the older one once it is written.
    listed();
    askSave(u"Hanse");
    proxy.sendSaveGame();
    // The new save gets a file name of its own although the shown name is the same. The two files
    // can therefore exist side by side until the new one is whole.
    const std::string newer = proxy.saveFileName();
    save(m_game, 10, false);
    // Checked before finishSave() on purpose: deleting first would leave the player without either
    // save if the writing failed.
    EXPECT_TRUE(exists(older)) << "kept while the new save is being written";
    finishSave();
    EXPECT_FALSE(exists(older));
    ASSERT_TRUE(header(newer));
    EXPECT_EQ(header(newer)->displayName.view(), u"Hanse");
}

TEST_F(SavedGameReceiveTest, NothingIsWrittenWithoutPlayerWorldOrPlatform)
{
    const std::string network = networkSave();
    // holdWorld() has not been called yet, so the world is the one thing missing; player and
    // platform are in place.
    save(m_game, 10, false);
    EXPECT_FALSE(client.proxies.game().isWatchingSave()) << "no world";

    holdWorld();
    // Each entry takes away one thing when called with true and puts it back with false, so a case
    // lacks that one and has the rest.
    const std::vector<std::function<void(bool)>> missing = {
        [&](bool gone) { observation().setLocalPlayer(gone ? nullptr : mine(local)); },
        [&](bool gone) { client.platform = gone ? nullptr : m_platform.get(); },
    };
    for (std::size_t i = 0; i < missing.size(); ++i) {
        SCOPED_TRACE(i);
        missing[i](true);
        save(m_game, 10, false);
        // The part is put back before the check, which is still sound because a save would have
        // started its watch within save().
        missing[i](false);
        EXPECT_FALSE(client.proxies.game().isWatchingSave());
    }
    EXPECT_FALSE(exists(network));
    // The counterpart of the refusals: the same call with everything present does write, so the
    // missing part was the reason before.
    save(m_game, 10, false);
    finishSave();
    EXPECT_TRUE(exists(network)) << "with all of them";
}

TEST_F(SavedGameReceiveTest, AHostsByteCountBeyondTheBatchIsRefused)
{
    // The count claims 1000 game bytes, but behind it stand three, then four of play time and one
    // flag, eight in all. The reader has to compare the count with what is left in the batch.
    const std::vector<std::uint8_t> batch = Bytes().u8(134).u32(1000).raw({1, 2, 3}).u32(10).u8(0);
    const Shared::ActionStreamResult result = client.receiveQueue.deserializePeer(batch, loop->clientTranslation());
    EXPECT_EQ(result.error(), Shared::ActionStreamError::CountTooLarge);
    EXPECT_TRUE(client.receiveQueue.empty());
}

// A joined game's client: the server whose actions arrive is the host's, and a host may send a
// saved game nobody asked for, under the autosave name or the name of the player's last save.
class JoinedSavedGameTest : public SavedGameReceiveTest {
protected:
    using Access = TestSupport::ServerAccessDouble;

    void SetUp() override
    {
        SavedGameReceiveTest::SetUp();
        m_access.state = Access::kStateJoined;
        client.serverAccess = &m_access;
        holdWorld();
        ASSERT_EQ(networkSave(), "vln13.vls");
        // The sink collects the request streams as they leave the client, so a test can compare
        // the exact bytes. It is needed here because this class really sends, where its base drops
        // the requests.
        client.requests.setSink([this](std::vector<std::uint8_t> stream) { m_sent.push_back(std::move(stream)); });
    }
    void TearDown() override
    {
        // The client lets go of the access object, a member of this class, before the base takes
        // the rest down.
        client.serverAccess = nullptr;
        SavedGameReceiveTest::TearDown();
    }

    // The save screen's save: the request goes to the server.
    void askSave()
    {
        // This version without a name hides the base's askSave(name) within this class and its
        // tests.
        client.proxies.game().saveGame(Core::WideString(u"Hanse"));
        client.requests.send();
    }
    std::string named() { return client.proxies.game().saveFileName(); }
    bool anySaveFile()
    {
        // The empty name must be ruled out first: it would make the path that of the savegames
        // folder itself, which exists, and the answer would be yes without a save.
        return exists("vlauto") || (!named().empty() && exists(named())) || exists("vln13.vls");
    }

    Access m_access;
    std::vector<std::vector<std::uint8_t>> m_sent;
};

TEST_F(JoinedSavedGameTest, ASavedGameTheJoinerDidNotAskForWritesNothing)
{
    const struct {
        const char* name;
        std::int32_t state;
        bool asked;
        bool autosave;
    } cases[] = {
        {"unasked save", Access::kStateJoined, false, false},
        {"unasked autosave", Access::kStateJoined, false, true},
        {"an autosave answering a request", Access::kStateJoined, true, true},
        {"unasked save while leaving", Access::kStateStopJoined, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Forgets the request that an earlier case left waiting, so the count checked below starts
        // from zero each time.
        client.proxies.game().endSession();
        m_access.state = c.state;
        if (c.asked) {
            askSave();
        }
        // In the third case a request is waiting, but an autosave is no answer to it: nothing is
        // written and the request stays counted.
        save(m_game, 10, c.autosave);
        EXPECT_FALSE(client.proxies.game().isWatchingSave());
        EXPECT_FALSE(anySaveFile());
        EXPECT_EQ(client.proxies.game().unansweredSaveRequests(), c.asked ? 1u : 0u)
            << "a refused answer leaves the request waiting";
    }
}

TEST_F(JoinedSavedGameTest, TheAnswerToTheJoinersOwnRequestWritesTheNamedSaveOnce)
{
    askSave();
    // The request is three bytes: its number 6, the local slot and a zero. Neither the save's name
    // nor its file is in it, so the host learns neither.
    EXPECT_EQ(m_sent, (std::vector<std::vector<std::uint8_t>>{Bytes().u8(6).u8(kLocalSlot).u8(0)}));
    save(m_game, 10, false);
    finishSave();
    const std::string first = named();
    ASSERT_TRUE(header(first));
    EXPECT_EQ(header(first)->displayName.view(), u"Hanse");

    // The same answer again is not asked for.
    std::filesystem::remove(m_core.folder() / ".user" / "savegames" / first);
    // The file was removed first, so that a second write would show up as a file; had it stayed,
    // the check could not tell the old save from a new one.
    save(m_game, 10, false);
    EXPECT_FALSE(client.proxies.game().isWatchingSave());
    EXPECT_FALSE(anySaveFile());

    // Two requests, two answers; the end of the session forgets a request still waiting.
    askSave();
    const std::string second = named();
    askSave();
    const std::string third = named();
    // Each answer uses up one waiting request and goes to that request's own name, so two answers
    // fill both files.
    save(m_game, 10, false);
    finishSave();
    save(m_game, 10, false);
    finishSave();
    EXPECT_TRUE(exists(second));
    EXPECT_TRUE(exists(third));
    askSave();
    client.proxies.game().endSession();
    save(m_game, 10, false);
    EXPECT_FALSE(client.proxies.game().isWatchingSave());
    // The session's end dropped the waiting request, so the late answer finds none and the name it
    // was asked under has no file.
    EXPECT_FALSE(exists(named()));
}

TEST_F(JoinedSavedGameTest, TheHostsOwnClientWritesWhatItsServerSaves)
{
    // In these two states the server is the player's own, so a save is written without a request,
    // as the autosave at the start of each round shows.
    for (const std::int32_t state : {Access::kStateHosting, Access::kStateLocal}) {
        SCOPED_TRACE(state);
        m_access.state = state;
        save(m_game, 10, true);
        finishSave();
        EXPECT_TRUE(header("vlauto")) << "the autosave";
        askSave();
        save(m_game, 10, false);
        finishSave();
        EXPECT_TRUE(header(named())) << "the save screen's save";
        // Both files go before the next state is tried, or the second round would find the first
        // one's saves and pass without writing any.
        for (const std::string& file : {std::string("vlauto"), named()}) {
            std::filesystem::remove(m_core.folder() / ".user" / "savegames" / file);
        }
    }
}

} // namespace
