// Road actions from the server's town map to a client's copy, and the road path's wire form.
#include "shared/DbAction/ActionReader.h"
#include "shared/DbAction/ActionWriter.h"
#include "shared/DbAction/Road/DbActionRoadCreate.h"
#include "shared/DbAction/Road/DbActionRoadExpand.h"
#include "shared/DbAction/Road/DbActionRoadExpandMerge.h"
#include "shared/DbAction/Road/DbActionRoadRemove.h"
#include "shared/DbAction/Road/DbActionRoadSplit.h"
#include "shared/DbAction/Road/DbActionRoadTransform.h"
#include "shared/Roads/RoadPathCommit.h"
#include "shared/Roads/RoadProbe.h"
#include "shared/Roads/RoadTypes.h"

#include "TownWorldFixture.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

using Database::Vector2;
using namespace Shared;

// Stands in a path's start or end road when that end lies on no road. As the start road it also
// marks the short wire form.
constexpr std::uint16_t kNoRoad = 0xFFFF;
// A road create without a town: the town's four bytes, then the path.
constexpr std::size_t kTownBytes = 4;

// Lets a create action without a town write the path. write() is called directly and not through a
// queue, so no type byte precedes the town's four bytes.
std::vector<std::uint8_t> actionBytesOf(const RoadPath& path)
{
    std::vector<std::uint8_t> bytes;
    Translation ids;
    ActionWriter out(bytes);
    DbActionRoadCreate(nullptr, path).write(ids, out);
    return bytes;
}

std::vector<std::uint8_t> bytesOf(const RoadPath& path)
{
    const std::vector<std::uint8_t> bytes = actionBytesOf(path);
    // Skips the town, leaving the path's bytes alone.
    return {bytes.begin() + kTownBytes, bytes.end()};
}

TEST(RoadPathWire, AnEmptyRecordIsTwoBytesAndAFullOneComesBackAsWritten)
{
    RoadPath empty;
    // Without a start road the path is just that word, 0xFFFF. State, count and points are left
    // out.
    EXPECT_EQ(bytesOf(empty), (std::vector<std::uint8_t>{0xFF, 0xFF}));

    RoadPath path;
    path.points = {{1, 2}, {3.5f, -4}};
    path.setStart(3, 1);
    path.setEnd(7, 2);
    path.committedId = 9;
    const std::vector<std::uint8_t> bytes = bytesOf(path);
    // Start road 2, state 1, then 8 for the start edge, end road, end edge and committed id, the
    // point count 4, and two points of two floats 16: 31 bytes.
    ASSERT_EQ(bytes.size(), 2u + 1 + 8 + 4 + 16);
    // The state byte comes right after the start road. The test assigns no state itself, yet the
    // path with a start and an end is written as planned.
    EXPECT_EQ(bytes[2], 1); // planned

    RoadPath other;
    // The receiving action starts with a point of its own, so the read has to replace the list and
    // not append to it.
    other.points = {{9, 9}};
    DbActionRoadCreate back(nullptr, other);
    Translation ids;
    const std::vector<std::uint8_t> actionBytes = actionBytesOf(path);
    ActionReader in(actionBytes, Serialization::ReadMode::Checked);
    back.read(ids, in);
    EXPECT_FALSE(in.failed());
    EXPECT_EQ(back.path().points, path.points);
    EXPECT_EQ(back.path().startRoad, 3);
    EXPECT_EQ(back.path().startEdge, 1);
    EXPECT_EQ(back.path().endRoad, 7);
    EXPECT_EQ(back.path().endEdge, 2);
    EXPECT_EQ(back.path().committedId, 9);
    EXPECT_EQ(back.path().state, RoadPath::Planned);

    const std::vector<std::uint8_t> emptyBytes = actionBytesOf(empty);
    DbActionRoadCreate backEmpty;
    ActionReader again(emptyBytes, Serialization::ReadMode::Checked);
    // The short form must leave a path with the defaults in every field checked below, although
    // the stream carried only the start road.
    backEmpty.read(ids, again);
    EXPECT_EQ(backEmpty.path().startRoad, kNoRoad);
    EXPECT_EQ(backEmpty.path().endRoad, kNoRoad);
    EXPECT_EQ(backEmpty.path().state, RoadPath::New);
    EXPECT_TRUE(backEmpty.path().points.empty());
}

