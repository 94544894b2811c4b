// Mission actions end to end: a mission created with its object block, finished and destroyed
// alike on server and client; the block's wire form; read ids that name no record keeping their
// place; and refused counts from a peer.
#include "support/ActionLoopback.h"

#include "database/DatabaseTypes.h"
#include "services/serialization/TypeLibrary.h"

#include "database/SeaMap/HideoutData.h"
#include "database/Towns/Town.h"
#include "database/Trade/TradeContainer.h"
#include "database/Traders/Mission.h"
#include "database/Traders/Trader.h"
#include "database/World/World.h"
#include "shared/DbAction/ActionWriter.h"
#include "shared/DbAction/Mission/DbActionMissionCreate.h"
#include "shared/DbAction/Mission/DbActionMissionDestroy.h"
#include "shared/DbAction/Mission/DbActionMissionDone.h"
#include "support/Bytes.h"
#include "support/MissionManagerDouble.h"

#include "shared/SharedFixture.h"

#include <bit>

namespace {

using Shared::DbActionMissionDestroy;
using Shared::DbActionMissionDone;
using TestSupport::ServerDbUpdate;

// Checks how missions are created, finished and destroyed on a server world and its client copy,
// and how the client reads a create action byte by byte. SetUp() builds a world with two towns and
// a human trader; start() makes the loopback and must come before create() or manager(), which
// push into it. Server results are read through running() and finished(), client results through
// clientWorld(). The last tests bypass the server and hand bytes to the client's queue, to reach
// unknown ids and bad counts.
class MissionActionsTest : public SharedTest::SharedFixture {
protected:
    void SetUp() override
    {
        SharedFixture::SetUp();
        Database::registerDatabaseTypes(*Serialization::TypeLibrary::instance());
        world = Core::makeRef<Database::World>();
        // Two towns, so that a mission can name one that is not the trader's home.
        for (std::uint8_t index = 0; index < 2; ++index) {
            auto town = Core::makeRef<Database::Town>();
            town->initialize(world.get(), Core::makeRef<Database::TradeContainer>().get(), index, 0, 0,
                             Core::makeRef<Database::HideoutData>().get());
            world->towns().push_back(town);
        }
        trader = Core::makeRef<Database::Trader>();
        trader->kind = Database::Trader::kHumanPlayer;
        trader->world = world.get();
        trader->homeTown = world->towns()[0];
        world->traders().push_back(trader);
    }
    void TearDown() override
    {
        // The loopback works on the world by reference, so it goes first. World, towns and trader
        // point at one another, which is why the world is taken apart before the last reference to
        // it is dropped.
        loop.reset();
        trader.reset();
        Database::takeApart(world.get());
        world.reset();
        SharedFixture::TearDown();
    }

    // Records added to the world before this call are on both sides; later changes reach the
    // client through actions.
    TestSupport::ActionLoopback& start()
    {
        loop = std::make_unique<TestSupport::ActionLoopback>(*world);
        return *loop;
    }

    // Without a town and objects this makes the smallest mission. The pointer returned is the
    // server's record, in the running list from the moment of the push.
    Database::Mission* create(std::int32_t index, const Database::MissionObjects& objects = {},
                              Database::Town* town = nullptr)
    {
        return manager().createMission(trader.get(), town, index, 1, objects);
    }
    TestSupport::MissionManagerDouble manager()
    {
        // The lambda looks up the loopback when an action is pushed, so a manager can be made for
        // each call and keeps no state between them.
        return TestSupport::MissionManagerDouble([this](Shared::Sv2ClAction* action) { loop->push(action); });
    }

    Database::World& clientWorld() const { return loop->clientRootAs<Database::World>(); }
    // Both lists are the server's; the client's have to be read through clientWorld().
    const Database::RecordArray<Database::Mission>& running() const { return world->missionBlock().missions; }
    const Database::RecordArray<Database::Mission>& finished() const { return world->missionBlock().finishedMissions; }

