// The battle actions over the whole road from the server's queue to a client's copy: opening a
// sea battle (slots, ranking, the parties off the sea map, placement), closing it by kind and
// outcome, the trek battles, their wire forms and the refusal of cut peer streams; and a battle
// that both sides step on their own for several hundred steps and keep equal.
#include "BattleFixture.h"

#include "database/Battles/TrekBattle.h"
#include "database/Fleet/Trek.h"
#include "database/SeaMap/Flotsam.h"
#include "database/SeaMap/HideoutData.h"
#include "database/SeaMap/PirateInfo.h"
#include "database/SeaMap/Port.h"
#include "database/SeaMap/Storm.h"
#include "database/Towns/Sovereign.h"
#include "database/Towns/Town.h"
#include "database/Traders/Mission.h"
#include "shared/DbAction/ActionWriter.h"
#include "shared/DbAction/SeaBattle/BattleConvoyFields.h"
#include "shared/DbAction/SeaBattle/DbActionSeaBattleCreate.h"
#include "shared/DbAction/SeaBattle/DbActionSeaBattleDestroy.h"
#include "shared/DbAction/SeaBattle/DbActionTrekBattleCreate.h"
#include "shared/DbAction/SeaBattle/DbActionTrekBattleDestroy.h"
#include "shared/Map/SeaMapIndex.h"
#include "shared/SeaBattle/SeaBattleGunnery.h"
#include "shared/SeaBattle/SeaBattleShipMotion.h"
#include "shared/SeaBattle/SeaBattleStep.h"
#include "shared/Sync/Translation.h"
#include "support/ActionLoopback.h"
#include "support/BlankMaps.h"
#include "support/Bytes.h"
#include "support/SeaMapDoubles.h"
#include "support/SeaMapLoopback.h"

#include <algorithm>
#include <memory>

namespace {

using Database::Convoy;
using Database::SeaBattle;
using Database::SeaBattleShip;
using Database::SeaMapCell;
using Shared::DbActionSeaBattleCreate;
using Shared::DbActionSeaBattleDestroy;
using Shared::DbActionTrekBattleCreate;
using Shared::DbActionTrekBattleDestroy;
using TestSupport::ServerDbUpdate;

// The two places are 4 and 3 cells apart, and createAction() uses the same coordinates for the
// points of the battle. A change here has to be made there too.
constexpr SeaMapCell kCellA{100, 200};
constexpr SeaMapCell kCellB{104, 203};

// Looks for this very convoy by address, so the client's copy must be looked up in the client's
// map and the server's convoy in the server's.
bool holds(const Shared::SeaMap& seaMap, const Convoy& convoy)
{
    const auto& convoys = seaMap.index()->convoys();
    return std::any_of(convoys.begin(), convoys.end(), [&](const auto& c) { return c.get() == &convoy; });
}

class BattleActionsTest : public BattleTest::BattleFixture {
protected:
    // The base set-up comes first, as it supplies the world, the tables and the convoys. The
    // convoys get their ships and places before the map is attached, because attaching indexes
    // what the world holds at that moment.
    void SetUp() override
    {
        BattleFixture::SetUp();
        Shared::registerSharedTypes(*Serialization::TypeLibrary::instance());
        // The counter is global and outlives a test, so it is set back before it can be compared
        // with an exact number.
        TestSupport::g_clientNotifications = 0;
        // Two ships for each convoy, all flagged: a ship without the flag gets no slot in a
        // battle. The four ships expected in an opened battle come from here.
        for (int i = 0; i < 2; ++i) {
            ship(*convoyA)->setFlag(true);
            ship(*convoyB)->setFlag(true);
        }
        atSea(*convoyA, kCellA, 1.0f);
        atSea(*convoyB, kCellB, 2.0f);
        ASSERT_TRUE(serverMap.attachWorld(world.get()));
    }
    void TearDown() override
    {
        // Both maps let go of their worlds first. The client's world lives in the loopback and the
        // server's in the base fixture, so resetting either earlier would leave a map attached to
        // a world that is gone.
        clientMap.attachWorld(nullptr);
        serverMap.attachWorld(nullptr);
        loop.reset();
        town.reset();
        BattleFixture::TearDown();
    }

    // Writes the mode, place and heading straight into the convoy and tells no map. It is meant
    // for the time before attachWorld().
    static void atSea(Convoy& convoy, SeaMapCell cell, float heading)
    {
        convoy.setMode(Shared::kConvoyAtSea);
        convoy.mover().setPosition(cell.x, cell.y, cell);
        convoy.mover().setHeading(heading);
    }

