// Guild and town-map actions, end to end from the server's database to a client's copy.
#include "shared/DbAction/ActionReader.h"
#include "shared/DbAction/ActionWriter.h"
#include "shared/DbAction/TownMap/DbActionJoinGuild.h"
#include "shared/DbAction/TownMap/DbActionTownMapDecoAdd.h"
#include "shared/DbAction/TownMap/DbActionTownMapDecoRemove.h"
#include "shared/DbAction/TownMap/DbActionTownMapPredefAdd.h"
#include "shared/DbAction/TownMap/DbActionTownMapPredefRemove.h"
#include "shared/DbAction/TownMap/DbActionTownMapStreet.h"
#include "shared/Roads/RoadPlan.h"

#include "TownWorldFixture.h"
#include "support/Bytes.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

using TestSupport::ServerDbUpdate;

// Tests that call start() queue server actions, run them through the loopback and compare the
// server's town with clientTown(). Those about the byte layout skip the loopback and use the
// fixture's town with a writer, a reader and a Translation of their own.
class TownMapActions : public ActionTest::TownWorldFixture {
protected:
    // The points run along y = 5 at steps of 10, so 3 points are (0, 5), (10, 5) and (20, 5). With
    // 0 points the loop adds nothing, yet the spline still has its kind and slot. A caller that
    // passes the result's get() directly keeps the temporary only until the end of that statement.
    static Core::RefPtr<Database::RoadSpline> spline(std::uint32_t kind, std::uint16_t slot, std::size_t points)
    {
        auto made = Core::makeRef<Database::RoadSpline>();
        made->reset(static_cast<std::uint32_t>(points), kind);
        made->setSlot(slot);
        for (std::size_t i = 0; i < points; ++i) {
            made->appendPoint({10.0f * static_cast<float>(i), 5.0f}, {1.0f, 0.5f});
        }
        return made;
    }
};

// One street of the gate kind and three that must attach nothing: another kind, no spline, and no
// town. The kind 3 street and the one without a town both name slot 1, so an empty slot 1 at the
// end covers both.
TEST_F(TownMapActions, StreetsOfKindSevenBecomeGateSplinesOnBothSides)
{
    auto& l = start();
    const auto gate = spline(Database::RoadSpline::kGate, 2, 3);
    l.push(new ServerDbUpdate<Shared::DbActionTownMapStreetAdd>(town.get(), gate.get()));
    l.push(new ServerDbUpdate<Shared::DbActionTownMapStreetAdd>(town.get(), spline(3, 1, 2).get()));
    l.push(new ServerDbUpdate<Shared::DbActionTownMapStreetAdd>(town.get(), nullptr));
    l.push(new ServerDbUpdate<Shared::DbActionTownMapStreetAdd>(nullptr, spline(7, 1, 2).get()));
    const std::vector<std::uint8_t> stream = l.run();
    // Actions that attach nothing are announced as well: four pushed, four counted, from the 0
    // that SetUp stores.
    EXPECT_EQ(TestSupport::g_clientNotifications, 4);
    // The server keeps the very spline it was given, hence the pointer comparison; the client
    // builds its own, so there the points are compared.
    EXPECT_EQ(town->map.gateSpline(2), gate.get());
    ASSERT_NE(clientTown().map.gateSpline(2), nullptr);
    EXPECT_EQ(clientTown().map.gateSpline(2)->points(), gate->points());
    EXPECT_EQ(clientTown().map.gateSpline(1), nullptr); // kind 3 is not attached
    EXPECT_TRUE(l.sameSaveForms());
    EXPECT_TRUE(l.sameIds());
}

