// The server's notices as the client receives them: building upgrades, mission dialogs and
// updates, user messages, videos and rivals' messages reach the local player's proxies only;
// a failed selection the local slot; a scenario's end the progress file; a sea-map change the
// land routes and the world's views.
#include "client/PostedMessages.h"
#include "ReactionFixture.h"

#include "client/Action/Receive/ActionMessageBuildingUpgrade.h"
#include "client/Action/Receive/ActionMessageMissionDialog.h"
#include "client/Action/Receive/ActionMessageRival.h"
#include "client/Action/Receive/ActionMessageScenarioEnds.h"
#include "client/Action/Receive/ActionMessageSeaMapUpdate.h"
#include "client/Action/Receive/ActionMessageSelectionFailed.h"
#include "client/Action/Receive/ActionMessageUserMessage.h"
#include "client/Action/Receive/ActionMessageVideo.h"
#include "client/Action/Receive/ActionSv2ClMissionUpdate.h"
#include "client/Ui/UiProxyMission.h"
#include "client/MissionProgress.h"
#include "database/SeaMap/Route.h"
#include "database/TownMap/Building.h"
#include "database/Traders/Mission.h"
#include "database/World/World.h"
#include "server/Players/MessageActions.h"
#include "services/integration/Platform_Win32.h"
#include "shared/DbAction/ActionContext.h"
#include "shared/DbAction/Mission/DbActionMissionCreate.h"
#include "shared/Map/LandRouteGraph.h"
#include "shared/Map/SeaMap.h"
#include "shared/Sync/Translation.h"
#include "support/StartedCore.h"
#include "support/TestWorld.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <filesystem>
#include <string>
#include <typeindex>
#include <utility>
#include <vector>

namespace {

using ClientTest::Signal;
using Lines = std::vector<std::string>;

// Expected call lines are built as text, so ids go into them in decimal.
std::string id(const Database::Data* record) { return std::to_string(record->id()); }

// Appends the value low byte first, whatever the host's byte order: 31 becomes 1F 00 00 00. The
// hand-made batches below put a message number in one byte and then add their 32-bit fields with
// this.
void putU32(std::vector<std::uint8_t>& bytes, std::uint32_t value)
{
    for (int i = 0; i < 4; ++i) {
        bytes.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
    }
}

TEST(MessageActionsTableTest, TheNumbersMakeTheClientsMessageClasses)
{
    // The number is the byte that opens a message in a batch, as in the hand-made batches for 115
    // and 118 further down. A row that changes here changes what the client makes of its server's
    // bytes.
    const std::pair<std::uint32_t, std::type_index> rows[] = {
        {112, typeid(Client::ActionMessageBuildingUpgrade)}, {113, typeid(Client::ActionMessageMissionDialog)},
        {114, typeid(Client::ActionMessageUserMessage)},     {115, typeid(Client::ActionMessageVideo)},
        {116, typeid(Client::ActionMessageRival)},           {117, typeid(Client::ActionMessageSelectionFailed)},
        {118, typeid(Client::ActionMessageScenarioEnds)},    {119, typeid(Client::ActionMessageSeaMapUpdate)},
        {139, typeid(Client::ActionSv2ClMissionUpdate)},
    };
    ClientTest::ClientDataDouble client;
    Client::ReceiveActionQueue queue;
    queue.setOwner(&client);
    for (const auto& [number, type] : rows) {
        const auto action = Core::RefPtr<Shared::Sv2ClAction>::adopt(queue.create(number));
        // Has to stop the test on a null action, because the next line dereferences it. The typeid
        // there is taken from the object and not from the pointer, so it names the derived class
        // that was really made and not the common base.
        ASSERT_NE(action, nullptr) << number;
        EXPECT_EQ(std::type_index(typeid(*action)), type) << number;
    }
}

// Two towns and two players. The local trader lives in town 1 and the other in town 0, and each
// has an office with one building in town 0. Most tests push the same notice once for each trader,
// once with a record missing, and then look at what came out on the client's side.
class MessageActionsReceiveTest : public ClientTest::ReactionFixture {
protected:
    void SetUp() override
    {
        // The plan ends with SetUp, while the raw pointers taken from it are used by the tests.
        // They stay usable only as long as world holds those records.
        TestSupport::TestWorld plan;
        plan.town({.market = true}).town();
        plan.trader({.home = 1, .player = true}).trader({.home = 0, .player = true});
        plan.office(0, 0).office(1, 0);
        home = &plan.townAt(1);
        other = &plan.traderAt(1);
        local = &plan.traderAt(0);
        ownBuilding = &TestSupport::TestWorld::addBuilding(plan.townAt(0), &plan.officeAt(0), 0, {});
        otherBuilding = &TestSupport::TestWorld::addBuilding(plan.townAt(0), &plan.officeAt(1), 0, {});
        world = plan.build();
    }
    // Every test calls this first. The outputs are cleared last, so that nothing caused by the
    // start or by choosing the player is counted as a reaction to a notice. Slot 1 is used so that
    // a message for slot 0 can be told from one for the local slot.
    void startAsLocal()
    {
        start();
        setLocalPlayer(local);
        observation().setLocalPlayerSlot(1);
        clearOutputs();
    }
    // A mission of the trader, made on both sides.
    Core::RefPtr<Database::Mission> missionOf(Database::Trader* trader)
    {
        // Creates the mission through the ordinary action, so that server and client each hold a
        // copy. The result is the server's copy; mine() leads from it to the client's. The
        // reference is taken before the action is pushed, so the mission does not depend on how
        // long the action lives.
        auto* create = new TestSupport::ServerDbUpdate<Shared::DbActionMissionCreate>();
        create->set(static_cast<std::int32_t>(Shared::DataMgr::missionNameHash("GM17")), trader, home, 0, {});
        Core::RefPtr<Database::Mission> mission = create->mission();
        pushMade(create);
        run();
        // The creation may leave outputs of its own, and the callers compare complete lists.
        clearOutputs();
        return mission;
    }
    // The client reads the bytes as a batch of its own server and executes it.
    void runBytes(const std::vector<std::uint8_t>& bytes)
    {
        client.receiveQueue.deserialize(bytes, loop->clientTranslation());
        client.receiveQueue.execute(loop->clientContext());
    }

