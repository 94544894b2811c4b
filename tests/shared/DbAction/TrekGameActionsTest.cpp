// Trek, storm and flotsam actions through the sea-map loopback, and the checked stream's bounds
// on the counts and texts these actions carry.
#include "SeaMapActionFixture.h"
#include "database/SeaMap/Flotsam.h"
#include "database/SeaMap/HideoutData.h"
#include "database/SeaMap/Storm.h"
#include "shared/DbAction/Convoy/DbActionConvoyEvade.h"
#include "shared/DbAction/Convoy/DbActionConvoyRename.h"
#include "shared/DbAction/Convoy/DbActionCreateConvoy.h"
#include "shared/DbAction/Game/DbActionGameActivity.h"
#include "shared/DbAction/Game/DbActionGameEldermann.h"
#include "shared/DbAction/Game/DbActionGameFlotsamCreate.h"
#include "shared/DbAction/Game/DbActionGameFlotsamRemove.h"
#include "shared/DbAction/Game/DbActionGameFlotsamTimer.h"
#include "shared/DbAction/Game/DbActionGameModeChange.h"
#include "shared/DbAction/Game/DbActionGamePauseInfo.h"
#include "shared/DbAction/Game/DbActionGameStormCreate.h"
#include "shared/DbAction/Game/DbActionGameStormRemove.h"
#include "shared/DbAction/Trek/DbActionTrekCreate.h"
#include "shared/DbAction/Trek/DbActionTrekDestroy.h"
#include "shared/DbAction/Trek/DbActionTrekRename.h"
#include "shared/DbAction/Trek/DbActionTrekSend.h"
#include "shared/DbAction/Trek/DbActionTrekTarget.h"
#include "shared/Map/SeaMapIndex.h"
#include "support/Bytes.h"

#include <gtest/gtest.h>

namespace {

using Database::SeaMapCell;
using Database::Trek;
using TestSupport::ServerDbUpdate;

// The base class supplies the world, its traders and convoys, onClient() to get from a server
// record to the client's counterpart, and bothAlike() to compare the two sides.
class TrekGameActionsTest : public SharedTest::SeaMapActionFixture {
protected:
    // Both sides apply the trek actions with the world's rule tables.
    TestSupport::SeaMapLoopback& start()
    {
        // Hides the base's start() and calls it first, since the contexts belong to the loop it
        // sets up. Both contexts point to the one table object in world, so server and client
        // cannot differ in their rules.
        TestSupport::SeaMapLoopback& l = SeaMapActionFixture::start();
        l.loop().serverContext().setRules(&world->tables());
        l.loop().clientContext().setRules(&world->tables());
        return l;
    }