    // The client's copy of the world, indexed in its own sea map.
    TestSupport::ActionLoopback& start()
    {
        // The client receives a copy of the world as it is now. What a test sets directly on
        // server objects later does not reach the client, so it belongs before start() or has to
        // be set on both sides.
        loop = std::make_unique<TestSupport::ActionLoopback>(*world);
        loop->serverContext().setSeaMap(&serverMap);
        loop->clientContext().setSeaMap(&clientMap);
        loop->serverContext().setRules(tables.get());
        loop->clientContext().setRules(tables.get());
        EXPECT_TRUE(clientMap.attachWorld(&clientWorld(), Shared::SeaMapPlacement::AsCopied));
        EXPECT_TRUE(TestSupport::sameIndexes(serverMap, clientMap));
        return *loop;
    }
    // A town on the server's map (not for the loopback: the client has no town data).
    Database::Town& addTown()
    {
        town = Core::makeRef<Database::Town>();
        town->dataPart = Core::makeRef<Database::HideoutData>();
        town->mapNode.setPosition(50.0f, 60.0f, {50, 60});
        // The server's map was attached before this town existed, so the town is entered in the
        // map by hand as well as in the world's list.
        world->towns().push_back(town);
        serverMap.addTown(*town);
        return *town;
    }
    // Usable only after start(), which creates the loopback.
    Database::World& clientWorld() const { return loop->clientRootAs<Database::World>(); }
    // 0: the pirate's, 1: the player's.
    Convoy& clientConvoy(std::size_t trader) const
    {
        // Both sides know a record by the same id, so the id of the server's convoy finds its
        // counterpart in the client's table.
        const Convoy& onServer = trader == 0 ? *convoyA : *convoyB;
        return dynamic_cast<Convoy&>(*loop->clientTranslation().find(onServer.id()));
    }
    ::testing::AssertionResult bothAlike() const
    {
        // The saved forms are compared first and a difference there is what gets reported. The map
        // indexes are compared separately, as a second check.
        if (::testing::AssertionResult same = loop->sameSaveForms(); !same) {
            return same;
        }
        return TestSupport::sameIndexes(serverMap, clientMap);
    }

    ServerDbUpdate<DbActionSeaBattleCreate>* createAction(std::uint8_t kind)
    {
        // Returned as a plain pointer that the caller hands to push(). The ships are chosen here,
        // so flags and rankings must be set before this call.
        auto* action = new ServerDbUpdate<DbActionSeaBattleCreate>(world.get(), convoyA.get(), convoyB.get(), kind);
        EXPECT_TRUE(action->shipSlot(convoyA.get(), DbActionSeaBattleCreate::kSideA));
        EXPECT_TRUE(action->shipSlot(convoyB.get(), DbActionSeaBattleCreate::kSideB));
        action->setFirstPoint(100.0f, 200.0f, 0.5f);
        action->setSecondPoint(104.0f, 203.0f, 2.5f);
        action->setWindAngle(1.25f);
        // Value 0 opens the battle in real time, which the opening test checks. Without this call
        // the action would carry its default value.
        action->setValue(0);
        return action;
    }

    // The battle opened through the stream; its record on the server.
    SeaBattle& openThroughStream(std::uint8_t kind)
    {
        // The loopback is made at the first use, so a test can still change the world before the
        // copy is taken.
        if (!loop) {
            start();
        }
        auto* action = createAction(kind);
        // The reference is taken before the action is pushed, since the action need not outlive
        // the run. After the run the world's list holds the battle, which keeps the returned
        // reference valid when this one is dropped.
        Core::RefPtr<SeaBattle> opened(action->battle());
        loop->push(action);
        loop->run();
        return *opened;
    }

    std::vector<std::uint8_t> written(const Shared::Sv2ClAction& action)
    {
        std::vector<std::uint8_t> bytes;
        Shared::ActionWriter out(bytes);
        // The bytes are made with an id table of the fixture's own, so writing an action here
        // leaves the ids of the loopback untouched. The type byte is not among them; it appears in
        // the queue's stream.
        action.write(writerIds, out);
        return bytes;
    }