    Core::RefPtr<Database::World> world;
    Core::RefPtr<Database::Trader> trader;
    std::unique_ptr<TestSupport::ActionLoopback> loop;
};

// Fills the block with records, numbers, a real and a condition, and checks that records arrive as
// the client's own while plain values arrive unchanged.
TEST_F(MissionActionsTest, AMissionStartsAlikeOnBothSidesWithItsBlock)
{
    auto& l = start();
    Database::MissionObjects objects;
    objects.listA.emplace_back(world->towns()[1].get());
    // An empty entry in the middle of the data: it must be sent and keep its place, so the
    // client's list has two entries, not one.
    objects.listA.emplace_back(nullptr);
    objects.listC.emplace_back(trader.get());
    objects.listD = {4, 5, 6};
    // Reals are kept as their raw 32 bits, so they can be compared exactly, with no rounding.
    objects.listE = {std::bit_cast<std::uint32_t>(1.5f)};
    objects.townCondition = Database::TownCondition::make(Database::TownCondition::kTownIndex, 1);
    objects.value = 77;
    objects.thirdValue = 9;
    Database::Mission* mission = create(12, objects, world->towns()[1].get());
    ASSERT_EQ(running().size(), 1u) << "in force as soon as pushed";
    EXPECT_EQ(running()[0].get(), mission);
    l.run();

    ASSERT_EQ(clientWorld().missionBlock().missions.size(), 1u);
    const Database::Mission& copy = *clientWorld().missionBlock().missions[0];
    EXPECT_EQ(copy.id(), mission->id());
    EXPECT_EQ(copy.kindKey(), 12u);
    EXPECT_EQ(copy.state(), 1u);
    // Same trader by id, but the pointer must lead into the client's world.
    EXPECT_EQ(copy.trader(), clientWorld().traders()[0].get());
    EXPECT_EQ(copy.homeTown(), clientWorld().towns()[1].get());
    ASSERT_EQ(copy.objects().listA.size(), 2u);
    EXPECT_EQ(copy.objects().listA[0].get(), clientWorld().towns()[1].get());
    EXPECT_EQ(copy.objects().listA[1].get(), nullptr);
    EXPECT_EQ(copy.objects().listE, objects.listE);
    EXPECT_EQ(copy.objects().value, 77u);
    EXPECT_TRUE(l.sameSaveForms());
    EXPECT_TRUE(l.sameIds());
}

// Fixes the exact byte order of a create action, so that a change of the wire form fails here even
// if both sides still agree with each other.
TEST_F(MissionActionsTest, AnEmptyBlockTravelsAsFiveZeroCountsAndTheThreeValues)
{
    auto& l = start();
    Database::Mission* mission = create(-3);
    const std::vector<std::uint8_t> stream = l.run();
    TestSupport::Bytes expected;
    // Type byte, index, trader, town and state value. The index -3 travels as 0xFFFFFFFD, and 0
    // stands for no town.
    expected.u8(136).u32(static_cast<std::uint32_t>(-3)).u32(trader->id()).u32(0).u32(1);
    // Five zero counts, then the three values 0, 0xFFFFFFFF and 0, and the new mission's id at the
    // very end, behind the block. The whole action takes 1 + 13 * 4 = 53 bytes.
    expected.u32(0).u32(0).u32(0).u32(0).u32(0).u32(0).u32(0xFFFFFFFF).u32(0).u32(mission->id());
    EXPECT_EQ(stream, expected.get());
    EXPECT_TRUE(l.sameSaveForms());
}

// A mission is finished by moving it from the running to the finished list. One that is not
// running, whether finished already or in no list, must be left as it is.
TEST_F(MissionActionsTest, FinishingKeepsTheOrderOfTheOthersAndHappensOnce)
{
    auto& l = start();
    Database::Mission* first = create(1);
    Database::Mission* second = create(2);
    Database::Mission* third = create(3);
    manager().missionDone(first, true);
    // The same mission again, now as failed: it has already left the running list, so it must stay
    // succeeded and be listed once.
    l.push(new ServerDbUpdate<DbActionMissionDone>(first, false));
    l.run();
    ASSERT_EQ(running().size(), 2u);
    // The second and third mission move up in order; the gap is not filled with the last one, as
    // is done for a town's events.
    EXPECT_EQ(running()[0].get(), second);
    EXPECT_EQ(running()[1].get(), third);
    ASSERT_EQ(finished().size(), 1u);
    EXPECT_EQ(first->state(), Database::Mission::kStateSucceeded);
    EXPECT_TRUE(l.sameSaveForms());

    l.push(new ServerDbUpdate<DbActionMissionDone>(third, false));
    l.run();
    EXPECT_EQ(third->state(), Database::Mission::kStateFailed);
    EXPECT_EQ(finished().size(), 2u);
    EXPECT_EQ(clientWorld().missionBlock().finishedMissions.size(), 2u);

    // A mission in no list is left alone.
    auto stray = Core::makeRef<Database::Mission>();
    stray->assign(5, trader.get(), nullptr, 1, {});
    l.push(new ServerDbUpdate<DbActionMissionDone>(stray.get(), true));
    l.run();
    EXPECT_EQ(stray->state(), 1u);
    // The world does not know this mission, so taking the world apart will not clear it; it has to
    // let go of the trader itself.
    stray->releaseReferences();
    EXPECT_TRUE(l.sameSaveForms());
}

// Removes one mission from each list, one through the manager and one by a direct action, so that
// both lists and both ways are covered.
TEST_F(MissionActionsTest, DestroyingTakesTheMissionOutOfBothListsAndFreesItsId)
{
    auto& l = start();
    Database::Mission* running = create(1);
    Database::Mission* done = create(2);
    l.push(new ServerDbUpdate<DbActionMissionDone>(done, true));
    l.run();
    // Counted while both missions have their ids; each removal must give one back.
    const std::size_t ids = l.serverTranslation().size();
    manager().removeMission(running);
    l.push(new ServerDbUpdate<DbActionMissionDestroy>(done));
    l.run();
    // The local variable hides the method of the same name, hence the explicit this.
    EXPECT_TRUE(this->running().empty());
    EXPECT_TRUE(finished().empty());
    EXPECT_TRUE(clientWorld().missionBlock().missions.empty());
    EXPECT_TRUE(clientWorld().missionBlock().finishedMissions.empty());
    EXPECT_EQ(l.serverTranslation().size(), ids - 2);
    EXPECT_TRUE(l.sameIds());
    EXPECT_TRUE(l.sameSaveForms());
}

// A create action as a peer sends it, with the block given as bytes.
std::vector<std::uint8_t> createStream(std::uint32_t trader, const TestSupport::Bytes& block, std::uint32_t newId)
{
    TestSupport::Bytes stream;
    // The same layout as the expected bytes above: type, index 4, trader, no town, state value 1,
    // the block, and last the id for the new mission.
    stream.u8(136).u32(4).u32(trader).u32(0).u32(1).append(block.get()).u32(newId);
    return stream.get();
}

// An id in the block that names no record is no error. It becomes an empty entry, so the entries
// after it keep their index.
TEST_F(MissionActionsTest, ABlockIdNoRecordHasKeepsItsPlaceAsNone)
{
    auto& l = start();
    const std::uint32_t next = l.clientTranslation().nextId();
    TestSupport::Bytes block;
    // Three entries, of which the middle one is unknown: next is the id that the mission itself
    // will take, and next + 50 has not been given out.
    block.u32(3).u32(world->towns()[0]->id()).u32(next + 50).u32(world->towns()[1]->id());
    // The four other counts and the three values, all zero.
    block.u32(0).u32(0).u32(0).u32(0).u32(0).u32(0).u32(0);
    const Shared::ActionStreamResult result =
        l.receiveQueue().deserializePeer(createStream(trader->id(), block, next), l.clientTranslation());
    ASSERT_TRUE(result.ok()) << result.describe();
    l.receiveQueue().executeAll(l.clientContext());
    ASSERT_EQ(clientWorld().missionBlock().missions.size(), 1u);
    const auto& listA = clientWorld().missionBlock().missions[0]->objects().listA;
    ASSERT_EQ(listA.size(), 3u);
    EXPECT_EQ(listA[0].get(), clientWorld().towns()[0].get());
    EXPECT_EQ(listA[1].get(), nullptr);
    EXPECT_EQ(listA[2].get(), clientWorld().towns()[1].get());
}

// A count is checked against the bytes left before anything is read for it. A refused stream must
// leave no action, no id and no mission behind.
TEST_F(MissionActionsTest, ACountBeyondTheBytesOrNegativeRefusesTheStream)
{
    auto& l = start();
    const std::uint32_t next = l.clientTranslation().nextId();
    const std::size_t mapped = l.clientTranslation().size();
    // zerosBefore is the number of empty lists sent ahead of the bad count, and so picks the list
    // under test: 0 is the first, 4 the last.
    const struct {
        const char* what;
        std::size_t zerosBefore;
        std::uint32_t count;
    } cases[] = {
        {"records A", 0, 1000}, {"records C", 2, 0x7FFFFFFF}, {"numbers", 3, 0xFFFFFFFF}, {"reals", 4, 1000},
    };
    for (const auto& c : cases) {
        TestSupport::Bytes block;
        for (std::size_t i = 0; i < c.zerosBefore; ++i) {
            block.u32(0);
        }
        // After the count only 8 bytes follow, this zero and the new id, while a count of 1000
        // would need 4000. 0xFFFFFFFF is -1 when read as signed.
        block.u32(c.count).u32(0);
        const Shared::ActionStreamResult result =
            l.receiveQueue().deserializePeer(createStream(trader->id(), block, next), l.clientTranslation());
        EXPECT_FALSE(result.ok()) << c.what;
        EXPECT_EQ(result.error(), Shared::ActionStreamError::CountTooLarge) << c.what;
        EXPECT_TRUE(l.receiveQueue().empty());
        EXPECT_EQ(l.clientTranslation().size(), mapped);
        // The next id has not moved either, so each case can offer the same one again.
        EXPECT_EQ(l.clientTranslation().nextId(), next);
    }
    EXPECT_TRUE(clientWorld().missionBlock().missions.empty());
}

} // namespace