// A gate spline without points travels as a count of 0: neither side attaches it, so a free slot
// stays free and a slot's spline stays in it, on the server as on the client.
TEST_F(TownMapActions, AGateSplineWithoutPointsLeavesBothMapsAsTheyWere)
{
    auto& l = start();
    // Slot 5 is filled in a first run of its own, so the stream of the second run holds just the
    // two empty splines, one aimed at the taken slot and one at the free slot 1.
    const auto pending = spline(Database::RoadSpline::kGate, 5, 2);
    l.push(new ServerDbUpdate<Shared::DbActionTownMapStreetAdd>(town.get(), pending.get()));
    l.run();
    l.push(new ServerDbUpdate<Shared::DbActionTownMapStreetAdd>(town.get(),
                                                                spline(Database::RoadSpline::kGate, 5, 0).get()));
    l.push(new ServerDbUpdate<Shared::DbActionTownMapStreetAdd>(town.get(),
                                                                spline(Database::RoadSpline::kGate, 1, 0).get()));
    const std::vector<std::uint8_t> stream = l.run();
    const std::uint32_t t = town->id();
    // Each record is 1 + 4 + 4 = 9 bytes: a leading byte, the town's id and the count. Neither
    // kind nor slot follows a count of 0, so the client cannot tell which slot was meant; if the
    // server attached such a spline, the two maps would drift apart.
    EXPECT_EQ(stream, TestSupport::Bytes().u8(46).u32(t).u32(0).u8(46).u32(t).u32(0).get());
    EXPECT_EQ(town->map.gateSpline(5), pending.get());
    EXPECT_EQ(town->map.gateSpline(1), nullptr);
    ASSERT_NE(clientTown().map.gateSpline(5), nullptr);
    EXPECT_EQ(clientTown().map.gateSpline(5)->points(), pending->points());
    EXPECT_EQ(clientTown().map.gateSpline(1), nullptr);
    EXPECT_TRUE(l.sameSaveForms());
}

TEST_F(TownMapActions, AnEmptyStreetIsTheTownAndACountOfZero)
{
    std::vector<std::uint8_t> bytes;
    Shared::Translation ids;
    Shared::ActionWriter out(bytes);
    Shared::DbActionTownMapStreetAdd(town.get(), Core::makeRef<Database::RoadSpline>().get()).write(ids, out);
    // write() is called directly and not through the queue, so no type byte leads: 4 bytes for the
    // town and 4 for the count.
    EXPECT_EQ(bytes.size(), 8u);
    Shared::DbActionTownMapStreetAdd back;
    Shared::ActionReader in(bytes, Serialization::ReadMode::Checked);
    back.read(ids, in);
    EXPECT_FALSE(in.failed());
    EXPECT_EQ(back.spline(), nullptr);
    back.execute(TestSupport::plainContext());
    ids.clear();
}

TEST_F(TownMapActions, ACheckedStreamRefusesAStreetCountBeyondItsBytes)
{
    std::vector<std::uint8_t> bytes;
    Shared::Translation ids;
    Shared::ActionWriter out(bytes);
    Shared::DbActionTownMapStreetAdd(town.get(), spline(7, 0, 3).get()).write(ids, out);
    // The count still says 3, but the bytes left now fall short of three points. The reader has to
    // refuse the count itself, before it gets as far as a short read in the last point.
    bytes.resize(bytes.size() - 1);
    Shared::DbActionTownMapStreetAdd back;
    Shared::ActionReader in(bytes, Serialization::ReadMode::Checked);
    back.read(ids, in);
    EXPECT_EQ(in.error(), Shared::ActionStreamError::CountTooLarge);
    ids.clear();
}

TEST_F(TownMapActions, DecorationsAreAddedOnceAndRemovedOnce)
{
    auto& l = start();
    Database::DecoObject::Transform transform = {};
    transform[0] = {1, 0, 0, 0};
    transform[3] = {40, 0, 25, 1};
    auto* add = new ServerDbUpdate<Shared::DbActionTownMapDecoAdd>(town.get(), transform, 6);
    // Held before the run, so the record can be named by the removals and still be inspected once
    // it has left the map.
    const Core::RefPtr<Database::DecoObject> decoration = add->decoration();
    l.push(add);
    l.run();
    ASSERT_EQ(clientTown().map.decorations().size(), 1u);
    EXPECT_EQ(clientTown().map.decorations()[0]->decoKind(), 6);
    EXPECT_EQ(clientTown().map.decorations()[0]->transform(), transform);
    EXPECT_TRUE(l.sameSaveForms());

    l.push(new ServerDbUpdate<Shared::DbActionTownMapDecoRemove>(decoration.get()));
    // The same removal again: by now the decoration is off the map, and the second action must
    // change nothing on either side.
    l.push(new ServerDbUpdate<Shared::DbActionTownMapDecoRemove>(decoration.get()));
    l.run();
    EXPECT_TRUE(town->map.decorations().empty());
    EXPECT_TRUE(clientTown().map.decorations().empty());
    EXPECT_EQ(decoration->town(), nullptr);
    EXPECT_NE(decoration->id(), 0u); // keeps its network id
    EXPECT_TRUE(l.sameSaveForms());
}