    Core::RefPtr<Database::Town> town;
    TestSupport::BlankMaps maps; // no sea drawn: a route runs straight to its end
    // Declared after the blank maps because it is built from their navigation map, and before the
    // server context, which takes its address. Moving these members would hand out pointers to
    // objects not yet constructed.
    TestSupport::ServerSeaMapDouble serverMap{*tables, maps.navMap.get()};
    TestSupport::ClientSeaMapDouble clientMap{*tables, maps.navMap.get()};
    Shared::Translation writerIds;
    Shared::ActionContext serverContext{&serverMap, &writerIds, tables.get()};
    std::unique_ptr<TestSupport::ActionLoopback> loop;
};

TEST_F(BattleActionsTest, OpeningABattleTakesBothPartiesOffTheMapAndPlacesTheFleetsAlikeOnBothSides)
{
    SeaBattle& battle = openThroughStream(0);
    EXPECT_TRUE(bothAlike());
    EXPECT_TRUE(loop->sameIds());

    ASSERT_EQ(world->seaBattles().size(), 1u);
    EXPECT_EQ(world->seaBattles()[0].get(), &battle);
    EXPECT_EQ(battle.firstParty(), convoyA.get());
    EXPECT_TRUE(battle.realTime());
    // This cell is both the place of the second convoy and the second point of the action. Both
    // convoys leave the index, and the battle stands there as an object instead.
    EXPECT_EQ(battle.mapNode().cell(), kCellB);
    EXPECT_FLOAT_EQ(battle.windAngle(), 1.25f);
    EXPECT_TRUE(serverMap.index()->convoys().empty());
    EXPECT_TRUE(clientMap.index()->convoys().empty());
    EXPECT_EQ(battle.mapNode().listId(), Shared::SeaMapIndex::kObject);
    EXPECT_EQ(convoyA->mode(), Shared::kConvoyInSeaBattle);
    EXPECT_EQ(convoyB->mode(), Shared::kConvoyInSeaBattle);
    EXPECT_EQ(clientConvoy(0).mode(), Shared::kConvoyInSeaBattle);
    ASSERT_EQ(battle.ships().size(), 4u);
    // Side A stands at the second point's side: (second - first) turned, A's ships at -v.
    EXPECT_EQ(battle.ships()[0]->ship()->convoy(), convoyA.get());
    // The heading of the first point goes to the first side and that of the second point to the
    // second side. Ship 2 is the first one of side B, as each side brings two ships.
    EXPECT_EQ(battle.ships()[0]->pose().heading, 0.5f);
    EXPECT_EQ(battle.ships()[2]->pose().heading, 2.5f);
    EXPECT_EQ(battle.ships()[0]->battle(), &battle);
    EXPECT_EQ(TestSupport::g_clientNotifications, 1);
}

TEST_F(BattleActionsTest, AnEmptySlotIsOneZeroWordAndAFilledSlotTwoWords)
{
    auto action = Core::makeRef<DbActionSeaBattleCreate>(world.get(), convoyA.get(), convoyB.get(), 1);
    EXPECT_TRUE(action->shipSlot(convoyA.get(), DbActionSeaBattleCreate::kSideA)); // two ships
    const std::vector<std::uint8_t> bytes = written(*action);
    // battle, world, A, B, 7 floats, 2 filled and 4 empty slots, kind, value
    EXPECT_EQ(bytes.size(), 4u * 4 + 7 * 4 + 2 * 8 + 4 * 4 + 2);
    EXPECT_EQ(bytes.back(), DbActionSeaBattleCreate::kDefaultValue);
    // The last two bytes are kind and value. The 16 before them are the four empty slots: one of
    // side A, which has two ships, and the three of side B, which was not filled.
    EXPECT_TRUE(std::all_of(bytes.end() - 18, bytes.end() - 2, [](std::uint8_t b) { return b == 0; }));

    // Only the value's low byte travels, and that is what the server applies as well.
    action->setValue(0x100);
    // 0x100 has a low byte of 0, so the battle runs in real time as with value 0. If the server
    // applied the full number, it would disagree with the client, which sees only the byte.
    EXPECT_EQ(written(*action).back(), 0);
    action->execute(serverContext);
    EXPECT_TRUE(action->battle()->realTime());
    action->battle()->dissolve();
}

TEST_F(BattleActionsTest, ASideKeepsItsThreeFlaggedShipsOfGreatestRankingInDescendingOrder)
{
    struct Entry {
        std::uint8_t ranking;
        bool flagged;
    };
    // Entry 5 comes first with 9, then entries 1 and 3 with 7 each. Entry 2 has the greatest
    // ranking but no flag, and entries 0 and 4 are flagged but too low for three places.
    const Entry fleet[] = {{3, true}, {7, true}, {10, false}, {7, true}, {1, true}, {9, true}};
    auto convoy = BattleFixture::convoy(*pirate);
    std::vector<Database::Ship*> ships;
    for (const Entry& entry : fleet) {
        auto record = ship(*convoy);
        record->setValueByte(entry.ranking);
        record->setFlag(entry.flagged);
        ships.push_back(record.get());
    }
    auto action = Core::makeRef<DbActionSeaBattleCreate>(world.get(), convoy.get(), convoyB.get(), 0);
    EXPECT_TRUE(action->shipSlot(convoy.get(), DbActionSeaBattleCreate::kSideA));
    EXPECT_EQ(action->slotShip(0), ships[5]);
    EXPECT_EQ(action->slotShip(1), ships[1]) << "of equal rankings the earlier first";
    EXPECT_EQ(action->slotShip(2), ships[3]);
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_NE(action->slot(i), nullptr);
        // Slots 0 to 2 belong to side A and slots 3 to 5 to side B, which has not been filled at
        // this point.
        EXPECT_EQ(action->slot(i + 3), nullptr);
    }