TEST(RoadPathWire, ACheckedStreamRefusesBadCountsAndStates)
{
    RoadPath path;
    path.points = {{1, 2}, {3, 4}};
    path.setStart(0, 0);
    path.state = RoadPath::Gate;
    const std::vector<std::uint8_t> good = actionBytesOf(path);
    // Town 4, start road 2, state 1 and the 8 bytes of ids put the count at offset 15. A change to
    // the wire form has to be followed here and in the table below.
    const std::size_t countAt = kTownBytes + 2 + 1 + 8;
    struct Case {
        const char* name;
        std::size_t at;
        std::int32_t value;
        std::size_t width;
        ActionStreamError error;
    };
    // Two points are present, 16 bytes. A count of 3 would need 24, so it is the smallest count
    // that must be refused; the huge one would also overflow a 32-bit product of count and point
    // size.
    const std::vector<Case> cases = {
        {"negative count", countAt, -1, 4, ActionStreamError::CountTooLarge},
        {"count beyond the bytes", countAt, 3, 4, ActionStreamError::CountTooLarge},
        {"huge count", countAt, 0x7FFFFFFF, 4, ActionStreamError::CountTooLarge},
        {"state 4", kTownBytes + 2, 4, 1, ActionStreamError::Malformed},
    };
    Translation ids;
    for (const Case& c : cases) {
        // A fresh copy for each case, so that only one value is wrong at a time.
        std::vector<std::uint8_t> bytes = good;
        // Copies the low bytes of the value, which relies on a little-endian host: with width 1
        // the state byte becomes 4 and its neighbours stay as they were.
        std::memcpy(bytes.data() + c.at, &c.value, c.width);
        DbActionRoadCreate back;
        ActionReader in(bytes, Serialization::ReadMode::Checked);
        back.read(ids, in);
        EXPECT_TRUE(in.failed()) << c.name;
        EXPECT_EQ(in.error(), c.error) << c.name;
    }
    // Ends the stream inside the last point. Only the failure is checked here, not which error is
    // reported.
    std::vector<std::uint8_t> cut(good.begin(), good.end() - 3);
    DbActionRoadCreate back;
    ActionReader in(cut, Serialization::ReadMode::Checked);
    back.read(ids, in);
    EXPECT_TRUE(in.failed());
}

class RoadActions : public ActionTest::TownWorldFixture {
protected:
    // The tests name roads by the index they get here, so the order of these calls matters. Roads
    // 1 and 2 both start on the ring and end free.
    void SetUp() override
    {
        TownWorldFixture::SetUp();
        roads().addSegment(DbAccessRoads::MainRing0, std::vector<Vector2>{{0, 0}, {100, 0}});      // 0
        roads().addSegment(DbAccessRoads::Street, std::vector<Vector2>{{50, 0}, {50, 20}, {50, 40}}); // 1: dead end
        roads().addSegment(DbAccessRoads::Street, std::vector<Vector2>{{80, 0}, {80, 39}});        // 2: dead end
    }

    // The server's roads; the client's are reached through clientTown().
    Database::TownMap& roads() { return town->map.roads(); }
};

TEST_F(RoadActions, EveryRoadChangeReachesTheClientAlike)
{
    auto& l = start();
    RoadPath path;
    path.points = {{20, 0}, {20, 30}};
    path.setStart(0, 0);
    // The path's start is snapped on the server's map before the action is made, so the action
    // carries the finished points.
    DbAccessRoads::snapPathStart(town->map, path);
    push<DbActionRoadCreate>(town.get(), path);
    push<DbActionRoadSplit>(town.get(), 1, 0, Vector2{50, 10});
    push<DbActionRoadTransform>(town.get(), 2, 11);
    push<DbActionRoadExpandMerge>(town.get(), 1, 2);
    // Road 3 does not exist at the start, where the indexes end at 2. This action depends on the
    // earlier ones having added roads, so the five must keep their order.
    push<DbActionRoadRemove>(town.get(), 3);
    l.run();
    // One notification for each of the five actions.
    EXPECT_EQ(TestSupport::g_clientNotifications, 5);
    EXPECT_EQ(roads().segment(2)->type(), 11u);
    EXPECT_TRUE(l.sameSaveForms());
    EXPECT_EQ(clientTown().map.roads().segmentCount(), roads().segmentCount());
}

TEST_F(RoadActions, AnExpandedEndIsSeenByProbesAndLeavesTheTotals)
{
    auto& l = start();
    // Both totals are taken before the road grows from y = 40 to y = 60, because the extension
    // must not be added to either.
    const float walls = roads().lengthTotalA();
    const float streets = roads().lengthTotalB();
    push<DbActionRoadExpand>(town.get(), 1, 3, Vector2{50, 60});
    l.run();
    EXPECT_EQ(roads().segment(1)->points().back(), (Vector2{50, 60}));
    EXPECT_EQ(roads().lengthTotalA(), walls);
    EXPECT_EQ(roads().lengthTotalB(), streets);
    std::uint16_t road = 0;
    std::uint16_t edge = 0;
    // The probe runs from x = 40 to x = 60 at y = 55. Road 1 used to end at y = 40, so only its
    // new part can be hit.
    Vector2 end{60, 55};
    EXPECT_TRUE(DbAccessRoads::nextRoadCrossing(edge, roads(), {40, 55}, end, road));
    EXPECT_EQ(road, 1);
    EXPECT_TRUE(l.sameSaveForms());

    // Not a dead end of type 5 or 6: not cut, yet the last point moves.
    push<DbActionRoadExpand>(town.get(), 0, 1, Vector2{110, 0});
    l.run();
    // The end point is moved from (100, 0) to (110, 0); no point is added.
    EXPECT_EQ(roads().segment(0)->points().size(), 2u);
    EXPECT_EQ(roads().segment(0)->points().back(), (Vector2{110, 0}));
    EXPECT_TRUE(l.sameSaveForms());
}