    Database::Town* home = nullptr;
    Database::Trader* local = nullptr;
    Database::Trader* other = nullptr;
    Database::Building* ownBuilding = nullptr;
    Database::Building* otherBuilding = nullptr;
};

TEST_F(MessageActionsReceiveTest, OnlyAnUpgradeOfTheLocalPlayerIsSignalled)
{
    // Two notices have to stay silent before the third is sent: one with the right building but
    // the wrong player, one with the right player but no building. Each differs from the accepted
    // notice in one respect, so a check that is dropped shows up as an extra signal.
    startAsLocal();
    pushMade(new Server::ServerActionMessageBuildingUpgraded(other, otherBuilding));
    pushMade(new Server::ServerActionMessageBuildingUpgraded(local, nullptr));
    run();
    EXPECT_TRUE(takeSignals().empty()) << "another player's, and one without its building";

    pushMade(new Server::ServerActionMessageBuildingUpgraded(local, ownBuilding));
    run();
    EXPECT_EQ(takeSignals(), (std::vector<Signal>{{25, 0, -1, 0}}));
    EXPECT_TRUE(sameSaveForms()) << "nothing changes";
}

TEST_F(MessageActionsReceiveTest, MissionDialogsQueueForTheLocalPlayerAndTheFirstOpensAtOnce)
{
    startAsLocal();
    const Core::RefPtr<Database::Mission> own = missionOf(local);
    const Core::RefPtr<Database::Mission> theirs = missionOf(other);
    // The kinds are sent out of numerical order, so the list at the end also proves that arrival
    // order is kept. Of 1, 0, 2, 4, 3 the 2 turns into a video request and the 4 disappears, which
    // leaves 1, 0, 3.
    for (const std::uint32_t kind : {1u, 0u, 2u, 4u, 3u}) {
        pushMade(new Server::ServerActionMessageMissionDialog(own.get(), kind));
    }
    pushMade(new Server::ServerActionMessageMissionDialog(theirs.get(), 0));
    pushMade(new Server::ServerActionMessageMissionDialog(nullptr, 0));
    run();
    const std::string mission = id(own.get());
    EXPECT_EQ(takeVideoRequests(), (Lines{"UiProxyVideo::queueVideo(4, " + mission + ", 0)"}))
        << "dialog kind 2 is the mission's event video";
    std::vector<std::uint32_t> waiting;
    for (const auto& dialog : client.proxies.mission().queuedDialogs()) {
        // The dialogs have to refer to the client's copy of the mission. The server's record has
        // the same id but is a different object.
        EXPECT_EQ(dialog.mission.get(), mine(own.get()));
        waiting.push_back(dialog.kind);
    }
    EXPECT_EQ(waiting, (std::vector<std::uint32_t>{1, 0, 3}))
        << "kind 4 is ignored; another player's mission and none are not queued";
    client.proxies.mission().resetForState();
}

// Unlike the dialogs, this notice is not filtered by player: the mission belongs to the other
// trader and is signalled all the same, with its id as the third field of the signal.
TEST_F(MessageActionsReceiveTest, AnyMissionsUpdateIsSignalled)
{
    startAsLocal();
    const Core::RefPtr<Database::Mission> theirs = missionOf(other);
    pushMade(new Server::ServerActionSv2ClMissionUpdate(theirs.get()));
    pushMade(new Server::ServerActionSv2ClMissionUpdate(nullptr));
    run();
    EXPECT_EQ(takeSignals(), (std::vector<Signal>{{92, 0, static_cast<std::int32_t>(theirs->id()), 0}}))
        << "none without a mission";
}

TEST_F(MessageActionsReceiveTest, UserMessagesUpToKind50ReachTheLocalPlayersMessages)
{
    startAsLocal();
    using Server::UserMessage;
    // Kind 50 is the last one accepted, so 51 just after it and 255 are dropped. The arguments 7,
    // 3 and 1234 all differ, which makes a swapped field visible: 7 arrives as the third argument
    // of playSignal, 3 as the fourth and 1234 as the second.
    pushMade(new Server::ServerActionMessageUserMessage(local, 7, static_cast<UserMessage>(50), 3, 1234));
    pushMade(new Server::ServerActionMessageUserMessage(local, 7, static_cast<UserMessage>(51), 3, 1234));
    pushMade(new Server::ServerActionMessageUserMessage(local, 0, static_cast<UserMessage>(255), 0, 1));
    pushMade(new Server::ServerActionMessageUserMessage(other, 7, static_cast<UserMessage>(4), 3, 1234));
    pushMade(new Server::ServerActionMessageUserMessage(nullptr, 7, static_cast<UserMessage>(4), 3, 1234));
    // Covers the lower end of the accepted kinds, and with -250 that the value keeps its sign on
    // the way to the client.
    pushMade(new Server::ServerActionMessageUserMessage(local, 9, static_cast<UserMessage>(0), 2, -250));
    run();
    EXPECT_EQ(ClientTest::takePostedMessages(client.proxies.messages()),
              (Lines{"UiProxyMessages::playSignal(50, 1234, 7, 3)",
                     "UiProxyMessages::playSignal(0, -250, 9, 2)"}))
        << "kind, value, then the third and the second byte as they travel";
}

TEST_F(MessageActionsReceiveTest, VideosPlayForTheirPlayerOrForEveryone)
{
    startAsLocal();
    using Server::Video;
    // No trader means every player, so this one plays although the local player is not named. The
    // next one names the other player and is dropped.
    pushMade(new Server::ServerActionMessageVideo(nullptr, static_cast<Video>(31), 770));
    pushMade(new Server::ServerActionMessageVideo(other, static_cast<Video>(31), 770));
    pushMade(new Server::ServerActionMessageVideo(local, static_cast<Video>(8), 1));
    run();
    EXPECT_EQ(takeVideoRequests(),
              (Lines{"UiProxyVideo::playEventSpeech(31, 770)", "UiProxyVideo::playEventSpeech(8, 1)"}))
        << "another player's video plays nowhere";

    const std::uint32_t homeIndex = home->index;
    // An election video is always asked for with its whole parameter; the advisor's hint is added
    // only when the local player is named and the low byte is the index of his home town. If that
    // index is 1, the first parameter is 0x101: the speech gets 257, the hint gets 1. The second
    // case misses by one in the low byte.
    const struct {
        Database::Trader* trader;
        std::uint32_t parameter;
        bool hint;
    } cases[] = {
        {local, 0x100 | homeIndex, true}, // the low byte only
        {local, homeIndex + 1, false},
        {nullptr, homeIndex, false}, // every player's video names no local player
    };
    for (const auto& c : cases) {
        // Drops the calls of the previous case, so that each case is compared with its own
        // requests only.
        services.clear();
        pushMade(new Server::ServerActionMessageVideo(c.trader, Video::Election, c.parameter));
        run();
        Lines expected{"UiProxyVideo::playEventSpeech(5, " + std::to_string(c.parameter) + ")"};
        if (c.hint) {
            expected.push_back("UiProxyVideo::playAdvisorHint(9, " + std::to_string(homeIndex) + ")");
        }
        EXPECT_EQ(takeVideoRequests(), expected) << "parameter " << c.parameter;
    }

    services.clear();
    // Message 115 is the number byte followed by trader id, video and parameter, 13 bytes in all.
    // It is written by hand because the server's class takes a trader record and cannot name an
    // unknown one. An id that leads to no record must not be taken for the empty trader, which
    // would play the video for everyone.
    std::vector<std::uint8_t> unknownTrader{115};
    putU32(unknownTrader, 0x7FFF0000); // an id the client does not hold
    putU32(unknownTrader, 31);
    putU32(unknownTrader, 0);
    runBytes(unknownTrader);
    EXPECT_TRUE(takeVideoRequests().empty()) << "a trader the client does not know is not its player";
}

TEST_F(MessageActionsReceiveTest, RivalsMessagesReachTheLocalPlayersVideos)
{
    startAsLocal();
    // Only this one has both the local player and a town. The town arrives as the index of the
    // client's copy, the two numbers unchanged; the next two fail on the player and on the town.
    pushMade(new Server::ServerActionMessageRival(local, home, 300, 2));
    pushMade(new Server::ServerActionMessageRival(other, home, 300, 2));
    pushMade(new Server::ServerActionMessageRival(local, nullptr, 300, 2));
    run();
    EXPECT_EQ(takeVideoRequests(),
              (Lines{"UiProxyVideo::playRivalWarning(" + std::to_string(mine(home)->index) + ", 300, 2)"}));
}

TEST_F(MessageActionsReceiveTest, AFailedSelectionIsShownInTheLocalSlotOnly)
{
    startAsLocal();
    // startAsLocal made slot 1 the local one, so the message for slot 0 is dropped. Both carry the
    // same 6, and the single line expected below shows that only one got through.
    pushMade(new Server::ServerActionMessageSelectionFailed(0, 6));
    pushMade(new Server::ServerActionMessageSelectionFailed(1, 6));
    run();
    EXPECT_EQ(ClientTest::takePostedMessages(client.proxies.messages()), (Lines{"UiProxyMessages::playSignal(24, 0, 0, 6)"}));
}

TEST_F(MessageActionsReceiveTest, ASeaMapUpdateRebuildsTheLandRoutesAndTellsTheWorldsViews)
{
    // Has to be set before startAsLocal, which starts the client.
    videoWorld = false; // the simulation takes its world later
    startAsLocal();
    pushMade(new Server::ServerActionMessageSeaMapUpdate());
    run();
    EXPECT_TRUE(services.calls().empty()) << "without a world in the client simulation";
    EXPECT_TRUE(takeMessages().empty());

    // One countryway, from town 0 to town 1; it opens after the client took its world.
    if (rules->towns.size() < 2) {
        rules->towns.resize(2);
    }
    rules->landRoutes.countryways.resize(1);
    rules->landRoutes.countryways[0].townA = 0;
    rules->landRoutes.countryways[0].townB = 1;
    // The way gets one route for each direction. Both have the same points, since the test asks
    // only whether the towns are joined.
    for (int direction = 0; direction < 2; ++direction) {
        auto route = Core::makeRef<Database::Route>();
        route->points() = {{10, 10}, {20, 10}};
        rules->landRoutes.routes.push_back(route);
    }
    auto& copy = loop->clientRootAs<Database::World>();
    client.simulation.init(&client, *rules);
    client.simulation.setWorld(&copy);
    // Kept as a reference over the update, so the second isDirect check sees the same graph after
    // it was worked out again.
    const Shared::LandRouteGraph& land = client.simulation.seaMap().model()->landRoutes();
    EXPECT_FALSE(land.isDirect(0, 1));
    // Written into the client's world after the graph was found closed. Besides clearing the
    // outputs, only these two words and the update message come between the two isDirect checks.
    copy.thirdSites().setWord(0, 0x21);
    copy.thirdSites().setWord(1, 0x1);
    clearOutputs();
    pushMade(new Server::ServerActionMessageSeaMapUpdate());
    run();
    EXPECT_TRUE(land.isDirect(0, 1)) << "the land routes are worked out over the open ways";
    // The queue is emptied by hand here instead of being dispatched: one message of the expected
    // class, then nothing, so the views are told exactly once. Its record is the client's world
    // and not the server's.
    const auto posted = client.queue->pop();
    ASSERT_NE(posted, nullptr);
    const auto* update = dynamic_cast<const Client::MessageSeaMapUpdate*>(posted.get());
    ASSERT_NE(update, nullptr);
    EXPECT_EQ(update->id(), 0x309u);
    EXPECT_EQ(update->changeKind(), 0u);
    EXPECT_EQ(update->record(), &copy);
    EXPECT_EQ(client.queue->pop(), nullptr);
}

// A client with a user folder of its own and the progress it keeps, reading its server's batches.
class ScenarioEndTest : public ::testing::Test {
protected:
    ScenarioEndTest()
    {
        client.platform = platform.get();
        client.missionProgress = &progress;
        EXPECT_TRUE(platform->mountUserFolder(Integration::Platform_Win32::kClientSaveSignature));
        queue.setOwner(&client);
    }
    // Runs before the members are destroyed, so the fixture gives up its platform reference while
    // core, client and queue still exist.
    ~ScenarioEndTest() override { platform.reset(); }