    auto emptyPirate = BattleFixture::convoy(*pirate);
    auto emptyPlayer = BattleFixture::convoy(*player);
    // The result says whether the side can take part at all. An empty convoy is refused for the
    // pirate and accepted for the player, and a null convoy is refused.
    EXPECT_FALSE(action->shipSlot(emptyPirate.get(), DbActionSeaBattleCreate::kSideB));
    EXPECT_TRUE(action->shipSlot(emptyPlayer.get(), DbActionSeaBattleCreate::kSideB)) << "a player fights alone";
    EXPECT_FALSE(action->shipSlot(nullptr, DbActionSeaBattleCreate::kSideB));
}

TEST_F(BattleActionsTest, APartyInATownLeavesItOnlyForATownAttackYetIsInTheBattleEitherWay)
{
    addTown();
    // Moves the convoy into the town by hand: off the map, with its location set and an entry in
    // the town's list. All three have to agree for the state to be that of a convoy in port.
    serverMap.removeConvoy(convoyB.get());
    convoyB->setLocation(town.get());
    town->dataPart->convoys.push_back(convoyB);
    // Kind 0 has to come first: it leaves the convoy in the town, so the next round still starts
    // there. Kind 3 takes it out, and nothing puts it back.
    for (const std::uint8_t kind : {0, 3}) {
        auto action = Core::makeRef<DbActionSeaBattleCreate>(world.get(), convoyA.get(), convoyB.get(), kind);
        action->execute(serverContext);
        EXPECT_EQ(convoyB->mode(), Shared::kConvoyInSeaBattle) << int(kind);
        EXPECT_EQ(convoyB->location() != nullptr, kind != 3) << int(kind);
        EXPECT_EQ(town->dataPart->convoys.size(), kind != 3 ? 1u : 0u) << int(kind);
        action->battle()->dissolve();
    }
}

TEST_F(BattleActionsTest, ClosingByKindReturnsThePartiesToTheirPlaces)
{
    struct Case {
        std::uint8_t kind;
        std::uint8_t outcome;
        std::uint32_t stateA;
        std::uint32_t stateB;
        bool aAtSea;
        bool bAtSea;
    };
    // The numbers are convoy modes: 7 is that of a convoy at sea and 10 that of one in a battle.
    // In the row of kind 7 both keep the 10 that the opening gave them and are absent from the
    // map.
    const Case cases[] = {
        {0, 0, 7, 7, true, true},
        {1, 0, 6, 7, true, true},
        {1, 1, 6, 7, true, true},
        {2, 0, 6, 10, false, true}, // back on the map without a new state
        {7, 0, 10, 10, false, false}, // no closing rule: the convoys stay where they are
    };
    world->setWorldTime(777);
    for (const Case& c : cases) {
        auto create = Core::makeRef<DbActionSeaBattleCreate>(world.get(), convoyA.get(), convoyB.get(), c.kind);
        create->execute(serverContext);
        // Keeps the battle alive after the world has dropped it, so that its emptied first party
        // and its unlinked map node can still be checked.
        Core::RefPtr<SeaBattle> battle(create->battle());
        battle->setResultSide(c.outcome);
        // Set back in each round, because kind 0 stores the world time 777 here. Without this the
        // later kinds would show the stamp of the first.
        convoyB->setValueK(0);
        auto destroy = Core::makeRef<DbActionSeaBattleDestroy>(battle.get(), 2);
        destroy->execute(serverContext);
        EXPECT_EQ(convoyA->mode(), c.stateA) << int(c.kind);
        EXPECT_EQ(convoyB->mode(), c.stateB) << int(c.kind);
        EXPECT_EQ(holds(serverMap, *convoyA), c.aAtSea) << int(c.kind);
        EXPECT_EQ(holds(serverMap, *convoyB), c.bAtSea) << int(c.kind);
        EXPECT_EQ(convoyB->valueK(), c.kind == 0 ? 777u : 0u) << "the end of the battle " << int(c.kind);
        EXPECT_TRUE(world->seaBattles().empty());
        EXPECT_EQ(battle->firstParty(), nullptr);
        EXPECT_FALSE(battle->mapNode().isLinked());
        // Puts both convoys back at their starting cells, whichever of them the closing returned
        // to the map, so the rounds do not depend on each other.
        serverMap.removeConvoy(convoyA.get());
        serverMap.removeConvoy(convoyB.get());
        serverMap.addConvoy(convoyA.get(), kCellA, 1.0f);
        serverMap.addConvoy(convoyB.get(), kCellB, 2.0f);
    }
}

