// Town battle actions end to end: the gate on the wall ring asked for before the outer ring,
// the towers and their hit points, the soldiers taken whole from the sovereign's entry and the
// survivors given back, and the tower count of a peer's stream checked.
#include "support/ActionLoopback.h"

#include "database/DatabaseTypes.h"
#include "services/serialization/TypeLibrary.h"

#include "database/Battles/TownBattle.h"
#include "database/SeaMap/HideoutData.h"
#include "database/TownMap/Building.h"
#include "database/TownMap/BuildingConstruction.h"
#include "database/Towns/Sovereign.h"
#include "database/Towns/Town.h"
#include "database/Trade/TradeContainer.h"
#include "database/World/World.h"
#include "shared/Data/Files/DataMgr.h"
#include "shared/DbAction/TownBattle/DbActionTownBattleCreate.h"
#include "shared/DbAction/TownBattle/DbActionTownBattleRemove.h"
#include "support/Bytes.h"

#include "shared/SharedFixture.h"

namespace {

using Shared::DbActionTownBattleCreate;
using Shared::DbActionTownBattleRemove;
using TestSupport::ServerDbUpdate;

// The town's index in its world, passed on by initialize().
constexpr std::uint8_t kTownIndex = 3;
// The town and the sovereign both get this region. besiege() names only the town, yet the soldiers
// come out of this sovereign's entry.
constexpr std::uint8_t kRegion = 1;

// A world of one town and one sovereign, with rule tables whose values all differ, so that an
// expected number shows which table entry it came from. Tests add their buildings, then call
// start() if the client is needed.
class TownBattleActionsTest : public SharedTest::SharedFixture {
protected:
    void SetUp() override
    {
        SharedFixture::SetUp();
        Database::registerDatabaseTypes(*Serialization::TypeLibrary::instance());
        m_tables = Core::makeRef<Shared::DataMgr>();
        // Where the values turn up: 12 is a soldier's hit points, 70 the ram's value and 25 the
        // battle's valueA. Units 1 and 5 give the towers of level 1 and level 2 their 41 and 90.
        m_tables->townBattle.troops[0].hp = 12;
        m_tables->townBattle.troops[1].hp = 70;
        m_tables->townBattle.gateHp = 25;
        m_tables->townBattle.units[1].hitpoints = 41;
        m_tables->townBattle.units[5].hitpoints = 90;

        world = Core::makeRef<Database::World>();
        // The sovereign's battle step is expected to take this time when the battle begins.
        world->setWorldTime(777);
        town = Core::makeRef<Database::Town>();
        town->initialize(world.get(), Core::makeRef<Database::TradeContainer>().get(), kTownIndex, kRegion, 0,
                         Core::makeRef<Database::HideoutData>().get());
        world->towns().push_back(town);
        sovereign = Core::makeRef<Database::Sovereign>();
        sovereign->initialize(0, world.get(), kRegion);
        world->sovereigns().push_back(sovereign);
        // A value with a fraction: 7 whole soldiers can be sent, and 0.6 has to stay behind.
        sovereign->setEntryTarget(0, 7.6f);
    }
    // The loopback goes first because it works on the world. A building and its town hold each
    // other, so the world has to be taken apart before the last reference to it is dropped;
    // letting go of the references alone would not free them.
    void TearDown() override
    {
        loop.reset();
        town.reset();
        sovereign.reset();
        Database::takeApart(world.get());
        world.reset();
        SharedFixture::TearDown();
    }

    // Gives both sides the same tables, so that an action finds the same values on each. Tests put
    // up their buildings before the call, since building() changes the server's town only.
    TestSupport::ActionLoopback& start()
    {
        loop = std::make_unique<TestSupport::ActionLoopback>(*world);
        loop->serverContext().setRules(m_tables.get());
        loop->clientContext().setRules(m_tables.get());
        return *loop;
    }

