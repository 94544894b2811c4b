// Town creation actions: every town of the data set created on the server and replayed on a
// client gives the same town map, and the other members of the family reach the client alike.
#include "core/IniDocument.h"
#include "shared/Data/Files/DataMgr.h"
#include "shared/Data/Files/DataMgrHandle.h"
#include "shared/Data/Files/IniValues.h"
#include "shared/Data/Files/TownListReader.h"
#include "shared/DbAction/Town/DbActionTownConstructWall.h"
#include "shared/DbAction/Town/DbActionTownCreateBalance.h"
#include "shared/DbAction/Town/DbActionTownCreateBuilding.h"
#include "shared/DbAction/Town/DbActionTownCreateOffice.h"
#include "shared/DbAction/Town/DbActionTownCreateShipYard.h"
#include "shared/DbAction/Town/DbActionTownCreateStaticTrader.h"
#include "shared/DbAction/Town/DbActionTownCreateTown.h"
#include "shared/DbAction/Town/DbActionTownRemoveBalance.h"
#include "shared/DbAction/Town/DbActionTownSovereignAdd.h"
#include "shared/Roads/RoadTypes.h"

#include "TownWorldFixture.h"
#include "support/Bytes.h"
#include "support/DataSetTownMaps.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

namespace {

using namespace Shared;

// Adds the data set's rule tables and town maps to the town world, since creating a town needs its
// map from there.
class TownCreation : public ActionTest::TownWorldFixture {
protected:
    void SetUp() override
    {
        TownWorldFixture::SetUp();
        // The tables are filled before they become the shared instance and before the towns are
        // counted.
        TestSupport::readDataSetTownMaps(*data);
        DataMgr::replaceInstance(data.get());
        towns = data->towns.size();
    }
    void TearDown() override
    {
        TownWorldFixture::TearDown();
        // The tables belong to this fixture and go with it, so the shared pointer must not outlive
        // them.
        DataMgr::replaceInstance(nullptr);
    }

    // Hides the base's start() and adds the rules on both sides. The base has to be named in the
    // call, or the method would call itself.
    TestSupport::ActionLoopback& start()
    {
        auto& l = TownWorldFixture::start();
        l.serverContext().setRules(data.get());
        l.clientContext().setRules(data.get());
        return l;
    }

    Core::RefPtr<DataMgr> data = Core::makeRef<DataMgr>();
    std::size_t towns = 0;
};

TEST_F(TownCreation, EveryDataSetTownGetsTheSameMapOnTheClient)
{
    // With no towns the loops below would check nothing and the test would pass.
    ASSERT_GT(towns, 0u);
    auto& l = start();
    std::vector<Database::Town*> created;
    for (std::size_t i = 0; i < towns; ++i) {
        auto* create = new TestSupport::ServerDbUpdate<DbActionTownCreateTown>(world.get(), nullptr,
                                                                                static_cast<std::uint8_t>(i));
        // Without this call the action holds no town and does nothing when run. It also has to
        // come before town() is read and before the push gives the action away.
        create->createRecords();
        created.push_back(create->town());
        l.push(create);
    }
    l.run();
    EXPECT_TRUE(l.sameSaveForms());
    EXPECT_TRUE(l.sameIds());
    const auto& clientTowns = loop->clientRootAs<Database::World>().towns();
    // The world's first town is the fixture's own, so town i of the data set is at place i + 1 on
    // the client.
    ASSERT_EQ(clientTowns.size(), towns + 1);
    for (std::size_t i = 0; i < towns; ++i) {
        const Database::TownMap& server = created[i]->map.roads();
        const Database::TownMap& client = clientTowns[i + 1]->map.roads();
        EXPECT_EQ(server.segmentCount(), client.segmentCount()) << "town " << i;
        // Both walls cut the rings: every level that has a main ring has a wall and an outer ring.
        EXPECT_NE(server.getGateSlot(DbAccessRoads::MainRing0), DbAccessRoads::kNone) << "town " << i;
        EXPECT_NE(server.getGateSlot(DbAccessRoads::WallRing0), DbAccessRoads::kNone) << "town " << i;
        EXPECT_NE(server.getGateSlot(DbAccessRoads::OuterRing0), DbAccessRoads::kNone) << "town " << i;
        EXPECT_FALSE(created[i]->map.pieceListB().empty()) << "town " << i;
    }
}

TEST_F(TownCreation, NewTownsJoinTheWorldWithTheirWordAndTheirRank)
{
    auto& l = start();
    // The resident decides the rank: a town made without one starts at 1, a town made with one at
    // 0. The case with a resident is in the middle, so a rank carried over from the town before
    // would show.
    const struct {
        Database::Trader* resident;
        std::uint32_t rank;
    } cases[] = {{nullptr, 1}, {trader.get(), 0}, {nullptr, 1}};
    std::vector<Core::RefPtr<Database::Town>> created;
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        auto* create = new TestSupport::ServerDbUpdate<DbActionTownCreateTown>(world.get(), cases[i].resident,
                                                                                static_cast<std::uint8_t>(i));
        create->createRecords();
        created.emplace_back(create->town());
        l.push(create);
    }
    l.run();
    EXPECT_TRUE(l.sameSaveForms());
    EXPECT_TRUE(l.sameIds());
    const auto& clientWorld = loop->clientRootAs<Database::World>();
    // The fixture's own town was listed without its word; each created town brings one.
    EXPECT_EQ(world->missionBlock().townWords, std::vector<std::uint32_t>(3, 0));
    EXPECT_EQ(clientWorld.missionBlock().townWords, std::vector<std::uint32_t>(3, 0));
    // Checks that both of these bits are set and leaves the rest of the word open.
    EXPECT_EQ(world->markerIndex().changeWord() & 0x18u, 0x18u);
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const Database::Town& server = *created[i];
        const Database::Town& client = *clientWorld.towns()[i + 1];
        EXPECT_EQ(server.rankValue(), cases[i].rank) << "town " << i;
        EXPECT_EQ(client.rankValue(), cases[i].rank) << "town " << i;
        // The rank's change bit only where the rank changed from its start of 0.
        EXPECT_EQ((server.changeBits() & Database::Town::kRankValueChanged) != 0, cases[i].rank == 1) << "town " << i;
        EXPECT_EQ((client.changeBits() & Database::Town::kRankValueChanged) != 0, cases[i].rank == 1) << "town " << i;
        // The resident itself is given to the server's action only; the status bit shows that the
        // client learnt of it.
        EXPECT_EQ((client.status.flagWord & DbActionTownCreateTown::kResidentStatus) != 0,
                  cases[i].resident != nullptr);
    }
}