TEST_F(BattleActionsTest, ClosingATownAttackReturnsTheDefenceToItsTownWithOrWithoutItsDuty)
{
    addTown();
    for (const std::uint8_t outcome : {1, 0}) {
        // The duty is given anew in each round because outcome 0 takes it away: convoy, value 900
        // and guarding state are all cleared then. Outcome 1 leaves the three as they were set
        // here.
        town->setDefenceConvoy(convoyA.get(), 900);
        convoyA->setState(Shared::kConvoyGuarding);
        auto create = Core::makeRef<DbActionSeaBattleCreate>(world.get(), convoyA.get(), convoyB.get(), 3);
        create->execute(serverContext);
        create->battle()->setResultSide(outcome);
        auto destroy = Core::makeRef<DbActionSeaBattleDestroy>(create->battle(), 0);
        destroy->execute(serverContext);
        EXPECT_EQ(convoyA->location(), town.get()) << int(outcome);
        EXPECT_EQ(convoyA->mode(), Shared::kConvoyNew) << int(outcome);
        // The second round begins with the convoy already in the town's list from the first. A
        // count of 1 therefore also shows that it is not entered twice.
        EXPECT_EQ(town->dataPart->convoys.size(), 1u) << int(outcome);
        EXPECT_EQ(town->defenceConvoy.get(), outcome == 1 ? convoyA.get() : nullptr) << int(outcome);
        EXPECT_EQ(town->defenceValue, outcome == 1 ? 900u : 0u) << int(outcome);
        EXPECT_EQ(convoyA->state(), outcome == 1 ? Shared::kConvoyGuarding : 0u) << int(outcome);
        EXPECT_TRUE(holds(serverMap, *convoyB));
        EXPECT_EQ(convoyB->mode(), Shared::kConvoyAtSea);
        serverMap.removeConvoy(convoyB.get());
        serverMap.addConvoy(convoyB.get(), kCellB, 2.0f);
    }
    // Drops the town's references to the convoy, both the list entry and the duty, before the
    // fixture is taken down.
    town->dataPart->convoys.clear();
    town->setDefenceConvoy(nullptr, 0);
}

TEST_F(BattleActionsTest, ClosingAPortRaidSendsTheRaidedConvoyBackToItsPortOrOutOfIt)
{
    addTown();
    serverMap.removeConvoy(convoyB.get());
    for (const bool defending : {true, false}) {
        convoyB->setLocation(town.get());
        // The list is emptied although the convoy's location is the town, so the count checked
        // after the closing shows what the closing itself entered: one convoy when it defends the
        // town, none when it is sent out.
        town->dataPart->convoys.clear();
        town->setDefenceConvoy(defending ? convoyB.get() : nullptr, 0);
        auto create = Core::makeRef<DbActionSeaBattleCreate>(world.get(), convoyA.get(), convoyB.get(), 2);
        create->execute(serverContext);
        EXPECT_EQ(convoyB->location(), town.get()) << "kept for a port raid";
        auto destroy = Core::makeRef<DbActionSeaBattleDestroy>(create->battle(), 0);
        destroy->execute(serverContext);
        EXPECT_EQ(convoyB->mode(), defending ? Shared::kConvoyNew : Shared::kConvoyAtSea) << defending;
        EXPECT_EQ(holds(serverMap, *convoyB), !defending) << defending;
        EXPECT_EQ(town->dataPart->convoys.size(), defending ? 1u : 0u) << defending;
        if (!defending) {
            // The cell is that of the town's map node from addTown(). The convoy had been off the
            // map, so its place has to come from the port.
            EXPECT_EQ(convoyB->mover().cell(), (SeaMapCell{50, 60})) << "beside its port";
        }
        // A raid leaves the first convoy off the map when it closes, so that one is added again
        // for the next round, while the second is removed to start from the port.
        serverMap.removeConvoy(convoyB.get());
        serverMap.addConvoy(convoyA.get(), kCellA, 1.0f);
    }
    town->setDefenceConvoy(nullptr, 0);
}