TEST_F(TownMapActions, PredefinedPlotsAreAddedOnceToTheFlaggedListAndRemovedByPose)
{
    auto& l = start();
    l.push(new ServerDbUpdate<Shared::DbActionTownMapPredefAdd>(town.get(), 100, 50, 0.5f, true));
    // Same pose and flag as the line above, so it must not add a second plot. The flag picks the
    // list: true goes to lotListA, false to lotListB.
    l.push(new ServerDbUpdate<Shared::DbActionTownMapPredefAdd>(town.get(), 100, 50, 0.5f, true));
    l.push(new ServerDbUpdate<Shared::DbActionTownMapPredefAdd>(town.get(), 200, 50, 0.0f, false));
    l.run();
    EXPECT_EQ(clientTown().map.lotListA().size(), 1u);
    EXPECT_EQ(clientTown().map.lotListB().size(), 1u);
    EXPECT_TRUE(l.sameSaveForms());

    // The removal passes a pose but no flag, and a pose 2 units off on each axis still matches the
    // plot at (200, 50). The one at (100, 50) is too far away and stays.
    l.push(new ServerDbUpdate<Shared::DbActionTownMapPredefRemove>(town.get(), 202, 52, 0.0f));
    l.run();
    EXPECT_TRUE(town->map.lotListB().empty());
    EXPECT_TRUE(clientTown().map.lotListB().empty());
    EXPECT_EQ(clientTown().map.lotListA().size(), 1u);
    EXPECT_TRUE(l.sameSaveForms());
}

TEST_F(TownMapActions, JoiningAGuildGivesTheOfficePrivilegeAndClearsTheChangeBits)
{
    auto& l = start();
    // Set after start(), so only the server's guild has the bit; the client's copy was taken
    // without it.
    guild->markChanged(Database::Guild::kChangePrivileges);
    l.push(new ServerDbUpdate<Shared::DbActionJoinGuild>(trader.get(), guild.get()));
    l.run();
    const Database::GuildMember* member = guild->findMember(trader.get());
    ASSERT_NE(member, nullptr);
    EXPECT_EQ(member->privileges, 1u);
    EXPECT_EQ(guild->changeBits(), 0u);
    ASSERT_EQ(trader->guilds.size(), 1u);
    EXPECT_TRUE(l.sameSaveForms());

    // A trader the writer never mapped travels as 0xFFFFFFFF; the reader finds none.
    auto stranger = Core::makeRef<Database::Trader>();
    std::vector<std::uint8_t> bytes;
    Shared::ActionWriter out(bytes);
    // The trader's id leads the record, which is why bytes 0 and 3, its first and last, are the
    // ones looked at.
    Shared::DbActionJoinGuild(stranger.get(), guild.get()).write(l.serverTranslation(), out);
    EXPECT_EQ(bytes[0], 0xFF);
    EXPECT_EQ(bytes[3], 0xFF);
    Shared::DbActionJoinGuild back;
    Shared::ActionReader in(bytes, Serialization::ReadMode::Checked);
    back.read(l.clientTranslation(), in);
    EXPECT_FALSE(in.failed());
    back.execute(TestSupport::plainContext()); // nothing without a trader
    // Still the one member from the run above.
    EXPECT_EQ(clientTown().guild->members().size(), 1u);
}

// The two calls differ in what they keep. reset() empties the points and drops the record but
// leaves countA at 9; clear() puts countA back to 3 and the position to zero, and empties the
// points without giving up their storage.
TEST(RoadPlan, ClearKeepsTheListsStorageAndResetDropsTheRecord)
{
    Shared::RoadPlan plan;
    EXPECT_EQ(plan.countA, 3);
    EXPECT_EQ(plan.edge, -1);
    EXPECT_EQ(plan.ids[4], 0xFFFF);
    plan.position = {1, 2, 3};
    plan.points.assign(10, {1, 1});
    plan.countA = 9;
    const auto guildRecord = Core::makeRef<Database::Guild>();
    plan.record = guildRecord.get();
    plan.reset();
    EXPECT_TRUE(plan.points.empty());
    EXPECT_FALSE(plan.record);
    EXPECT_EQ(plan.countA, 9);
    plan.points.assign(10, {1, 1});
    plan.clear();
    EXPECT_TRUE(plan.points.empty());
    EXPECT_GE(plan.points.capacity(), 10u);
    EXPECT_EQ(plan.countA, 3);
    EXPECT_EQ(plan.position, (std::array<float, 3>{0, 0, 0}));
}

} // namespace