TEST_F(TownCreation, AnActionWithoutATownCreatesNothing)
{
    auto& l = start();
    push<DbActionTownCreateTown>(world.get(), nullptr, 0); // no records created
    l.run();
    // Only the fixture's own town is there, and the client still agrees.
    EXPECT_EQ(world->towns().size(), 1u);
    EXPECT_TRUE(l.sameSaveForms());
}

TEST_F(TownCreation, OfficesBuildingsAndTownRecordsReachTheClient)
{
    auto& l = start();
    // The action makes its office when it is constructed, so the building below can refer to it
    // before anything has run. The office is pushed first, so that the client knows its id by the
    // time it reads the building.
    auto* office = push<DbActionTownCreateOffice>(town.get(), trader.get(), true);
    Database::Office* newOffice = office->office();
    auto* building = push<DbActionTownCreateBuilding>(town.get(), newOffice, true, Database::Pose{100, -100, 0}, 3,
                                                      0xFFFF, 0xFFFF, 7);
    Database::Building* first = building->building();
    push<DbActionTownCreateStaticTrader>(town.get(), Database::NameBytes{1, 2, 3});
    // These two actions are made empty and must be filled with set() before they are pushed.
    auto* yard = new TestSupport::ServerDbUpdate<DbActionTownCreateShipYard>();
    yard->set(town.get());
    l.push(yard);
    auto* balance = new TestSupport::ServerDbUpdate<DbActionTownCreateBalance>();
    balance->set(town.get(), 20);
    l.push(balance);
    l.run();
    EXPECT_EQ(first->office.get(), newOffice);
    // The building was made with a construction of its own, and that is the only one in the town.
    EXPECT_EQ(town->constructions.size(), 1u);
    EXPECT_TRUE(town->shipYard);
    EXPECT_TRUE(town->mayorBalance);
    EXPECT_TRUE(l.sameSaveForms());
    EXPECT_TRUE(l.sameIds());

    // A second building in the row links to the first.
    auto* second = new TestSupport::ServerDbUpdate<DbActionTownCreateBuilding>(
        town.get(), newOffice, false, Database::Pose{112, -100, 0}, 20, 0xFFFF, 0xFFFF, 0);
    // Neighbour 0 of the new building is the first one. The 1 is the slot in the first building
    // that takes the new one, and the 0 is the new building's own slot for the first, as the two
    // link checks below show.
    second->setNeighbour(0, first, 1, 0);
    // Held by a reference of its own, because the action belongs to the queue from the push on.
    const Core::RefPtr<Database::Building> secondBuilding = second->building();
    l.push(second);
    push<DbActionTownRemoveBalance>(town.get());
    push<DbActionTownConstructWall>(town.get());
    l.run();
    EXPECT_EQ(first->links[1].get(), secondBuilding.get());
    EXPECT_EQ(secondBuilding->links[0].get(), first);
    EXPECT_FALSE(town->mayorBalance);
    EXPECT_NE(town->status.flagWord & Database::TownStatus::kWallBuiltFlag, 0u);
    EXPECT_TRUE(l.sameSaveForms());
    EXPECT_TRUE(l.sameIds());
}