TEST_F(BattleActionsTest, ClosingTravelsAlikeAndTheResultByteOnlyWithABattle)
{
    SeaBattle& battle = openThroughStream(0);
    loop->push(new ServerDbUpdate<DbActionSeaBattleDestroy>(&battle, 2));
    const std::vector<std::uint8_t> stream = loop->run();
    EXPECT_TRUE(bothAlike());
    EXPECT_TRUE(loop->sameIds());
    EXPECT_TRUE(clientWorld().seaBattles().empty());
    EXPECT_TRUE(holds(clientMap, clientConvoy(0)));
    EXPECT_TRUE(holds(clientMap, clientConvoy(1)));
    EXPECT_EQ(clientConvoy(1).mode(), Shared::kConvoyAtSea);

    EXPECT_EQ(written(DbActionSeaBattleDestroy(nullptr, 2)).size(), 4u);
    auto another = Core::makeRef<SeaBattle>();
    // The battle gets id 1, written with the low byte first, and the result 2 follows. A null
    // battle writes the four bytes of id 0 and no result.
    EXPECT_EQ(written(DbActionSeaBattleDestroy(another.get(), 2)), (std::vector<std::uint8_t>{1, 0, 0, 0, 2}))
        << "an id is given, written and taken back";
    EXPECT_EQ(writerIds.size(), 0u);
}

TEST_F(BattleActionsTest, ATrekBattleTakesTheTrekOffTheMapUntilItCloses)
{
    auto trek = Core::makeRef<Database::Trek>();
    trek->initialize(player.get(), 0, nullptr, nullptr, 0);
    trek->mover().setPosition(70, 80, {70, 80});
    trek->mover().setHeading(0.5f);
    // The map was attached in SetUp() before the trek existed, so it is attached again to index
    // it. This has to come before start(), where the client's index is compared with this one.
    ASSERT_TRUE(serverMap.attachWorld(world.get())) << "the trek on the way is indexed";
    start();
    auto& clientTrek = dynamic_cast<Database::Trek&>(*loop->clientTranslation().find(trek->id()));
    // The time is set on both worlds by hand, since this call sends no action. The due step below
    // is this 1000 plus 128 and must be the same on both sides.
    world->setWorldTime(1000);
    clientWorld().setWorldTime(1000);

    auto* open = new ServerDbUpdate<DbActionTrekBattleCreate>(world.get(), trek.get(), 0.75f, 3);
    Core::RefPtr<Database::TrekBattle> trekBattle(open->trekBattle());
    loop->push(open);
    loop->run();
    EXPECT_TRUE(bothAlike());
    EXPECT_EQ(trekBattle->dueStep(), 1128u);
    EXPECT_EQ(trekBattle->mapNode().cell(), (SeaMapCell{70, 80}));
    // The trek was the single object in the index, so the list is empty while the battle lasts and
    // has one entry again after the closing.
    EXPECT_TRUE(serverMap.index()->objects().empty());
    EXPECT_TRUE(clientMap.index()->objects().empty());
    EXPECT_FALSE(clientTrek.mover().isLinked());
    ASSERT_EQ(clientWorld().trekBattles().size(), 1u);

    loop->push(new ServerDbUpdate<DbActionTrekBattleDestroy>(trekBattle.get()));
    loop->run();
    EXPECT_TRUE(bothAlike());
    EXPECT_TRUE(loop->sameIds());
    EXPECT_TRUE(world->trekBattles().empty());
    EXPECT_EQ(trekBattle->trek(), nullptr);
    EXPECT_EQ(serverMap.index()->objects().size(), 1u);
    EXPECT_EQ(clientMap.index()->objects().size(), 1u);
    EXPECT_EQ(clientTrek.mover().cell(), (SeaMapCell{70, 80}));

    // Without a world nothing is created: the battle's id is 0.
    const std::vector<std::uint8_t> none = written(DbActionTrekBattleCreate(nullptr, trek.get(), 1.0f, 0));
    // 21 bytes in all: they are written in full although no battle is created, and the first four,
    // the battle's id, are zero.
    EXPECT_EQ(none.size(), 4u + 4 + 4 + 2 + 2 + 4 + 1);
    EXPECT_EQ(none[0], 0);
    Database::takeApart(trek.get());
}

