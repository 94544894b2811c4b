// Convoy actions through the loopback: both databases equal by their save form and both sea-map
// indexes alike after each.
#include "SeaMapActionFixture.h"
#include "database/Events/EventHideoutRaid.h"
#include "database/Fleet/Captain.h"
#include "database/Fleet/Ship.h"
#include "database/SeaMap/HideoutData.h"
#include "database/World/World.h"
#include "shared/DbAction/Convoy/DbActionConvoyBattleReport.h"
#include "shared/DbAction/Convoy/DbActionConvoyBlockade.h"
#include "shared/DbAction/Convoy/DbActionConvoyDefence.h"
#include "shared/DbAction/Convoy/DbActionConvoyDestroy.h"
#include "shared/DbAction/Convoy/DbActionConvoyEnterMapAt.h"
#include "shared/DbAction/Convoy/DbActionConvoyEvade.h"
#include "shared/DbAction/Convoy/DbActionConvoyIntoPort.h"
#include "shared/DbAction/Convoy/DbActionConvoyMove.h"
#include "shared/DbAction/Convoy/DbActionConvoyMoveVia.h"
#include "shared/DbAction/Convoy/DbActionConvoyPirateAi.h"
#include "shared/DbAction/Convoy/DbActionConvoyReleaseAi.h"
#include "shared/DbAction/Convoy/DbActionConvoyRename.h"
#include "shared/DbAction/Convoy/DbActionConvoyStop.h"
#include "shared/DbAction/Convoy/DbActionConvoySwapCaptains.h"
#include "shared/DbAction/Convoy/DbActionConvoyTargetPos.h"
#include "shared/DbAction/Convoy/DbActionCreateConvoy.h"
#include "shared/DbAction/Convoy/DbActionFollowConvoy.h"
#include "shared/Map/SeaMapIndex.h"
#include "support/Bytes.h"

#include <gtest/gtest.h>

#include <bit>