// A neighbour travels only with a slot of its own that takes the new building: the server keeps
// what the clients read, links and all, and a lone farm is a lone farm on both sides.
TEST_F(TownCreation, ABuildingsNeighbourIsKeptOnlyAsTheWireCarriesIt)
{
    constexpr std::uint8_t kFarm = 2;
    // Marks the type's goods in the tables that both sides use as rules. The state checked below
    // depends on whether such a building stands alone.
    data->tradeSystem.goodsFlags[kFarm] |= 0x1;
    // slotOfNew is the neighbour's slot for the new building, slotOfNeighbour the new building's
    // slot for its neighbour. Slot 1 is taken, 3 and 7 are not; the last case also uses another
    // slot of its own, to show that this does not save the link.
    const struct {
        std::uint8_t slotOfNew;
        std::uint8_t slotOfNeighbour;
        bool linked;
    } cases[] = {{1, 0, true}, {3, 0, false}, {7, 2, false}};
    auto& l = start();
    float x = 100;
    // Each pair stands 100 further along (100 and 112, then 200 and 212), so no case touches the
    // buildings of the one before.
    for (const auto& c : cases) {
        auto* first = push<DbActionTownCreateBuilding>(town.get(), office.get(), false, Database::Pose{x, -100, 0}, 20,
                                                       0xFFFF, 0xFFFF, 0);
        const Core::RefPtr<Database::Building> neighbour(first->building());
        auto* second = new TestSupport::ServerDbUpdate<DbActionTownCreateBuilding>(
            town.get(), office.get(), false, Database::Pose{x + 12, -100, 0}, kFarm, 0xFFFF, 0xFFFF, 0);
        second->setNeighbour(0, neighbour.get(), c.slotOfNew, c.slotOfNeighbour);
        const Core::RefPtr<Database::Building> built(second->building());
        const std::string what = "slots " + std::to_string(c.slotOfNew) + ", " + std::to_string(c.slotOfNeighbour);
        // Checked before the push: the server's action itself drops the neighbour. If only the
        // wire left it out, the server would keep a link that no client has.
        EXPECT_EQ(second->neighbour(0).building != nullptr, c.linked) << what;
        l.push(second);
        l.run();
        x += 100;
        EXPECT_EQ(built->links[c.slotOfNeighbour] == neighbour, c.linked) << what;
        // A linked building has state 0 and a lone one state 1, so a dropped neighbour changes
        // more than the links.
        EXPECT_EQ(built->state(), c.linked ? 0 : 1) << what;
        // Both sides use the same ids, so the server's id finds the client's building. The cast is
        // needed because the translation holds records of different types.
        auto* clientBuilt = dynamic_cast<Database::Building*>(l.clientTranslation().find(built->id()));
        ASSERT_NE(clientBuilt, nullptr) << what;
        EXPECT_EQ(clientBuilt->links[c.slotOfNeighbour] != nullptr, c.linked) << what;
        EXPECT_TRUE(l.sameSaveForms()) << what;
    }
}

TEST_F(TownCreation, ATownJoinsItsSovereignOnceOnBothSides)
{
    // Set before start(), so that the client's town has the index too. It comes back as the last
    // value of the sovereign's entry.
    town->index = 4;
    const auto sovereign = Core::makeRef<Database::Sovereign>();
    world->sovereigns().emplace_back(sovereign);
    auto& l = start();
    // The second action repeats the first, the third has no town and the fourth no sovereign. All
    // four must run, and only the first may add an entry.
    push<DbActionTownSovereignAdd>(town.get(), sovereign.get());
    push<DbActionTownSovereignAdd>(town.get(), sovereign.get());
    push<DbActionTownSovereignAdd>(nullptr, sovereign.get());
    push<DbActionTownSovereignAdd>(town.get(), nullptr);
    std::vector<std::uint8_t> sent;
    ASSERT_TRUE(l.runFromPeer(&sent).ok());
    const std::uint32_t t = town->id();
    const std::uint32_t k = sovereign->id();
    // Nine bytes for each action: the type 45, the town's id and the sovereign's id. A null record
    // is written as 0, and the repeated action is sent like any other.
    const TestSupport::Bytes written =
        TestSupport::Bytes().u8(45).u32(t).u32(k).u8(45).u32(t).u32(k).u8(45).u32(0).u32(k).u8(45).u32(t).u32(0);
    EXPECT_EQ(sent, written.get()) << TestSupport::hex(sent);
    const Database::Sovereign::TownEntry entry{0.0f, 0.0f, 4};
    EXPECT_EQ(sovereign->towns(), std::vector<Database::Sovereign::TownEntry>{entry});
    EXPECT_EQ(loop->clientRootAs<Database::World>().sovereigns()[0]->towns(),
              std::vector<Database::Sovereign::TownEntry>{entry});
    EXPECT_TRUE(l.sameSaveForms());
    EXPECT_TRUE(l.sameIds());
}