    // Countryway 0 from town a to town b: routes 0 (forward) and 1 (back).
    void addHighway()
    {
        Shared::LandRouteData& land = world->tables().landRoutes;
        auto forward = Core::makeRef<Database::Route>();
        forward->points() = {{10, 10}, {20, 10}, {30, 10}, {50, 10}};
        auto backward = Core::makeRef<Database::Route>();
        // The way back is the same four points in reverse, from (50, 10) to (10, 10).
        backward->points().assign(forward->points().rbegin(), forward->points().rend());
        // The third route is left without points on purpose: a trek sent on route 2 has nowhere to
        // go.
        land.routes = {forward, backward, Core::makeRef<Database::Route>()};
        land.trekSpeed = 2.0f;
    }
};

// Follows two treks through their whole life. The first is sent on its way and turned round; the
// second gets a route without points, stays where it is, and is renamed and destroyed.
TEST_F(TrekGameActionsTest, TreksAreCreatedSentTurnedRenamedAndDestroyedAlike)
{
    addHighway();
    auto& l = start();

    auto* computer = new ServerDbUpdate<Shared::DbActionTrekCreate>(pirate, a, std::uint16_t{0});
    auto* players = new ServerDbUpdate<Shared::DbActionTrekCreate>(player, a, 3);
    // The treks exist as soon as the actions are built, so the sends below can name them before
    // any creation has been executed.
    const Core::RefPtr<Trek> first(computer->trek());
    const Core::RefPtr<Trek> second(players->trek());
    EXPECT_EQ(computer->carts(), 1) << "0 carts become 1";
    l.push(computer);
    l.push(players);
    // Queued after the creation, a send finds the trek on both sides.
    l.push(new ServerDbUpdate<Shared::DbActionTrekSend>(first.get(), b, 0));
    l.push(new ServerDbUpdate<Shared::DbActionTrekSend>(second.get(), b, 2)); // a route without points
    l.run();
    EXPECT_TRUE(bothAlike());
    Trek& sent = onClient(*first);
    EXPECT_EQ(sent.loadHistory(), (Database::LoadHistory{0, 60, 60, 60, 60, 60, 60, 60})) << "kind 1, then one load";
    EXPECT_EQ(onClient(*second).loadHistory(), Database::LoadHistory{});
    EXPECT_EQ(onClient(*second).mode(), 2u);
    EXPECT_EQ(sent.location(), nullptr);
    // Both treks were created here and one has left, so one remains in the list.
    EXPECT_EQ(onClient(*a).dataPart->treks.size(), 1u) << "the sent trek left its town";
    EXPECT_EQ(sent.mover().listId(), Shared::SeaMapIndex::kObject);
    EXPECT_EQ(sent.mover().speed(), 2.0f);
    EXPECT_EQ(sent.valueAA(), 0);
    EXPECT_EQ(sent.recordX(), &onClient(*b));
    EXPECT_EQ(onClient(*second).location(), &onClient(*a)) << "not sent";
    // The whole list of calls is compared: one trek enters the map, and the one that was not sent
    // causes no call at all.
    EXPECT_EQ(l.client.calls, (std::vector<std::string>{"addObject"}));

    // Turned round onto route 1 while between two points; a trek not on its way keeps its route.
    for (int step = 0; step < 4; ++step) {
        // Movement is not carried by the actions, so both movers are stepped by hand and equally
        // often. If only one side moved, the turn would happen at different places and the
        // comparison after it would fail.
        first->mover().advance();
        sent.mover().advance();
    }
    l.push(new ServerDbUpdate<Shared::DbActionTrekTarget>(first.get(), a, true));
    // For a trek that is not travelling the new target is still recorded, while valueAA() stays at
    // -1.
    l.push(new ServerDbUpdate<Shared::DbActionTrekTarget>(second.get(), c, true));
    l.push(new ServerDbUpdate<Shared::DbActionTrekRename>(second.get(), Core::WideString(u"Karren"), 4));
    l.run();
    EXPECT_TRUE(bothAlike());
    EXPECT_EQ(sent.valueAA(), 1);
    EXPECT_EQ(sent.recordX(), &onClient(*a));
    EXPECT_EQ(onClient(*second).valueAA(), -1);
    EXPECT_EQ(onClient(*second).recordX(), &onClient(*c));
    // The trek stores only the number 4; the text is kept under that number with the player.
    EXPECT_EQ(onClient(*second).nameValue(), 4);
    ASSERT_NE(onClient(*player).playerData->customName(4), nullptr);
    EXPECT_EQ(onClient(*player).playerData->customName(4)->view(), u"Karren");

    // Both ids are noted while the trek exists. After the destruction the client's translation
    // must have forgotten the cargo as well as the trek.
    const std::uint32_t trekId = second->id();
    const std::uint32_t cargoId = second->cargo()->id();
    l.push(new ServerDbUpdate<Shared::DbActionTrekDestroy>(second.get()));
    l.run();
    EXPECT_TRUE(bothAlike());
    EXPECT_TRUE(onClient(*a).dataPart->treks.empty());
    EXPECT_EQ(l.loop().clientTranslation().find(trekId), nullptr);
    EXPECT_EQ(l.loop().clientTranslation().find(cargoId), nullptr);
}

// Built by hand because the server's action turns 0 carts into 1 and so never writes this form.
TEST_F(TrekGameActionsTest, ACreationWithoutCartsOnTheWireNamesAnExistingCargo)
{
    Database::Convoy& docked = convoy(*player, a);
    auto& l = start();
    // Taken before the stream is read, so the comparison at the end shows that the trek uses this
    // same cargo object and not a new one with equal contents.
    Database::GoodsContainer& cargo = *onClient(docked).cargo();
    // The trek is announced under the client's next free id, and is looked up by that id after the
    // run.
    const std::uint32_t trekId = l.loop().clientTranslation().nextId();
    TestSupport::Bytes stream;
    stream.u8(static_cast<std::uint8_t>(Shared::Sv2ClActionType::TrekCreate)).u32(trekId).u32(docked.cargo()->id());
    stream.u16(0).u32(player->id()).u32(a->id()).u16(0xFFFF).u8(2);
    l.loop().receiveQueue().deserialize(stream.get(), l.loop().clientTranslation());
    l.loop().receiveQueue().executeAll(l.loop().clientContext());
    auto* trek = dynamic_cast<Trek*>(l.loop().clientTranslation().find(trekId));
    ASSERT_NE(trek, nullptr);
    EXPECT_EQ(trek->cargo(), &cargo);
    EXPECT_EQ(trek->location(), &onClient(*a));
}

// The loopback only sets the scene here. After that the client alone is stepped and fed with
// hand-made streams, and the server's side is not compared again.
TEST_F(TrekGameActionsTest, OnlyATurnFlagOfOneTurnsATrekRound)
{
    addHighway();
    auto& l = start();
    auto* create = new ServerDbUpdate<Shared::DbActionTrekCreate>(pirate, a, 1);
    const Core::RefPtr<Trek> trek(create->trek());
    l.push(create);
    l.push(new ServerDbUpdate<Shared::DbActionTrekSend>(trek.get(), b, 0));
    l.run();
    Trek& copy = onClient(*trek);
    for (int step = 0; step < 4; ++step) {
        copy.mover().advance();
    }
    // A failing ASSERT_TRUE leaves only this lambda and not the test, so the caller's checks still
    // run.
    const auto turn = [&](std::uint8_t flag) {
        TestSupport::Bytes stream;
        stream.u8(static_cast<std::uint8_t>(Shared::Sv2ClActionType::TrekTarget)).u32(trek->id()).u32(a->id()).u8(flag);
        ASSERT_TRUE(l.loop().receiveQueue().deserializePeer(stream.get(), l.loop().clientTranslation()).ok());
        l.loop().receiveQueue().executeAll(l.loop().clientContext());
    };
    // The values 2 and 255 would turn the trek if the flag were read as "not zero".
    for (const std::uint8_t flag : {0, 2, 255}) {
        turn(flag);
        // Cast to int because a std::uint8_t would be printed as a character.
        EXPECT_EQ(copy.valueAA(), 0) << int(flag);
    }
    // The same trek in the same state turns now, which shows that the flag alone held it back
    // before.
    turn(1);
    EXPECT_EQ(copy.valueAA(), 1);
}

TEST_F(TrekGameActionsTest, AStormPathMayTakeTheBytesLeftButNoMore)
{
    auto& l = start();
    // Two points, then speed and radius: 14 bytes after the count.
    const auto storm = [](std::uint32_t count) {
        return TestSupport::Bytes()
            .u8(static_cast<std::uint8_t>(Shared::Sv2ClActionType::GameStormCreate))
            .u32(0)
            .u32(0)
            .u32(count)
            .u16(40)
            .u16(20)
            .u16(20)
            .u16(20)
            .u32(0)
            .u16(8);
    };
    // A point takes 4 bytes and 14 follow the count. Two points use 8 and leave 6 for speed and
    // radius. Three use 12 and leave 2, too few for the 4 bytes of speed. Four would need 16, so
    // the count itself is refused.
    const struct {
        std::uint32_t count;
        Shared::ActionStreamError error;
    } cases[] = {
        {2, Shared::ActionStreamError::None},
        {3, Shared::ActionStreamError::ShortRead}, // three points fit, the speed does not
        {4, Shared::ActionStreamError::CountTooLarge},
    };
    for (const auto& c : cases) {
        const Shared::ActionStreamResult result =
            l.loop().receiveQueue().deserializePeer(storm(c.count).get(), l.loop().clientTranslation());
        EXPECT_EQ(result.error(), c.error) << c.count;
        // Executed after each case, so that an accepted record is not carried over into the next
        // one.
        l.loop().receiveQueue().executeAll(l.loop().clientContext());
    }
    // Covers the accepted record as well: with 0 for both leading ids it must execute without
    // adding a storm.
    EXPECT_TRUE(onClient(*world->world).storms().empty());
}

TEST_F(TrekGameActionsTest, StormsAndFlotsamEnterTheWorldAndTheSeaMapAlike)
{
    auto& l = start();

    auto* moving = new ServerDbUpdate<Shared::DbActionGameStormCreate>(world->world.get(), 1.5f, 12);
    moving->addPathPoint(Shared::MapPoint{40, 20}.packed());
    moving->addPathPoint(Shared::MapPoint{20, 20}.packed());
    auto* still = new ServerDbUpdate<Shared::DbActionGameStormCreate>(world->world.get(), 1.0f, 8);
    // A single point gives a path without length. The storm still joins the world, but its mover
    // is not placed on the map.
    still->addPathPoint(Shared::MapPoint{5, 5}.packed());
    const Core::RefPtr<Database::Storm> onMap(moving->storm());
    const Core::RefPtr<Database::Storm> offMap(still->storm());
    auto* flotsam = new ServerDbUpdate<Shared::DbActionGameFlotsamCreate>();
    // An expiry of -1 means none is set yet, so the timer action further down may store 700. The
    // other flotsam starts with 900 and must keep it.
    flotsam->set(world->world.get(), SeaMapCell{33, 3}, -1, 2);
    auto* timed = new ServerDbUpdate<Shared::DbActionGameFlotsamCreate>();
    timed->set(world->world.get(), SeaMapCell{34, 3}, 900, 1);
    const Core::RefPtr<Database::Flotsam> untimed(flotsam->flotsam());
    const Core::RefPtr<Database::Flotsam> withTimer(timed->flotsam());
    l.push(moving);
    l.push(still);
    l.push(flotsam);
    l.push(timed);
    l.push(new ServerDbUpdate<Shared::DbActionGameFlotsamTimer>(untimed.get(), 700));
    l.push(new ServerDbUpdate<Shared::DbActionGameFlotsamTimer>(withTimer.get(), 700));
    l.push(new ServerDbUpdate<Shared::DbActionGamePauseInfo>(3, 0));
    const std::vector<std::uint8_t> sent = l.run();
    EXPECT_TRUE(bothAlike());
    EXPECT_EQ(onClient(*world->world).storms().size(), 2u);
    EXPECT_TRUE(onClient(*onMap).mover().isLinked());
    // The storm stands on the first point that was added to its path.
    EXPECT_EQ(onClient(*onMap).mover().cell(), (SeaMapCell{40, 20}));
    EXPECT_NE(onClient(*onMap).mover().route(), nullptr);
    EXPECT_FALSE(onClient(*offMap).mover().isLinked()) << "a path without length travels with count 0";
    EXPECT_EQ(onClient(*untimed).timerStep(), 700u);
    EXPECT_EQ(onClient(*withTimer).timerStep(), 900u) << "a set expiry stays";
    EXPECT_EQ(onClient(*withTimer).node().cell(), (SeaMapCell{34, 3}));

    // The id is kept for two uses: to show that the client has forgotten the storm, and to build a
    // removal for a storm it no longer knows.
    const std::uint32_t stormId = onMap->id();
    l.push(new ServerDbUpdate<Shared::DbActionGameStormRemove>(onMap.get()));
    l.push(new ServerDbUpdate<Shared::DbActionGameFlotsamRemove>(untimed.get()));
    l.run();
    EXPECT_TRUE(bothAlike());
    EXPECT_EQ(world->world->storms().size(), 1u);
    // The server's storm is still alive through onMap, but it must have been taken off the map.
    EXPECT_FALSE(onMap->mover().isLinked());
    EXPECT_EQ(l.loop().clientTranslation().find(stormId), nullptr);
    EXPECT_EQ(world->world->flotsam().size(), 1u);

    // Removing a storm the reader does not know reads as none.
    TestSupport::Bytes unknown;
    unknown.u8(static_cast<std::uint8_t>(Shared::Sv2ClActionType::GameStormRemove)).u32(stormId);
    // An unknown id is not a stream error: the record is accepted, and executing it leaves the
    // remaining storm alone.
    EXPECT_TRUE(l.loop().receiveQueue().deserializePeer(unknown.get(), l.loop().clientTranslation()).ok());
    l.loop().receiveQueue().executeAll(l.loop().clientContext());
    EXPECT_EQ(onClient(*world->world).storms().size(), 1u);
}

TEST_F(TrekGameActionsTest, TheElderManActivityAndModeChangeTheWorldAlike)
{
    Database::World& root = *world->world;
    // Set before start(), so both worlds begin with activity 2 and one unrelated bit. Activity 1
    // must replace the 2 and leave 0x40 standing.
    root.setSettingsFlags(0x40 | (2u << Database::World::kActivityShift));
    root.setCampaignStage(4);
    auto& l = start();

    l.push(new ServerDbUpdate<Shared::DbActionGameEldermann>(&root, pirate, 5000));
    // Follows an election that worked, so the check on specialRecord() shows that the missing
    // trader did not wipe out the pirate.
    l.push(new ServerDbUpdate<Shared::DbActionGameEldermann>(&root, nullptr, 5000));
    l.push(new ServerDbUpdate<Shared::DbActionGameActivity>(&root, 1));
    l.push(new ServerDbUpdate<Shared::DbActionGameActivity>(&root, 3));
    l.push(new ServerDbUpdate<Shared::DbActionGameModeChange>(&root));
    l.run();
    EXPECT_TRUE(bothAlike());
    Database::World& copy = onClient(root);
    EXPECT_EQ(copy.specialRecord(), &onClient(*pirate)) << "a missing trader changes nothing";
    EXPECT_EQ(copy.settingsFlags(), 0x40u | (1u << Database::World::kActivityShift)) << "activity 3 changes nothing";
    EXPECT_EQ(copy.campaignStage(), 0);

    l.push(new ServerDbUpdate<Shared::DbActionGameEldermann>(&root, player, 6000));
    l.run();
    EXPECT_TRUE(bothAlike());
    EXPECT_EQ(copy.specialRecord(), &onClient(*player));
    // Only the status bits are compared; whatever else byteC() holds does not matter here.
    EXPECT_EQ(onClient(*player->playerData).byteC() & Database::PlayerData::kElderManStatus,
              Database::PlayerData::kElderManStatus);

    // With the campaign flag set the mode stays.
    for (Database::World* side : {&root, &copy}) {
        // Set by hand on both sides, because no action here carries the campaign flag. The stage
        // is 1 so that a mode change which wrongly took effect would show as 0.
        side->setSettingsFlags(side->settingsFlags() | Database::World::kCampaignFlag);
        side->setCampaignStage(1);
    }
    l.push(new ServerDbUpdate<Shared::DbActionGameModeChange>(&root));
    l.run();
    EXPECT_TRUE(bothAlike());
    EXPECT_EQ(copy.campaignStage(), 1);

    const auto type = [](Shared::Sv2ClActionType t) { return static_cast<std::uint8_t>(t); };
    struct Case {
        const char* name;
        TestSupport::Bytes stream;
        Shared::ActionStreamError error;
    };
    // Each stream breaks at another place: 2 of the 4 bytes of the election step, an id of full
    // length that names a record of another class, no byte after the world's id, and 2 of the 4
    // bytes of the world's id.
    const Case cases[] = {
        {"elder man cut in the election step",
         TestSupport::Bytes().u8(type(Shared::Sv2ClActionType::GameEldermann)).u32(root.id()).u32(player->id()).u16(0),
         Shared::ActionStreamError::ShortRead},
        {"a town as elder man",
         TestSupport::Bytes().u8(type(Shared::Sv2ClActionType::GameEldermann)).u32(root.id()).u32(a->id()).u32(0),
         Shared::ActionStreamError::WrongClass},
        {"activity without its byte", TestSupport::Bytes().u8(type(Shared::Sv2ClActionType::GameActivity)).u32(root.id()),
         Shared::ActionStreamError::ShortRead},
        {"mode change cut in the world", TestSupport::Bytes().u8(type(Shared::Sv2ClActionType::GameModeChange)).u16(1),
         Shared::ActionStreamError::ShortRead},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Shared::ActionStreamResult result =
            l.loop().receiveQueue().deserializePeer(c.stream.get(), l.loop().clientTranslation());
        EXPECT_EQ(result.error(), c.error);
        // A record that fails to read must not stay in the queue, where a later executeAll() would
        // run it half filled.
        EXPECT_TRUE(l.loop().receiveQueue().empty());
    }
}

TEST_F(TrekGameActionsTest, APeersCountsAndTextsAreBoundedByTheBytesLeft)
{
    auto& l = start();
    // The four actions are registered first, so that a refusal comes from the count and not from a
    // type the queue does not know.
    l.addPlainClient<Shared::DbActionConvoyEvade>();
    l.addClient<Shared::DbActionGameStormCreate>();
    l.addClient<Shared::DbActionCreateConvoy>();
    l.addPlainClient<Shared::DbActionConvoyRename>();
    const auto type = [](Shared::Sv2ClActionType t) { return static_cast<std::uint8_t>(t); };
    // Compared after each case: a refused record must not have used up an id, even where its
    // stream announces new ones.
    const std::uint32_t next = l.loop().clientTranslation().nextId();
    struct Case {
        const char* name;
        TestSupport::Bytes stream;
    };
    std::vector<Case> cases;
    // Three points are announced but only 4 bytes follow.
    cases.push_back({"evade points", TestSupport::Bytes().u8(type(Shared::Sv2ClActionType::ConvoyEvade)).u32(0).u32(3).u32(0)});
    // At 4 bytes a point this count comes to 0x100000000 bytes, which is 0 in 32 bits. A bound
    // computed by a 32-bit multiplication would let it through.
    cases.push_back({"storm path", TestSupport::Bytes()
                                       .u8(type(Shared::Sv2ClActionType::GameStormCreate))
                                       .u32(0)
                                       .u32(0)
                                       .u32(0x40000000)
                                       .u32(0)});
    // The ids next and next + 1 are the ones a proper creation would use, so the count of 200
    // ships, with 4 bytes behind it, is what must stop the record.
    cases.push_back({"ships", TestSupport::Bytes()
                                  .u8(type(Shared::Sv2ClActionType::CreateConvoy))
                                  .u32(next)
                                  .u32(next + 1)
                                  .u32(0)
                                  .u32(0)
                                  .u8(200)
                                  .u32(0)});
    // The name claims 0x10000000 characters and brings one, so the length must be checked against
    // the bytes left before room is made for the text.
    cases.push_back({"wide name", TestSupport::Bytes()
                                      .u8(type(Shared::Sv2ClActionType::ConvoyRename))
                                      .u32(0)
                                      .u16(1)
                                      .u8(0)
                                      .u32(0x10000000)
                                      .u16(65)});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Shared::ActionStreamResult result =
            l.loop().receiveQueue().deserializePeer(c.stream.get(), l.loop().clientTranslation());
        EXPECT_EQ(result.error(), Shared::ActionStreamError::CountTooLarge);
        EXPECT_TRUE(l.loop().receiveQueue().empty());
        EXPECT_EQ(l.loop().clientTranslation().nextId(), next) << "nothing entered";
    }
}

} // namespace