    // Builds message 118 as number, mode and a four-byte score, then reads and executes it as a
    // batch. The cast keeps the bits of a negative score: -5 travels as FB FF FF FF.
    void scenarioEnds(std::uint8_t mode, std::int32_t score)
    {
        std::vector<std::uint8_t> batch{118, mode};
        putU32(batch, static_cast<std::uint32_t>(score));
        queue.deserialize(batch, ids);
        Shared::ActionContext context(nullptr, &ids);
        queue.execute(context);
    }
    bool fileWritten() const { return std::filesystem::exists(core.folder() / ".user" / "missions.cfg"); }

    // Has to stay above platform, whose initialiser uses it; members are made in the order of
    // their declaration. The one small file makes sure that the .user folder exists without a
    // progress file in it.
    TestSupport::StartedCore core{TestSupport::FolderFiles{{".user/keep", "x"}}};
    Core::RefPtr<Integration::Platform_Win32> platform =
        Core::makeRef<Integration::Platform_Win32>(core.core(), Integration::Platform_Win32::kClientProductFolder,
                                                   Integration::Platform_Win32::kClientPublisherFolder);
    Client::MissionProgress progress;
    ClientTest::ClientDataDouble client;
    Shared::Translation ids;
    Client::ReceiveActionQueue queue;
};

TEST_F(ScenarioEndTest, OnlyABetterScenarioScoreIsKeptAndWrittenAtOnce)
{
    const auto before = progress.bestScores;
    scenarioEnds(0, 500);
    scenarioEnds(1, 500);
    EXPECT_EQ(progress.bestScores, before) << "the free game and the campaign are no scenarios";
    EXPECT_FALSE(fileWritten());

    scenarioEnds(5, 0);
    EXPECT_EQ(progress.bestScores[5], 0) << "0 beats no result (-1)";
    ASSERT_TRUE(fileWritten());
    const auto written = progress.bytes();
    EXPECT_EQ(core.read(".user/missions.cfg"), std::string(written.begin(), written.end()));

    // The best score is set directly and the old file removed, so that a file found later can only
    // come from one of the calls that follow.
    progress.bestScores[4] = 70;
    std::filesystem::remove(core.folder() / ".user" / "missions.cfg");
    scenarioEnds(4, 70);
    scenarioEnds(4, 69);
    EXPECT_FALSE(fileWritten()) << "an equal or smaller score writes nothing";
    // Read as unsigned, -5 would be 4294967291 and would beat 70.
    scenarioEnds(4, -5);
    EXPECT_EQ(progress.bestScores[4], 70) << "compared signed";
    scenarioEnds(4, 71);
    EXPECT_EQ(progress.bestScores[4], 71);
    EXPECT_TRUE(fileWritten());
}

} // namespace