TEST_F(TownCreation, ANewTownStartsItsDayCounterAtZero)
{
    auto& l = start();
    auto* create = new TestSupport::ServerDbUpdate<DbActionTownCreateTown>(world.get(), nullptr, 0);
    create->createRecords();
    const Core::RefPtr<Database::Town> created(create->town());
    // Set after the records are made but before the run, so the 0 expected below can only come
    // from running the action.
    created->setByteB(7);
    l.push(create);
    l.run();
    EXPECT_EQ(created->byteB(), 0);
    EXPECT_TRUE(l.sameSaveForms());
}

TEST_F(TownCreation, AStaticTraderJoinsTheWorldsTraderListOnlyThroughItsTownsWorld)
{
    auto& l = start();
    // This town is tied to the world by its creation, unlike the fixture's. Its action is pushed
    // before that of its resident, so that the client knows the town when the trader arrives.
    auto* create = new TestSupport::ServerDbUpdate<DbActionTownCreateTown>(world.get(), nullptr, 0);
    create->createRecords();
    const Core::RefPtr<Database::Town> created(create->town());
    l.push(create);
    const Core::RefPtr<Database::Trader> resident(
        push<DbActionTownCreateStaticTrader>(created.get(), Database::NameBytes{1, 2, 3})->trader());
    // The fixture's town has no data part and so no world.
    const Core::RefPtr<Database::Trader> worldless(
        push<DbActionTownCreateStaticTrader>(town.get(), Database::NameBytes{1, 2, 4})->trader());
    l.run();
    // Both traders were created, but only the one whose town leads to a world is listed.
    ASSERT_EQ(world->traders().size(), 1u);
    EXPECT_EQ(world->traders()[0].get(), resident.get());
    // The other trader is a mapped record all the same; it is missing only from the list.
    EXPECT_NE(worldless->id(), 0u);
    const auto& clientTraders = loop->clientRootAs<Database::World>().traders();
    ASSERT_EQ(clientTraders.size(), 1u);
    EXPECT_EQ(clientTraders[0]->id(), resident->id());
    EXPECT_TRUE(l.sameSaveForms());
    EXPECT_TRUE(l.sameIds());
}