namespace {

using Database::Convoy;
using TestSupport::ServerDbUpdate;

// Adds nothing to the sea-map fixture; a type of its own gives these tests their suite name.
class ConvoyActionsTest : public SharedTest::SeaMapActionFixture {};

TEST_F(ConvoyActionsTest, AMoveFromATownTakesTheCachedTownRouteAndFromSeaTheNavigationMap)
{
    Convoy& docked = convoy(*player, a);
    Convoy& atSea = convoy(*player, nullptr, {30, 12});
    auto& l = start();
    EXPECT_TRUE(bothAlike());

    // Both convoys get the same goal and an empty cell, so the difference in their routes comes
    // from where they start.
    l.push(new ServerDbUpdate<Shared::DbActionConvoyMove>(&docked, b, Database::SeaMapCell{}));
    l.push(new ServerDbUpdate<Shared::DbActionConvoyMove>(&atSea, b, Database::SeaMapCell{}));
    l.run();
    EXPECT_TRUE(bothAlike());
    // Server and client are different types, so both are cast to their common base to share one
    // loop. Each pass must then pick the convoys of its own side, as the two sides hold separate
    // objects.
    for (Shared::SeaMap* side : {static_cast<Shared::SeaMap*>(&l.server), static_cast<Shared::SeaMap*>(&l.client)}) {
        const bool server = side == &l.server;
        Convoy& moved = server ? docked : onClient(docked);
        Convoy& sailing = server ? atSea : onClient(atSea);
        EXPECT_EQ(moved.mode(), 7u);
        EXPECT_EQ(moved.location(), nullptr);
        // Ids in the sea map's list count from 0: the convoy at sea has 0, and the one leaving
        // town is added behind it as 1.
        EXPECT_EQ(moved.mover().listId(), 1) << "after the convoy already at sea";
        const Shared::RouteMgr::CachedRoute* cached = side->index()->routeCache().entry(0, 1);
        ASSERT_NE(cached, nullptr);
        // The address is compared, so the convoy must use the cached route itself and not a copy
        // with the same points.
        EXPECT_EQ(moved.mover().route(), cached->route.get()) << "the town route";
        ASSERT_NE(sailing.mover().route(), nullptr);
        EXPECT_EQ(sailing.mover().route()->points().front(), (Database::SeaMapCell{30, 12}));
        // Compared by index, because the client's town is another object than b and an address
        // would match on the server only.
        EXPECT_EQ(sailing.targetTown()->index, b->index);
    }
    // One call for two moves: the convoy already at sea leaves no port.
    EXPECT_EQ(l.client.calls, (std::vector<std::string>{"leavePort"}));
}

TEST_F(ConvoyActionsTest, DestroyLeavesAPlayersCaptainInTownAndClearsEveryQuickSlot)
{
    Convoy& own = convoy(*player, a);
    Convoy& pirates = convoy(*pirate, b);
    Convoy& sailing = convoy(*player, nullptr, {20, 20});
    Convoy& other = convoy(*player, nullptr, {25, 20});
    // Its mover is read after the destruction, so the test holds a reference. The other two
    // destroyed convoys are afterwards looked up only by ids saved earlier.
    const Core::RefPtr<Convoy> kept(&sailing);
    auto captain = Core::makeRef<Database::Captain>();
    // Command is recorded on both objects, the captain naming the convoy and the convoy naming the
    // captain, so each pair is set from both ends.
    captain->assignCommand(&own);
    own.setCaptain(captain.get());
    auto pirateCaptain = Core::makeRef<Database::Captain>();
    pirateCaptain->assignCommand(&pirates);
    pirates.setCaptain(pirateCaptain.get());
    auto atSeaCaptain = Core::makeRef<Database::Captain>();
    atSeaCaptain->assignCommand(&sailing);
    sailing.setCaptain(atSeaCaptain.get());
    // The same convoy sits in two slots, which shows that clearing does not stop at the first
    // match. Slot 4 holds another convoy and must survive.
    player->playerData->setConvoyInSlot(2, &own);
    player->playerData->setConvoyInSlot(7, &own);
    player->playerData->setConvoyInSlot(4, &other);
    auto& l = start();
    // The ids are saved while the objects are still registered; a destroyed object's id() turns 0,
    // as the pirate captain's does below.
    const std::uint32_t ownId = own.id();
    const std::uint32_t cargoId = own.cargo()->id();
    const std::uint32_t captainId = captain->id();
    const std::uint32_t pirateCaptainId = pirateCaptain->id();
    const std::uint32_t atSeaCaptainId = atSeaCaptain->id();
    // Makes sure the client knew the captain beforehand. Otherwise the empty lookup after the
    // destruction would prove nothing.
    ASSERT_NE(l.loop().clientTranslation().find(pirateCaptainId), nullptr);

    l.push(new ServerDbUpdate<Shared::DbActionConvoyDestroy>(&own));
    l.push(new ServerDbUpdate<Shared::DbActionConvoyDestroy>(&pirates));
    l.push(new ServerDbUpdate<Shared::DbActionConvoyDestroy>(&sailing));
    l.run();
    EXPECT_TRUE(bothAlike());
    EXPECT_EQ(l.loop().clientTranslation().find(ownId), nullptr);
    // The cargo has an id of its own beside the convoy's, and it must be given up with it.
    EXPECT_EQ(l.loop().clientTranslation().find(cargoId), nullptr);
    EXPECT_EQ(l.loop().serverTranslation().find(ownId), nullptr);
    EXPECT_EQ(a->dataPart->captains.size(), 1u);
    EXPECT_EQ(captain->town(), a);
    EXPECT_TRUE(b->dataPart->captains.empty()) << "a pirate's captain goes with the convoy";
    EXPECT_EQ(player->playerData->convoyInSlot(2), nullptr);
    EXPECT_EQ(player->playerData->convoyInSlot(7), nullptr);
    EXPECT_EQ(player->playerData->convoyInSlot(4), &other);
    EXPECT_FALSE(sailing.mover().isLinked());
    EXPECT_EQ(other.mover().listId(), 0) << "moved into the destroyed convoy's place";
    // Three convoys are destroyed but one call is made, since the two in port were not on the sea
    // map.
    EXPECT_EQ(l.client.calls, (std::vector<std::string>{"removeConvoy"}));
    Database::Town& clientA = onClient(*a);
    ASSERT_EQ(clientA.dataPart->captains.size(), 1u);
    // The captain's town must be the client's own copy; a pointer to the server's town would be a
    // link across the two databases.
    EXPECT_EQ(clientA.dataPart->captains[0]->town(), &clientA);

    // A captain who went with his convoy is named by neither side any more; the one left in town
    // keeps his id on both.
    for (Shared::Translation* side : {&l.loop().serverTranslation(), &l.loop().clientTranslation()}) {
        const bool server = side == &l.loop().serverTranslation();
        SCOPED_TRACE(server ? "server" : "client");
        EXPECT_EQ(side->find(pirateCaptainId), nullptr) << "a pirate's captain";
        EXPECT_EQ(side->find(atSeaCaptainId), nullptr) << "a player's captain lost at sea";
        // The id stays the same, but each table must lead to its own side's captain object.
        EXPECT_EQ(side->find(captainId), server ? static_cast<Database::Data*>(captain.get())
                                                : static_cast<Database::Data*>(clientA.dataPart->captains[0].get()));
    }
    EXPECT_EQ(pirateCaptain->id(), 0u);
    EXPECT_TRUE(l.loop().sameIds());
}

TEST_F(ConvoyActionsTest, ABlockadeWithoutAConvoyOnlyEndsTheRunningOne)
{
    Convoy& blockader = convoy(*pirate, nullptr, {12, 10});
    auto& l = start();
    l.push(new ServerDbUpdate<Shared::DbActionConvoyBlockade>(&blockader, a, 5, false));
    l.run();
    EXPECT_TRUE(bothAlike());
    EXPECT_EQ(a->dataPart->blockade.get(), &blockader);
    EXPECT_EQ(a->status.blockadeValue, 5);
    // Although it came from the open sea, the blockader now has the town as its location and mode
    // 6, and is no longer linked into the sea map.
    EXPECT_EQ(blockader.mode(), 6u);
    EXPECT_EQ(blockader.location(), a);
    EXPECT_FALSE(blockader.mover().isLinked());

    // What the blockader keeps when its blockade ends: a plain end leaves the flag and state 4 as
    // they were, a broken one clears the flag and sets the state to 0.
    struct Case {
        bool broken;
        std::uint16_t flags;
        std::uint32_t order;
    };
    for (const Case& c : {Case{false, Convoy::kStateFlag, 4u}, Case{true, 0, 0u}}) {
        SCOPED_TRACE(c.broken);
        // Each round begins with a running blockade. The second needs this push because the first
        // round ended the one before it.
        l.push(new ServerDbUpdate<Shared::DbActionConvoyBlockade>(&blockader, a, 5, false));
        // Flag and state are set directly, so the client's copy needs the same change by hand or
        // bothAlike() would fail. The client executes the queued start only in run(), so its
        // values must outlast the start as well as a plain end.
        blockader.setFlags(Convoy::kStateFlag, true);
        blockader.setState(4);
        onClient(blockader).setFlags(Convoy::kStateFlag, true);
        onClient(blockader).setState(4);
        l.push(new ServerDbUpdate<Shared::DbActionConvoyBlockade>(nullptr, a, 0, c.broken));
        l.run();
        EXPECT_TRUE(bothAlike());
        EXPECT_EQ(a->dataPart->blockade, nullptr);
        EXPECT_EQ(a->status.blockadeValue, 0);
        EXPECT_EQ(blockader.mode(), 7u);
        EXPECT_TRUE(blockader.mover().isLinked());
        EXPECT_EQ(blockader.mover().next(), &a->mapNode) << "left port beside the town";
        EXPECT_EQ(blockader.flagWord() & Convoy::kStateFlag, c.flags);
        EXPECT_EQ(blockader.state(), c.order);
        EXPECT_EQ(onClient(blockader).state(), c.order);
    }
}

TEST_F(ConvoyActionsTest, TheFormsThatBranchOrCountKeepTheirBytes)
{
    auto ship = Core::makeRef<Database::Ship>();
    ship->setLayUpLocation(a);
    a->dataPart->laidUpShips.push_back(ship);
    Convoy& sailing = convoy(*player, nullptr, {20, 12});
    auto& l = start();

    auto* docked = new ServerDbUpdate<Shared::DbActionCreateConvoy>();
    // This one has a ship and a town, the next has neither, so the two creations together take
    // both branches of each optional part.
    docked->set(nullptr, player, a, {44, 33}, 4, 1, 12, ship.get());
    auto* atSea = new ServerDbUpdate<Shared::DbActionCreateConvoy>();
    atSea->set(nullptr, player, nullptr, {44, 33}, 1, 2, 7, nullptr);
    // The ids are needed for the expected bytes after the actions have been handed over and run.
    const Core::RefPtr<Convoy> first(docked->convoy());
    const Core::RefPtr<Convoy> second(atSea->convoy());
    Database::BattleReport report;
    // The values differ from one another and the fields left out stay 0, so two fields written in
    // the wrong order show up in the bytes.
    report.byteA = 1;
    report.byteC = 3;
    report.shortA = 0x1234;
    report.valueA = 0x01020304;
    report.shortE = 5;
    report.real = 2.5f;
    report.shortG = 6;
    report.valueD = 7;
    report.byteD = 9;
    l.push(docked);
    l.push(atSea);
    const std::vector<Shared::MapPoint> points{{20, 12}, {30, 20}};
    l.push(new ServerDbUpdate<Shared::DbActionConvoyEvade>(&sailing, points));
    // An empty route is still a complete action: its count of 0 is written and no points follow.
    l.push(new ServerDbUpdate<Shared::DbActionConvoyEvade>(&sailing, std::vector<Shared::MapPoint>{}));
    l.push(new ServerDbUpdate<Shared::DbActionConvoyBattleReport>(&sailing, report));
    const std::vector<std::uint8_t> stream = l.run();
    EXPECT_TRUE(bothAlike());

    using Type = Shared::Sv2ClActionType;
    const auto type = [](Type t) { return static_cast<std::uint8_t>(t); };
    TestSupport::Bytes expected;
    // Ship and town are each led by a byte of 1 and then their id, while the missing captain is
    // simply the id 0. The cell {44, 33} given to this action is not written, because the town
    // takes its place. That makes 31 bytes.
    expected.u8(type(Type::CreateConvoy)).u32(first->id()).u32(first->cargo()->id()).u32(player->id());
    expected.u32(0).u8(1).u32(ship->id()).u8(1).u32(a->id()).u8(4).u8(1).u16(12);
    // Here the bytes for ship and town are 0. No ship id follows, and the cell stands as two
    // 16-bit numbers where the town's id would be, which gives 27 bytes.
    expected.u8(type(Type::CreateConvoy)).u32(second->id()).u32(second->cargo()->id()).u32(player->id());
    expected.u32(0).u8(0).u8(0).u16(44).u16(33).u8(1).u8(2).u16(7);
    // The count has four bytes and each point two 16-bit numbers, so two points give 17 bytes in
    // all and the empty route after it 9.
    expected.u8(type(Type::ConvoyEvade)).u32(sailing.id()).u32(2).u16(20).u16(12).u16(30).u16(20);
    expected.u8(type(Type::ConvoyEvade)).u32(sailing.id()).u32(0);
    expected.u8(type(Type::ConvoyBattleReport)).u32(sailing.id()).u8(0).u8(0);
    expected.u8(1).u8(0).u8(3).u16(0x1234).u32(0x01020304).u16(0).u16(0).u16(0).u16(5);
    // The real number travels as its 32 bits unchanged, 0x40200000 for 2.5, so no rounding or text
    // form comes between the sides.
    expected.u32(std::bit_cast<std::uint32_t>(2.5f)).u16(0).u16(6).u32(0).u32(0).u32(7).u8(9);
    // Compared as hex text, so a failure prints both streams in a form that can be read side by
    // side.
    EXPECT_EQ(TestSupport::hex(stream), TestSupport::hex(expected));
}

TEST_F(ConvoyActionsTest, OnlyABreakByteOf1BreaksABlockade)
{
    Convoy& blockader = convoy(*pirate, nullptr, {12, 10});
    auto& l = start();
    l.push(new ServerDbUpdate<Shared::DbActionConvoyBlockade>(&blockader, a, 5, false));
    l.run();
    Convoy& copy = onClient(blockader);
    // Set on the client's copy alone, because this test looks only at how the client reads the
    // altered byte. The two databases differ from here on, and bothAlike() is not asked.
    copy.setFlags(Convoy::kStateFlag, true);
    copy.setState(4);

    l.push(new ServerDbUpdate<Shared::DbActionConvoyBlockade>(nullptr, a, 0, true));
    std::vector<std::uint8_t> stream;
    // The stream is taken out by hand instead of through run(), which would deliver it before the
    // byte could be changed.
    l.loop().sendQueue().flush(stream);
    // Guards the test itself: if the form ever gained a field behind the break byte, the next line
    // would change something else.
    ASSERT_EQ(stream.back(), 1);
    stream.back() = 2;
    const Shared::ActionStreamResult result =
        l.loop().receiveQueue().deserializePeer(stream, l.loop().clientTranslation());
    // A value of 2 is no stream error. The action is accepted, and the blockade ends as it does
    // with a byte of 0.
    ASSERT_TRUE(result.ok()) << result.describe();
    l.loop().receiveQueue().executeAll(l.loop().clientContext());
    EXPECT_EQ(onClient(*a).dataPart->blockade, nullptr);
    EXPECT_EQ(copy.mode(), 7u);
    EXPECT_EQ(copy.flagWord() & Convoy::kStateFlag, Convoy::kStateFlag) << "ended, not broken";
    EXPECT_EQ(copy.state(), 4u);
}

TEST_F(ConvoyActionsTest, ADefenceConvoyLeavesTheSeaMapThroughTheSeaMap)
{
    Convoy& guard = convoy(*player, nullptr, {14, 12});
    Convoy& other = convoy(*player, nullptr, {40, 12});
    Convoy& former = convoy(*player, a);
    // The town starts with a defence already in place, its convoy in state 5, so the action has to
    // release one convoy as well as appoint another.
    a->setDefenceConvoy(&former, 3);
    former.setState(5);
    auto& l = start();
    l.push(new ServerDbUpdate<Shared::DbActionConvoyDefence>(&guard, a, 9));
    l.run();
    EXPECT_TRUE(bothAlike());
    EXPECT_EQ(a->defenceConvoy.get(), &guard);
    EXPECT_EQ(a->defenceValue, 9u);
    EXPECT_EQ(guard.state(), 5u);
    // The replaced convoy falls back from 5 to 0; without that, two convoys would count as the
    // defence by their state.
    EXPECT_EQ(former.state(), 0u);
    EXPECT_FALSE(guard.mover().isLinked());
    ASSERT_EQ(l.server.index()->convoys().size(), 1u);
    // The guard had list id 0 and this convoy 1. With the guard gone it moves up to 0, so list ids
    // stay without gaps.
    EXPECT_EQ(other.mover().listId(), 0) << "renumbered by the sea map's removal";
    EXPECT_EQ(l.client.calls, (std::vector<std::string>{"removeConvoy"}));
    EXPECT_TRUE(Database::contains(a->dataPart->convoys, &guard));

    // Without a convoy the town only loses its defence.
    l.push(new ServerDbUpdate<Shared::DbActionConvoyDefence>(nullptr, a, 0));
    l.run();
    EXPECT_TRUE(bothAlike());
    EXPECT_EQ(a->defenceConvoy, nullptr);
    // Taking the defence away also resets the convoy that held it, not only the town's pointer.
    EXPECT_EQ(guard.state(), 0u);
}

TEST_F(ConvoyActionsTest, AnEvadeRouteMustEndAtTheTargetTown)
{
    Convoy& bound = convoy(*player, nullptr, {20, 12});
    Convoy& free = convoy(*player, nullptr, {20, 30});
    // Only this convoy gets a target town. The other has none, so for it the same end cell {30,
    // 20} is acceptable.
    bound.setTargetTown(b);
    auto& l = start();
    l.push(new ServerDbUpdate<Shared::DbActionConvoyEvade>(&bound, std::vector<Shared::MapPoint>{{20, 12}, {30, 20}}));
    l.push(new ServerDbUpdate<Shared::DbActionConvoyEvade>(&free, std::vector<Shared::MapPoint>{{20, 30}, {30, 20}}));
    l.run();
    EXPECT_TRUE(bothAlike());
    // The unsuitable route is dropped without an error, on both sides alike, and the convoy is
    // left with no route at all.
    EXPECT_EQ(bound.mover().route(), nullptr);
    ASSERT_NE(onClient(free).mover().route(), nullptr);
    EXPECT_EQ(onClient(free).mover().route()->points().back(), (Database::SeaMapCell{30, 20}));

    // Same start, but the end is now {50, 10} instead of {30, 20}, and the route is taken.
    l.push(new ServerDbUpdate<Shared::DbActionConvoyEvade>(&bound, std::vector<Shared::MapPoint>{{20, 12}, {50, 10}}));
    l.run();
    EXPECT_TRUE(bothAlike());
    ASSERT_NE(onClient(bound).mover().route(), nullptr);
}

TEST_F(ConvoyActionsTest, ARaidJoinsTheTownsEventsAgainAndItsReleaseFreesItsId)
{
    Convoy& raider = convoy(*pirate, nullptr, {30, 28});
    // A known world time makes the due time checkable: the raid is due one later, at 501.
    world->world->setWorldTime(500);
    auto& l = start();
    auto* first = new ServerDbUpdate<Shared::DbActionConvoyPirateAi>(&raider, c, b);
    // The record is made together with the action, so it can be held before the push. The
    // reference keeps it readable after its release.
    const Core::RefPtr<Database::EventHideoutRaid> raid(first->raid());
    l.push(first);
    l.run();
    EXPECT_TRUE(bothAlike());
    // The event goes to the list of c, the first town given; b, the second, is kept in the
    // record's thirdRecord.
    ASSERT_EQ(c->dataPart->events.size(), 1u);
    EXPECT_EQ(raid->dueTime(), 501u);
    EXPECT_EQ(raid->convoy.get(), &raider);
    EXPECT_EQ(raid->byteA, 1) << "a pirate's raid";
    EXPECT_EQ(raid->thirdRecord.get(), b);

    // The server pushes a second start for the same raid record: it joins the list again.
    c->dataPart->events.emplace_back(raid.get());
    // The client's list must get its own record a second time. Adding the server's object here
    // would tie the two databases together.
    onClient(*c).dataPart->events.push_back(onClient(*c).dataPart->events[0]);
    // Read while the raid still has its id, as the release gives it up.
    const std::uint32_t raidId = raid->id();
    l.push(new ServerDbUpdate<Shared::DbActionConvoyReleaseAi>(raid.get()));
    l.run();
    EXPECT_TRUE(bothAlike());
    EXPECT_EQ(c->dataPart->events.size(), 1u) << "one of the two entries removed";
    // One entry stays in the town's list, yet the record has already let go of its convoy and the
    // client no longer finds it by id.
    EXPECT_EQ(raid->convoy, nullptr);
    EXPECT_EQ(l.loop().clientTranslation().find(raidId), nullptr);
}

TEST_F(ConvoyActionsTest, TheSmallerConvoyActionsActAlikeOnBothSides)
{
    Convoy& first = convoy(*player, a);
    Convoy& second = convoy(*player, nullptr, {22, 22});
    Convoy& third = convoy(*player, c);
    auto captain = Core::makeRef<Database::Captain>();
    captain->assignCommand(&first);
    first.setCaptain(captain.get());
    // The slot starts with a real name, so the empty one sent below has something to replace and a
    // rename that ignores empty text would be noticed.
    player->playerData->setCustomName(3, u"Seewolf");
    auto& l = start();

    Database::BattleReport report;
    report.byteA = 1;
    report.shortA = 7;
    report.real = 2.5f;
    report.byteD = 9;
    l.push(new ServerDbUpdate<Shared::DbActionConvoyRename>(&first, 3, Core::WideString(u"")));
    // Only the first convoy has a captain, so the swap amounts to a move: the second gains him and
    // the first is left with none.
    l.push(new ServerDbUpdate<Shared::DbActionConvoySwapCaptains>(&first, &second));
    l.push(new ServerDbUpdate<Shared::DbActionConvoyTargetPos>(&second, Database::SeaMapCell{5, 6}));
    // The order of these pushes matters. The second convoy must still be at sea when it is
    // followed, and goes into port only afterwards; the first is stopped before it gets its new
    // route.
    l.push(new ServerDbUpdate<Shared::DbActionFollowConvoy>(&first, &second));
    l.push(new ServerDbUpdate<Shared::DbActionConvoyBattleReport>(&second, report));
    l.push(new ServerDbUpdate<Shared::DbActionConvoyIntoPort>(&second, b, 3));
    l.push(new ServerDbUpdate<Shared::DbActionConvoyStop>(&first));
    // The via town comes before the goal in the arguments: c is where the route leads, b is the
    // target town.
    l.push(new ServerDbUpdate<Shared::DbActionConvoyMoveVia>(&first, c, b));
    l.push(new ServerDbUpdate<Shared::DbActionConvoyEnterMapAt>(&third, Database::SeaMapCell{60, 30}));
    // Nothing has been run yet, so this can only be the effect on the server's own convoy; the
    // client's copy is checked after run().
    EXPECT_TRUE(third.mover().isLinked()) << "entered at once, before the flush";
    l.run();
    EXPECT_TRUE(bothAlike());

    Convoy& clientFirst = onClient(first);
    Convoy& clientSecond = onClient(second);
    EXPECT_EQ(clientFirst.nameValue(), 3);
    // The name must exist and be empty. A missing entry would mean that the empty text had been
    // taken for no name.
    ASSERT_NE(onClient(*player).playerData->customName(3), nullptr);
    EXPECT_TRUE(onClient(*player).playerData->customName(3)->view().empty()) << "an empty name stays empty";
    EXPECT_EQ(clientFirst.captain(), nullptr);
    ASSERT_NE(clientSecond.captain(), nullptr);
    // The captain's own link must have moved too, and to the client's convoy; checking the
    // convoy's side alone would miss a stale one.
    EXPECT_EQ(clientSecond.captain()->convoy(), &clientSecond);
    ASSERT_NE(clientSecond.battleReport(), nullptr);
    // Compared by value, since the client holds a report rebuilt from the stream.
    EXPECT_EQ(*clientSecond.battleReport(), report);
    EXPECT_EQ(clientSecond.location(), &onClient(*b));
    EXPECT_EQ(clientSecond.mode(), 3u);
    EXPECT_TRUE(Database::contains(onClient(*b).dataPart->convoys, &clientSecond));
    // Entering port ends its place on the sea map, just as the third convoy's entry to the map
    // ends its place in the town's list.
    EXPECT_FALSE(clientSecond.mover().isLinked());
    EXPECT_EQ(clientFirst.targetTown(), &onClient(*b)) << "the goal stays the target town";
    ASSERT_NE(clientFirst.mover().route(), nullptr);
    EXPECT_EQ(clientFirst.mover().route()->points().back(), c->mapNode.cell()) << "the route leads to the via town";
    EXPECT_EQ(onClient(third).mode(), 7u);
    EXPECT_EQ(onClient(third).mover().cell(), (Database::SeaMapCell{60, 30}));
    EXPECT_FALSE(Database::contains(onClient(*c).dataPart->convoys, &onClient(third))) << "out of its town";
}

} // namespace