TEST_F(RoadActions, MergingOntoAnotherRoadNeedsADeadEnd)
{
    auto& l = start();
    // Nothing may change through these four: a road with no free end, a partner road that does not
    // exist, a removal of a road that does not exist, and an action without a town.
    push<DbActionRoadExpandMerge>(town.get(), 0, 2); // the ring is no dead end
    push<DbActionRoadExpandMerge>(town.get(), 1, 9);
    push<DbActionRoadRemove>(town.get(), 9);
    push<DbActionRoadTransform>(nullptr, 1);
    l.run();
    EXPECT_EQ(roads().segment(0)->points().size(), 2u);
    EXPECT_EQ(roads().segment(1)->type(), DbAccessRoads::Street);

    push<DbActionRoadExpandMerge>(town.get(), 1, 2);
    l.run();
    // Road 1 gives up its own end (50, 40) for the end of road 2, and from then on both share one
    // junction there.
    EXPECT_EQ(roads().segment(1)->points().back(), (Vector2{80, 39}));
    EXPECT_EQ(roads().segment(1)->junctionB(), roads().segment(2)->junctionB());
    EXPECT_TRUE(l.sameSaveForms());
}

TEST_F(RoadActions, SplittingTheLastRoadHandsItsBuildingsToTheRoadAfterIt)
{
    const auto front = addBuilding(70, 0, 20, 2, 0); // facing road 2 at its far end
    // Moves road 2 by hand before start(), so the client's copy has the new course as well. The
    // points are changed in place, hence the call for new bounds.
    roads().segment(2)->points() = {{60, -5}, {70, -5}, {82, -5}};
    roads().segment(2)->updateBounds();
    // Puts the building on the second section, from x = 70 to x = 82.
    front->sect = 1;
    auto& l = start();
    // Cuts the first section at x = 65. The far part runs 65, 70, 82, so the building's section is
    // again number 1 there; only its road changes, from 2 to the new index 3.
    push<DbActionRoadSplit>(town.get(), 2, 0, Vector2{65, -5});
    l.run();
    EXPECT_EQ(roads().segmentCount(), 4u);
    EXPECT_EQ(front->road, 3);
    EXPECT_EQ(front->sect, 1);
    EXPECT_TRUE(l.sameSaveForms());
}

TEST_F(RoadActions, NoTownTravelsAsAllOnesAndAPathWithoutStartAsOneWord)
{
    std::vector<std::uint8_t> bytes;
    Translation ids;
    ActionWriter out(bytes);
    DbActionRoadCreate(nullptr, RoadPath{}).write(ids, out);
    // Four bytes of ones for the town and two for the missing start road.
    EXPECT_EQ(bytes, (std::vector<std::uint8_t>{0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}));
    DbActionRoadCreate back;
    ActionReader in(bytes, Serialization::ReadMode::Checked);
    back.read(ids, in);
    EXPECT_FALSE(in.failed());
    EXPECT_EQ(back.town(), nullptr);
    EXPECT_EQ(back.path().state, RoadPath::New);
    // Executing an action that has neither town nor path must pass without touching anything.
    back.execute(TestSupport::plainContext());
}

TEST_F(RoadActions, APeerStreamWithABadPathIsRefusedWhole)
{
    auto& l = start();
    RoadPath path;
    path.points = {{20, 0}, {20, 30}};
    path.setStart(0, 0);
    path.state = RoadPath::Planned;
    push<DbActionRoadCreate>(town.get(), path);
    std::vector<std::uint8_t> stream;
    // The unaltered action goes through the peer's reading first, which shows that the refusal
    // below comes from the count alone.
    ASSERT_TRUE(l.runFromPeer(&stream).ok());
    EXPECT_TRUE(l.sameSaveForms());

    // The same action with a point count beyond its bytes.
    push<DbActionRoadCreate>(town.get(), path);
    std::vector<std::uint8_t> second;
    // Takes the bytes out of the send queue without handing them to the client, so they can be
    // altered first.
    l.sendQueue().flush(second);
    // The stream ends with the two points, 16 bytes, and the count takes the 4 bytes before them.
    const std::size_t countAt = second.size() - 16 - 4;
    const std::int32_t huge = 1000;
    // 1000 points would need 8000 bytes where 16 are left.
    std::memcpy(second.data() + countAt, &huge, sizeof huge);
    const std::size_t before = clientTown().map.roads().segmentCount();
    const ActionStreamResult result = l.receiveQueue().deserializePeer(second, l.clientTranslation());
    EXPECT_EQ(result.error(), ActionStreamError::CountTooLarge);
    // The refused action must not stay in the queue, where a later executeAll() would apply it.
    EXPECT_TRUE(l.receiveQueue().empty());
    EXPECT_EQ(clientTown().map.roads().segmentCount(), before);
}

} // namespace