TEST_F(BattleActionsTest, APeerStreamCutInsideASlotOrAFloatIsRefusedWhole)
{
    start();
    auto* action = createAction(0);
    Core::RefPtr<SeaBattle> battle(action->battle());
    loop->push(action);
    std::vector<std::uint8_t> stream;
    // Takes the bytes straight from the send queue and not through run(), so the client has not
    // read them and can be given damaged copies first.
    loop->sendQueue().flush(stream);
    const std::size_t idsBefore = loop->clientTranslation().size();
    // type byte, battle, world, A, B, then the floats from 17; the first slot from 45
    for (const std::size_t cut : {std::size_t{19}, std::size_t{47}, std::size_t{51}, stream.size() - 1}) {
        // 19 lies inside the first float, 47 inside the first word of the first slot and 51 inside
        // its second word. The last cut drops just the final byte. 45 is 17 plus the 28 bytes of
        // seven floats.
        const std::vector<std::uint8_t> part(stream.begin(), stream.begin() + static_cast<std::ptrdiff_t>(cut));
        const Shared::ActionStreamResult result = loop->receiveQueue().deserializePeer(part, loop->clientTranslation());
        EXPECT_FALSE(result.ok()) << cut;
        EXPECT_TRUE(loop->receiveQueue().empty()) << cut;
        // Ids read before the cut must be taken back. If one stayed, the complete stream below
        // would be refused for using an id twice.
        EXPECT_EQ(loop->clientTranslation().size(), idsBefore) << cut;
    }
    EXPECT_TRUE(clientWorld().seaBattles().empty());
    const Shared::ActionStreamResult whole = loop->receiveQueue().deserializePeer(stream, loop->clientTranslation());
    EXPECT_TRUE(whole.ok());
    loop->receiveQueue().executeAll(loop->clientContext());
    EXPECT_TRUE(loop->sameSaveForms());
}

TEST_F(BattleActionsTest, ASlotOrBattleUnderAnIdInUseRefusesThePeersStreamWhereItIsRead)
{
    start();
    loop->push(createAction(0));
    std::vector<std::uint8_t> stream;
    loop->sendQueue().flush(stream);
    const std::size_t idsBefore = loop->clientTranslation().size();
    // The client's world is in the table from the start, so its id is certain to clash with one
    // that a new record asks for.
    const std::uint32_t inUse = clientWorld().id();
    // type byte, battle from 1; the first slot from 45
    for (const std::size_t at : {std::size_t{1}, std::size_t{45}}) {
        std::vector<std::uint8_t> clash = stream;
        for (std::size_t i = 0; i < 4; ++i) {
            clash[at + i] = static_cast<std::uint8_t>(inUse >> (8 * i));
        }
        const Shared::ActionStreamResult result = loop->receiveQueue().deserializePeer(clash, loop->clientTranslation());
        EXPECT_EQ(result.error(), Shared::ActionStreamError::IdInUse) << at;
        // The reader stands behind the four bytes of the id when it refuses: offset 5 for the
        // battle and 49 for the slot.
        EXPECT_EQ(result.offset(), at + 4) << at;
        EXPECT_TRUE(loop->receiveQueue().empty()) << at;
        EXPECT_EQ(loop->clientTranslation().size(), idsBefore) << at;
    }
}

TEST_F(BattleActionsTest, AClosingCarriesItsResultByteWithAnyBattleIdAndNoneWithZero)
{
    start();
    const auto type = static_cast<std::uint8_t>(Shared::Sv2ClActionType::SeaBattleDestroy);
    const std::uint32_t unknown = loop->clientTranslation().nextId() + 100;
    TestSupport::Bytes stream;
    // Three closings in a row: id 0 without a result, an unknown id with result 2, and id 0 again.
    // If the result byte were left unread, the third type would be looked for one byte too early.
    stream.u8(type).u32(0).u8(type).u32(unknown).u8(2).u8(type).u32(0);
    const Shared::ActionStreamResult result = loop->receiveQueue().deserializePeer(stream.get(), loop->clientTranslation());
    ASSERT_TRUE(result.ok()) << result.describe();
    ASSERT_EQ(loop->receiveQueue().size(), 3u);
    const auto* closing = dynamic_cast<const DbActionSeaBattleDestroy*>(loop->receiveQueue().head()->next());
    ASSERT_NE(closing, nullptr);
    EXPECT_EQ(closing->battle(), nullptr);
    EXPECT_EQ(closing->result(), 2);
    loop->receiveQueue().executeAll(loop->clientContext());
    EXPECT_TRUE(loop->sameSaveForms());
}