    // A building of the type on a new road segment of the road type.
    Database::Building& building(std::uint8_t type, std::uint32_t roadType = 0, std::uint8_t level = 0)
    {
        auto made = Core::makeRef<Database::Building>();
        made->type = type;
        made->setState(level);
        made->town = town;
        // Road type 0 stands for a building without a road, whose road field stays as the record
        // was made.
        if (roadType != 0) {
            const std::array<Database::Vector2, 2> points = {{{0.0f, 0.0f}, {10.0f, 0.0f}}};
            made->road = static_cast<std::int16_t>(town->map.roads().addSegment(roadType, points));
        }
        // The town's list and its map both have to know the building.
        town->buildings.push_back(made);
        town->map.addBuilding(made.get());
        return *made;
    }

    // Gives the building a construction record with work left, which keeps a tower from being
    // counted among the defenders.
    static void underConstruction(Database::Building& site, std::uint16_t work)
    {
        site.construction = Core::makeRef<Database::BuildingConstruction>();
        site.construction->setCounter(work);
    }

    // Makes the action and fills it. set() does its work at once: it finds the gate, collects the
    // towers, makes the battle and takes the soldiers out of the sovereign's entry, all before
    // anything is run. The caller must either push the pointer, which hands it to the queue, or
    // adopt it.
    DbActionTownBattleCreate* besiege(std::uint32_t ring)
    {
        auto* action = new ServerDbUpdate<DbActionTownBattleCreate>();
        action->set(town.get(), ring, false, *m_tables);
        return action;
    }

    const Shared::DataMgr& tables() const { return *m_tables; }
    // Needs start() first. The world has one town and one sovereign, so both are at place 0 on the
    // client.
    Database::Town& clientTown() const { return *loop->clientRootAs<Database::World>().towns()[0]; }
    Database::Sovereign& clientSovereign() const { return *loop->clientRootAs<Database::World>().sovereigns()[0]; }