TEST_F(TownCreation, ATownIdOfZeroEndsTheActionAndAnUnmappedOneDoesNot)
{
    auto& l = start();
    auto* yard = new TestSupport::ServerDbUpdate<DbActionTownCreateShipYard>();
    yard->set(nullptr);
    l.push(yard);
    // A town that was never mapped. This action writes it as 0, just like a null town.
    const auto idless = Core::makeRef<Database::Town>();
    push<DbActionTownCreateStaticTrader>(idless.get(), Database::NameBytes{1, 2, 3});
    push<DbActionTownConstructWall>(nullptr);
    std::vector<std::uint8_t> sent;
    ASSERT_TRUE(l.runFromPeer(&sent).ok());
    // The shipyard and the trader stop after a town id of 0, with no record id or name behind it.
    // The wall action writes its missing town as 0xFFFFFFFF instead, so the two forms must not be
    // mixed up.
    const TestSupport::Bytes written = TestSupport::Bytes().u8(41).u32(0).u8(40).u32(0).u8(42).u32(0xFFFFFFFF);
    EXPECT_EQ(sent, written.get()) << TestSupport::hex(sent);

    // Behind an unmapped town id the record and the bytes still follow: the next action reads whole.
    const std::uint32_t next = l.clientTranslation().nextId();
    // Far enough beyond the next id that no record on the client has it.
    const std::uint32_t unmapped = next + 50;
    // With a town id of 0 the stream ends there. With an unmapped id the new record's id follows,
    // and for the resident also the three name bytes, which the reader has to consume although
    // there is no town to use them for.
    const struct {
        const char* what;
        TestSupport::Bytes stream;
    } cases[] = {
        {"shipyard without a town", TestSupport::Bytes().u8(41).u32(0)},
        {"shipyard of an unmapped town", TestSupport::Bytes().u8(41).u32(unmapped).u32(next)},
        {"resident without a town", TestSupport::Bytes().u8(40).u32(0)},
        {"resident of an unmapped town", TestSupport::Bytes().u8(40).u32(unmapped).u32(next + 1).raw({1, 2, 3})},
    };
    for (const auto& c : cases) {
        TestSupport::Bytes stream = c.stream;
        // A second action follows as a probe. If the first read a byte too few or too many, this
        // type byte would be read from the wrong place, and the size or type check below would
        // fail.
        stream.u8(static_cast<std::uint8_t>(DbActionTownSovereignAdd::kType)).u32(0).u32(0);
        const ActionStreamResult result = l.receiveQueue().deserializePeer(stream.get(), l.clientTranslation());
        ASSERT_TRUE(result.ok()) << c.what << ": " << result.describe();
        ASSERT_EQ(l.receiveQueue().size(), 2u) << c.what;
        EXPECT_EQ(l.receiveQueue().head()->next()->type(), DbActionTownSovereignAdd::kType) << c.what;
        // Runs and empties the queue, so the count of 2 holds for the next case as well.
        l.receiveQueue().executeAll(l.clientContext());
    }
    EXPECT_TRUE(l.sameSaveForms());
}

TEST_F(TownCreation, AWallKeepsTheNewerGateAndRunsItsRingFromIt)
{
    Database::TownMap& roads = town->map.roads();
    std::vector<std::uint16_t> ring;
    // Four segments in a row along the x axis: ring[0] from 0 to 10, up to ring[3] from 30 to 40.
    for (float x = 0; x < 40; x += 10) {
        ring.push_back(roads.addSegment(DbAccessRoads::WallRing0, std::vector<Database::Vector2>{{x, 0}, {x + 10, 0}}));
    }
    // The ring starts out with its gate at ring[0], where the older gate building stands.
    roads.setGateSlot(DbAccessRoads::WallRing0, ring[0]);
    // The two gate roads leave at x = 0 and x = 20, in line with ring[0] and ring[2], where the
    // older and the newer gate stand.
    const std::uint16_t oldGate = roads.addSegment(DbAccessRoads::GateRoad, std::vector<Database::Vector2>{{0, 50}, {0, 90}});
    const std::uint16_t newGate = roads.addSegment(DbAccessRoads::GateRoad, std::vector<Database::Vector2>{{20, 50}, {20, 90}});
    // The older road is listed first, so the wall has to move the newer one up and not just cut
    // the list short.
    roads.slotTableA()[0] = {oldGate, newGate, DbAccessRoads::kNone};
    // The reference keeps the older gate readable after the town has let it go.
    const auto older = addBuilding(0, 0, 41, static_cast<std::int16_t>(ring[0]), 0);
    const auto newer = addBuilding(20, 0, 41, static_cast<std::int16_t>(ring[2]), 0);
    auto& l = start();
    push<DbActionTownConstructWall>(town.get());
    l.run();
    // The gate slot moves from ring[0] to ring[2]. The segments before the new gate turn into main
    // ring, and those from the gate on stay wall ring.
    EXPECT_EQ(roads.getGateSlot(DbAccessRoads::WallRing0), ring[2]);
    EXPECT_EQ(roads.segment(ring[0])->type(), DbAccessRoads::MainRing0);
    EXPECT_EQ(roads.segment(ring[1])->type(), DbAccessRoads::MainRing0);
    EXPECT_EQ(roads.segment(ring[2])->type(), DbAccessRoads::WallRing0);
    EXPECT_EQ(roads.segment(ring[3])->type(), DbAccessRoads::WallRing0);
    // The newer gate road moves into the first place, the second becomes empty, and the older
    // road's segment is given back.
    EXPECT_EQ(roads.slotTableA()[0][0], newGate);
    EXPECT_EQ(roads.slotTableA()[0][1], DbAccessRoads::kNone);
    EXPECT_TRUE(roads.segment(oldGate)->isFree());
    // The older gate is gone from both directions: it has no town any more, and the town lists
    // only the newer one.
    EXPECT_FALSE(older->town);
    EXPECT_EQ(newer->town.get(), town.get());
    EXPECT_EQ(town->buildings.size(), 1u);
    EXPECT_TRUE(l.sameSaveForms());
}

} // namespace