TEST_F(BattleActionsTest, BothSidesSteppingTheSameBattleStayEqualOverHundredsOfSteps)
{
    tables->seaBattle.formationOffset = 10.0f; // close enough to collide
    // The hit points are set before openThroughStream(), which makes the client's copy, so both
    // sides start with 400. The tables changed above are shared by both sides and need no copying.
    for (auto* convoy : {convoyA.get(), convoyB.get()}) {
        for (const auto& record : convoy->ships()) {
            record->setMaximumHitPoints(400);
            record->setHitPoints(400);
        }
    }
    SeaBattle& serverBattle = openThroughStream(0);
    ASSERT_TRUE(loop->sameSaveForms());
    SeaBattle& clientBattle = *clientWorld().seaBattles()[0];
    // The outcome is set directly on both battles, as this call sends nothing to the client.
    serverBattle.setOutcome(Database::SeaBattle::kRealTimeRunning);
    clientBattle.setOutcome(Database::SeaBattle::kRealTimeRunning);

    struct Side {
        SeaBattle* battle;
        // Each side has a generator of its own with the same seed. The two give equal numbers only
        // while both sides draw equally often and in the same order, so one extra draw on one side
        // shows up as a difference.
        Core::MT19937 random{20260613u};
        Shared::ShotList launched, finished, cleared;
        std::size_t shots = 0, hits = 0, collisions = 0;
    };
    Side sides[2];
    sides[0].battle = &serverBattle;
    sides[1].battle = &clientBattle;
    for (int step = 0; step < 400; ++step) {
        for (Side& side : sides) {
            for (const auto& ship : side.battle->ships()) {
                if (ship->state() != SeaBattleShip::kStateSailing) {
                    continue;
                }
                const Shared::SectorTargets reach = Shared::seaBattleShipSectors(*tables, *ship);
                SeaBattleShip* targets[] = {reach.side0, reach.side1};
                for (std::uint32_t s = 0; s < 2; ++s) {
                    // A broadside is fired only at a target within reach and with that side
                    // reloaded, which is at 1 or above.
                    if (targets[s] != nullptr && ship->guns().sideReload[s] >= 1.0f) {
                        ship->setFiring(s, targets[s]);
                    }
                }
                // Every 25 steps a ship is turned towards the first ship of another owner. This
                // keeps the fleets close, so that shots and collisions really occur.
                if (step % 25 == 0) {
                    for (const auto& other : side.battle->ships()) {
                        if (other->ship()->owner() != ship->ship()->owner()) {
                            Shared::seaBattleFaceTarget(other->pose().position, *ship);
                            break;
                        }
                    }
                }
            }
            const std::size_t before = side.battle->projectiles().size();
            Shared::seaBattleStep(*tables, *side.battle, true, side.launched, side.finished, side.cleared, side.random);
            // Shots that ended have left the battle's list, so they are added back: 5 before, 3
            // launched and 2 ended leave 6, and 6 + 2 - 5 gives the 3 new ones.
            side.shots += side.battle->projectiles().size() + side.finished.size() - before;
            // Counted before the finished shots are applied, while the list is as the step left
            // it. A shot with a second ship is one that hit.
            side.hits += static_cast<std::size_t>(std::count_if(
                side.finished.begin(), side.finished.end(), [](const auto& shot) { return shot->second() != nullptr; }));
            Shared::seaBattleApplyFinishedShots(*tables, side.finished);
            for (const auto& ship : side.battle->ships()) {
                // Counts a ship in the steps where its counter stands at the full delay.
                side.collisions += ship->pose().collisionCounter == Shared::kCollisionSteerDelay ? 1 : 0;
            }
        }
        // Compares after steps 49, 99 and so on up to 399, eight times in all. A difference is
        // then found at most 50 steps after it arose.
        if (step % 50 == 49) {
            ASSERT_TRUE(loop->sameSaveForms()) << "after step " << step;
        }
    }
    // These lower bounds keep the comparison from passing on a battle in which nothing happened:
    // there must be shots, hits, collisions and a sinking ship.
    EXPECT_GT(sides[0].shots, 10u);
    EXPECT_GT(sides[0].hits, 4u);
    EXPECT_GT(sides[0].collisions, 0u);
    EXPECT_EQ(sides[0].hits, sides[1].hits);
    const auto sinking = std::count_if(serverBattle.ships().begin(), serverBattle.ships().end(),
                                       [](const auto& ship) { return ship->state() == SeaBattleShip::kStateSinking; });
    EXPECT_GT(sinking, 0);

    // Closes on the server after both sides stepped by themselves. The client can follow the
    // action only if its battle still matches, and the map indexes are now compared too.
    loop->push(new ServerDbUpdate<DbActionSeaBattleDestroy>(&serverBattle, 1));
    loop->run();
    EXPECT_TRUE(bothAlike());
}

} // namespace