    Core::RefPtr<Database::World> world;
    Core::RefPtr<Database::Town> town;
    Core::RefPtr<Database::Sovereign> sovereign;
    std::unique_ptr<TestSupport::ActionLoopback> loop;

private:
    Core::RefPtr<Shared::DataMgr> m_tables;
};

TEST_F(TownBattleActionsTest, TheGateOnTheRingComesBeforeTheOuterRingsAndTowersDefend)
{
    // An outer ring's road type is the ring's plus 16, so this gate stands on type 19. It is put
    // up first on purpose: if the order of building alone decided, it would be chosen over the
    // gate on ring 3 itself.
    Database::Building& outer = building(41, 3 + 16);
    building(41, 4);
    Database::Building& inner = building(41, 3);
    // A second gate on the same ring, to show that the first one found is taken.
    Database::Building& later = building(41, 3);
    Database::Building& sentry = building(43, 0, 1);
    Database::Building& cannon = building(45, 0, 2);
    // Left out of the battle because it is still being built, so of the four towers three remain.
    underConstruction(building(42), 5);
    building(42, 0, 3);

    // Adopted and never pushed: what is checked here comes from set() alone, and the reference
    // frees the action.
    const auto action = Core::RefPtr<DbActionTownBattleCreate>::adopt(besiege(3));
    EXPECT_EQ(action->gate(), &inner);
    EXPECT_NE(action->gate(), &later);
    ASSERT_EQ(action->towers().size(), 3u);
    EXPECT_EQ(action->towers()[0].get(), &sentry);
    EXPECT_EQ(action->towers()[1].get(), &cannon);
    ASSERT_NE(action->battle(), nullptr);
    // The battle's towers keep the order of the action's list. Level 1 gives 41 and level 2 gives
    // 90; the level 3 tower keeps its place with 0, so the two lists still match by index.
    ASSERT_EQ(action->battle()->towers().size(), 3u);
    EXPECT_EQ(action->battle()->towers()[0].realA, 41.0f);
    EXPECT_EQ(action->battle()->towers()[1].realA, 90.0f);
    EXPECT_EQ(action->battle()->towers()[2].realA, 0.0f) << "level 3: no unit kind";

    const auto fallback = Core::RefPtr<DbActionTownBattleCreate>::adopt(besiege(2));
    EXPECT_EQ(fallback->gate(), nullptr) << "no gate on ring 2 or 18";
    EXPECT_EQ(fallback->battle(), nullptr);
    // Now there is a gate on type 2 + 16 = 18. Ring 2 itself still has none, so the same call that
    // found nothing before falls back to this one.
    building(41, 2 + 16);
    // Takes the outer gate of ring 3 off its road, so that it no longer stands on any ring.
    outer.road = -1;
    const auto outerOnly = Core::RefPtr<DbActionTownBattleCreate>::adopt(besiege(2));
    ASSERT_NE(outerOnly->gate(), nullptr);
    EXPECT_EQ(outerOnly->gate()->type, 41);
}

TEST_F(TownBattleActionsTest, TheSovereignSendsHisWholeSoldiersAndKeepsTheFraction)
{
    building(41, 2);
    auto& l = start();
    // Cleared so that the comparison below sees only the bits set by besiege().
    sovereign->clearChangeBits();
    DbActionTownBattleCreate* action = besiege(2);
    EXPECT_EQ(action->soldiers(), 7);
    // 7.6 less the 7 soldiers sent, already gone before the action is pushed. Compared with a
    // tolerance because the float subtraction rounds.
    EXPECT_NEAR(sovereign->getEntryTarget(0), 0.6f, 1e-5f);
    EXPECT_EQ(sovereign->changeBits(), Database::Sovereign::kChangeEntryTarget);
    // The entry reaches the client with the synchronisation of changed records.
    clientSovereign().setEntryTarget(0, sovereign->getEntryTarget(0));
    // Fetched before the push, which gives the action away. The town keeps the battle alive after
    // the run.
    Database::TownBattle* battle = action->battle();
    l.push(action);
    l.run();

    // Only the run joins the battle to the records: the town gets the pointer and the status bit,
    // the sovereign the pointer and the world time of 777.
    EXPECT_EQ(town->townBattle.get(), battle);
    EXPECT_NE(town->status.flagWord & Database::Town::kStatusBattle, 0u);
    EXPECT_EQ(sovereign->townBattle(), battle);
    EXPECT_EQ(sovereign->battleStep(), 777u);
    ASSERT_EQ(battle->soldiers().size(), 7u);
    EXPECT_EQ(battle->soldiers()[0].hitPoints, 12.0f);
    EXPECT_EQ(battle->ram().ramValue, 70);
    EXPECT_EQ(battle->valueA(), 25u);

    ASSERT_TRUE(clientTown().townBattle);
    // Both sides must have given the battle the same id, as later actions refer to it by that id.
    EXPECT_EQ(clientTown().townBattle->id(), battle->id());
    EXPECT_EQ(clientTown().townBattle->soldiers().size(), 7u);
    EXPECT_EQ(clientSovereign().townBattle(), clientTown().townBattle.get());
    EXPECT_TRUE(l.sameSaveForms());
    EXPECT_TRUE(l.sameIds());
}

TEST_F(TownBattleActionsTest, SurvivorsReturnToTheSovereignAndTheBattleIdIsFreed)
{
    building(41, 2);
    auto& l = start();
    l.push(besiege(2));
    // The client's entry is set to the 0.6 left after besiege(), for the action does not carry it.
    // Without this the client would add the survivors to its old 7.6.
    clientSovereign().setEntryTarget(0, sovereign->getEntryTarget(0));
    l.run();
    // Counted while the battle is mapped, so that its removal must leave exactly one id fewer.
    const std::size_t ids = l.serverTranslation().size();
    auto& soldiers = town->townBattle->soldiers();
    // Hit points of 0 or less mean a fallen soldier. Four of the seven fall here, one of them with
    // a negative value, and 3 survive.
    soldiers[0].hitPoints = 0.0f;
    soldiers[1].hitPoints = -1.0f;
    soldiers[2].hitPoints = 0.0f;
    soldiers[3].hitPoints = 0.0f;
    // The clock is moved by hand on both sides. The removal stamps the sovereign with it, and the
    // saved forms would differ if only one side had moved on.
    world->setWorldTime(900);
    loop->clientRootAs<Database::World>().setWorldTime(900);
    // The survivors are counted when the action is made, from the server's soldiers. The client's
    // soldiers were not wounded, yet its entry must also end at 0.6 + 3 = 3.6, so it has to use
    // the count sent to it and not its own.
    auto* remove = new ServerDbUpdate<DbActionTownBattleRemove>(town.get());
    EXPECT_EQ(remove->survivors(), 3);
    l.push(remove);
    l.run();

    EXPECT_FALSE(town->townBattle);
    EXPECT_EQ(town->status.flagWord & Database::Town::kStatusBattle, 0u);
    EXPECT_EQ(sovereign->townBattle(), nullptr);
    EXPECT_EQ(sovereign->battleStep(), 900u);
    EXPECT_NEAR(sovereign->getEntryTarget(0), 3.6f, 1e-5f);
    EXPECT_FALSE(clientTown().townBattle);
    EXPECT_NEAR(clientSovereign().getEntryTarget(0), 3.6f, 1e-5f);
    EXPECT_EQ(l.serverTranslation().size(), ids - 1);
    EXPECT_TRUE(l.sameIds());
    EXPECT_TRUE(l.sameSaveForms());
}

TEST_F(TownBattleActionsTest, AClientWithWalkersAndTowersKeepsThem)
{
    building(41, 2);
    building(44, 0, 0);
    // Adopted and applied directly below, without the loopback, to reach a battle that is already
    // filled.
    const auto action = Core::RefPtr<DbActionTownBattleCreate>::adopt(besiege(2));
    Database::TownBattle& battle = *action->battle();
    // Values that filling the battle anew would not give: a fresh soldier has 12 hit points.
    battle.soldiers()[0].hitPoints = 3.0f;
    battle.towers()[0].realA = 8.0f;
    // Applying must leave a filled battle as it is. Adding the soldiers again would make 14 of
    // them, and filling them in again would lose the 3 hit points.
    action->apply(tables());
    EXPECT_EQ(battle.soldiers().size(), 7u);
    EXPECT_EQ(battle.soldiers()[0].hitPoints, 3.0f);
    EXPECT_EQ(battle.towers()[0].realA, 8.0f);
    // No removal action runs in this test, so the links between the battle, the town and the
    // sovereign are undone by hand before the action and the world go.
    battle.releaseAll();
    town->setTownBattle(nullptr);
    sovereign->setTownBattle(nullptr, 0);
}

TEST_F(TownBattleActionsTest, ATowerCountBeyondTheBytesOrNegativeRefusesTheStream)
{
    auto& l = start();
    const std::uint32_t next = l.clientTranslation().nextId();
    const std::size_t mapped = l.clientTranslation().size();
    // Two ids, 8 bytes, follow the count, so 3 is the first that does not fit. The other two are
    // negative as signed numbers, and 0x80000000 times 4 bytes wraps to 0 in 32 bits, so a size
    // check done in 32 bits would let it pass.
    for (const std::uint32_t count : {3u, 0xFFFFFFFFu, 0x80000000u}) {
        TestSupport::Bytes stream;
        stream.u8(93).u32(town->id()).u32(next).u32(0).u16(7).u8(0).u32(count).u32(0).u32(0);
        const Shared::ActionStreamResult result = l.receiveQueue().deserializePeer(stream.get(), l.clientTranslation());
        EXPECT_EQ(result.error(), Shared::ActionStreamError::CountTooLarge) << count;
        // A refused stream must leave no trace: no action queued, no id mapped and the next id not
        // moved on. The stream after the loop relies on this, as it uses the same next id for its
        // battle.
        EXPECT_TRUE(l.receiveQueue().empty());
        EXPECT_EQ(l.clientTranslation().size(), mapped);
        EXPECT_EQ(l.clientTranslation().nextId(), next);
    }
    EXPECT_FALSE(clientTown().townBattle);

    // Two towers, one of them an id no record has: its place stays, as none.
    TestSupport::Bytes taken;
    taken.u8(93).u32(town->id()).u32(next).u32(0).u16(7).u8(0).u32(2).u32(next + 40).u32(0);
    // The same layout with a count of 2, which its 8 bytes of ids just fill.
    ASSERT_TRUE(l.receiveQueue().deserializePeer(taken.get(), l.clientTranslation()).ok());
    l.receiveQueue().executeAll(l.clientContext());
    ASSERT_TRUE(clientTown().townBattle);
    EXPECT_EQ(clientTown().townBattle->towers().size(), 2u);
    // From the 7 sent as a 16-bit number in the stream.
    EXPECT_EQ(clientTown().townBattle->soldiers().size(), 7u);
}

} // namespace
