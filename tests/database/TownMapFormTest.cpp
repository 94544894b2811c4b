// The town map's save form inside a town body: the empty map byte by byte, a populated map that
// loads back to the same bytes, shared polygons, null entries, and stored ids that point outside
// the map's arrays.
#include "Holder.h"
#include "database/Fleet/Convoy.h"
#include "database/TownMap/TownMapContents.h"
#include "database/Towns/Town.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <optional>
#include <vector>

namespace {

using namespace Database;
using RecordTest::Holder;
using TestSupport::Bytes;
using TestSupport::hex;
using Points = std::vector<Vector2>;

using MapHolder = Holder<TownMapContents, "MapHolder">;

// Fills a junction place or gate slot that names no segment. The checked load has to accept it
// although as an index it would lie far past the arrays, so a test for a bad id must use some
// other value.
constexpr std::uint16_t kNone = 0xFFFF;

// Floats go into the stream as their 32-bit pattern, not as a converted number: 160.0f is written
// as 0x43200000.
std::uint32_t f32(float value) { return std::bit_cast<std::uint32_t>(value); }

// A segment as stored: its points, junctions and type; bounds from the points.
struct StoredSegment {
    Points points;
    std::uint16_t junctionA = 0;
    std::uint16_t junctionB = 0;
    std::uint32_t type = 5;
};

// The road form of a network given entry by entry, as a checked reader would meet it.
struct StoredRoads {
    // An entry without a value becomes a null pointer in the stream. It still takes up an index,
    // so the ids of the segments behind it count it.
    std::vector<std::optional<StoredSegment>> segments;
    std::vector<std::array<std::uint16_t, 4>> junctions;
    std::vector<std::uint16_t> freeSegments;
    std::vector<std::uint16_t> freeJunctions;
    // The two totals are written as given and not worked out from the segments, so a test can
    // store a total that disagrees with them.
    float wall = 0.0f;
    float street = 0.0f;
    std::array<std::array<std::uint16_t, 3>, 3> gates = {
        {{kNone, kNone, kNone}, {kNone, kNone, kNone}, {kNone, kNone, kNone}}};

    // Writes the entries in the order the body stores them and checks nothing, so that
    // out-of-range ids set by a test reach the loader unchanged.
    Bytes bytes() const
    {
        Bytes b;
        b.u8(0); // the roads' version byte
        b.u8(0).u32(static_cast<std::uint32_t>(segments.size()));
        // Each object in the stream gets the next number. The holder has 0x31000001, so the first
        // segment present is 0x31000002. A null entry leaves the loop before the increment and
        // uses up no number.
        std::uint32_t reference = 0x31000002; // the holder is the first object
        for (const auto& segment : segments) {
            if (!segment) {
                b.u32(0xFFFFFFFF);
                continue;
            }
            b.u32(reference++).u8(0);
            b.u8(0).u32(static_cast<std::uint32_t>(segment->points.size()));
            // The bounds start inside out, so the first point replaces all four. For (10, 0) to
            // (10, 10) they end as 10, 10, 0, 10 in the order min x, max x, min y, max y. A
            // segment without points would store the starting values.
            float minX = 3.0e38f, maxX = -3.0e38f, minY = 3.0e38f, maxY = -3.0e38f;
            for (const Vector2 p : segment->points) {
                b.u8(0).u32(f32(p.x)).u32(f32(p.y));
                minX = std::min(minX, p.x);
                maxX = std::max(maxX, p.x);
                minY = std::min(minY, p.y);
                maxY = std::max(maxY, p.y);
            }
            b.u32(4).u32(f32(minX)).u32(f32(maxX)).u32(f32(minY)).u32(f32(maxY));
            b.u16(segment->junctionA).u16(segment->junctionB).u32(2).u8(0).u8(0).u32(segment->type);
        }
        b.u8(0).u32(static_cast<std::uint32_t>(junctions.size()));
        for (const auto& junction : junctions) {
            b.u8(0).u32(4);
            for (const std::uint16_t id : junction) {
                b.u16(id);
            }
        }
        // Both free lists have the same form, a zero byte, a count and the ids. The order matters,
        // as nothing in the bytes tells the segment list from the junction list.
        for (const auto* ids : {&freeSegments, &freeJunctions}) {
            b.u8(0).u32(static_cast<std::uint32_t>(ids->size()));
            for (const std::uint16_t id : *ids) {
                b.u16(id);
            }
        }
        b.u32(f32(wall)).u32(f32(street));
        b.u32(4);
        // These four rows are written empty whatever the test sets; the members of this struct
        // reach only the three gate rows that follow.
        for (int row = 0; row < 4; ++row) {
            b.u32(3).u16(kNone).u16(kNone).u16(kNone);
        }
        b.u32(3);
        for (const auto& row : gates) {
            b.u32(3).u16(row[0]).u16(row[1]).u16(row[2]);
        }
        return b;
    }
};

// The whole map around a road form: nothing else in it.
std::vector<std::uint8_t> mapAround(const Bytes& roads)
{
    Bytes b;
    b.u8(0); // the map's version byte in the town body
    b.append(roads);
    b.u8(0).u32(0); // decorations
    // An empty slot is a zero byte and a null pointer, five bytes. With its count a group of four
    // takes 24 bytes, the two groups 48.
    for (int half = 0; half < 2; ++half) {
        b.u32(4);
        for (int slot = 0; slot < 4; ++slot) {
            b.u8(0).u32(0xFFFFFFFF);
        }
    }
    for (int list = 0; list < 6; ++list) {
        b.u8(0).u32(0); // piece lists, then plot lists
    }
    b.u8(0).u32(0).u32(0); // centre
    return b;
}

// Two streets meeting at junction 1.
StoredRoads twoStreets()
{
    StoredRoads roads;
    // Segment ids are positions in this list: 0 runs from junction 0 to 1, and 1 from junction 1
    // to 2. The junction table has to say the same from the other side, so junction 1 names both
    // segments and the outer two name one each.
    roads.segments = {StoredSegment{{{0, 0}, {10, 0}}, 0, 1, 5}, StoredSegment{{{10, 0}, {10, 10}}, 1, 2, 5}};
    roads.junctions = {{0, kNone, kNone, kNone}, {0, 1, kNone, kNone}, {1, kNone, kNone, kNone}};
    // This is the total that recomputeTotals gives for these two streets, although their points
    // span a length of only 20. The stored value and a recomputed one therefore agree unless a
    // test changes it.
    roads.street = 160.0f;
    return roads;
}

// The corner (x, y) is the lowest in both axes: square(-20, -20, 10) reaches from -20 to -10. The
// result is a shared pointer so that a test can put one polygon into several lists.
std::shared_ptr<ConvexPolygon> square(float x, float y, float size)
{
    auto polygon = std::make_shared<ConvexPolygon>();
    polygon->setFromPoints(Points{{x, y}, {x + size, y}, {x + size, y + size}, {x, y + size}}, true);
    return polygon;
}

class TownMapFormTest : public RecordTest::DatabaseFixture {
protected:
    void SetUp() override
    {
        DatabaseFixture::SetUp();
        registerHolders<MapHolder>();
    }

    // Wraps the map's bytes in a holder body and loads them as checked input. The result is handed
    // back instead of asserted, because the callers expect success in one case and a named error
    // in others; on refusal the holder stays null.
    static Serialization::LoadResult loadChecked(const std::vector<std::uint8_t>& held, Core::RefPtr<MapHolder>& holder)
    {
        const Bytes bytes = holderBody<MapHolder>(held);
        return Serialization::loadCheckedObjectFromBytes(bytes.get().data(), static_cast<int>(bytes.size()), holder);
    }

    // Loads the same bytes by the path for the game's own data, which does not refuse ids out of
    // range. A caller gets the map with the damage still in it.
    static Core::RefPtr<MapHolder> loadGameData(const std::vector<std::uint8_t>& held)
    {
        const Bytes bytes = holderBody<MapHolder>(held);
        Core::RefPtr<MapHolder> holder;
        Serialization::loadObjectFromBytes(bytes.get().data(), static_cast<int>(bytes.size()), holder);
        return holder;
    }
};

// Compares the writer's output with bytes spelled out by hand, then checks that the StoredRoads
// helper yields the same. That ties the hand-made streams of the later tests to the real form.
TEST_F(TownMapFormTest, EmptyMapIsItsExampleBytes)
{
    auto holder = Core::makeRef<MapHolder>();
    Bytes roads;
    // A version byte, four empty lists of five bytes and two zero totals make 29 bytes. The tables
    // add 4 + 4 * 10 = 44 and 4 + 3 * 10 = 34, which gives the 107 checked below.
    roads.u8(0).u8(0).u32(0).u8(0).u32(0).u8(0).u32(0).u8(0).u32(0).u32(0).u32(0);
    roads.u32(4);
    for (int row = 0; row < 4; ++row) {
        roads.u32(3).raw({0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF});
    }
    roads.u32(3);
    for (int row = 0; row < 3; ++row) {
        roads.u32(3).raw({0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF});
    }
    EXPECT_EQ(roads.size(), 107u);
    Bytes expected;
    expected.u8(0).append(roads).u8(0).u32(0);
    for (int half = 0; half < 2; ++half) {
        expected.u32(4);
        for (int slot = 0; slot < 4; ++slot) {
            expected.u8(0).raw({0xFF, 0xFF, 0xFF, 0xFF});
        }
    }
    for (int list = 0; list < 6; ++list) {
        expected.u8(0).u32(0);
    }
    expected.u8(0).u32(0).u32(0);
    const std::vector<std::uint8_t> bytes = heldBytes(*holder);
    EXPECT_EQ(hex(bytes), hex(expected));
    // The subtraction leaves out the leading version byte. The remaining 199 are 107 for the
    // roads, 5 for decorations, 48 for the gate splines, 30 for six lists and 9 for the centre.
    EXPECT_EQ(bytes.size() - 1, 199u);
    EXPECT_EQ(hex(bytes), hex(mapAround(StoredRoads{}.bytes())));

    Core::RefPtr<MapHolder> loaded = loadHeld<MapHolder>(bytes);
    ASSERT_TRUE(loaded);
    EXPECT_EQ(loaded->held.roads().getGateSlot(2), kNone);
    EXPECT_EQ(hex(heldBytes(*loaded)), hex(bytes));
}

TEST_F(TownMapFormTest, PopulatedMapLoadsBackToTheSameBytes)
{
    auto holder = Core::makeRef<MapHolder>();
    TownMapContents& map = holder->held;
    TownMap& roads = map.roads();
    roads.createRing(Points{{-100, -100}, {100, -100}, {100, 100}, {-100, 100}});
    const std::uint16_t gate = roads.addSegment(2, Points{{0, -100}, {0, -50}});
    roads.addSegment(5, Points{{0, -50}, {30, -50}, {30, -20}});
    const std::uint16_t lane = roads.addSegment(6, Points{{30, -20}, {60, -20}});
    std::size_t index = 0;
    // The split comes before the removal of the lane, while no id is free. Done the other way
    // round, the new segment could take the lane's id, and the free list checked after loading
    // would no longer hold it.
    ASSERT_TRUE(roads.splitSegment(gate, index, Vector2{0, -75}));
    roads.removeSegment(lane);
    roads.setGateSlot(2, gate);
    roads.setGateSlot(16, 4);
    // The value 7 is beyond the five segments, yet idsInRange must still hold on the next line:
    // entries of this table are not held to the segment count as gate slots are.
    roads.slotTableA()[1][2] = 7;
    ASSERT_TRUE(roads.idsInRange());

    auto town = Core::makeRef<Town>();
    town->setId(90);
    auto fountain = Core::makeRef<DecoObject>();
    fountain->setId(91);
    DecoObject::Transform transform = {};
    transform[3] = {5.0f, 0.0f, 6.0f, 1.0f};
    fountain->initialize(town.get(), transform, 4);
    // Unlike the fountain, this one is never initialized with a town, so the body has a decoration
    // of each kind.
    auto stones = Core::makeRef<DecoObject>();
    stones->setId(92);
    map.addDecoObject(fountain.get());
    map.addDecoObject(stones.get());

    // Slots 1 and 6 lie on either side of 4, the size of a stored group, and the rest stay empty.
    // The spline ids become 94 and 99, clear of the ids 90 to 92 above.
    for (const std::uint16_t slot : {std::uint16_t{1}, std::uint16_t{6}}) {
        auto spline = Core::makeRef<RoadSpline>();
        spline->setId(93u + slot);
        spline->reset(2, RoadSpline::kGate);
        spline->setSlot(slot);
        spline->appendPoint({0, -100}, {0, 10});
        spline->appendPoint({0, -140}, {0, 10});
        map.attachGateSpline(spline.get());
    }

    const auto shared = square(-20, -20, 10);
    map.pieceListA() = {shared, square(10, 10, 5)};
    // The null comes first, so the second mention of the shared polygon is also read after an
    // empty entry.
    map.pieceListC() = {nullptr, shared};
    map.addStreetPolygon(square(0, -60, 4));
    map.addWallPolygon(square(-100, -100, 3));
    map.addPredefinedPlot(Pose{40, 40, 0.25f}, false);
    map.addPredefinedPlot(Pose{-60, 40, 0}, true);
    map.updateCentre();
    // The building chain is not part of the body.
    auto building = Core::makeRef<Building>();
    map.addBuilding(building.get());

    const std::vector<std::uint8_t> bytes = save(*holder);
    // save returns the whole holder body, while loadHeld puts a holder around the bytes it is
    // given. The prefix must be cut off first or it would appear twice.
    const std::vector<std::uint8_t> held(bytes.begin() + RecordTest::kHolderPrefix, bytes.end());
    Core::RefPtr<MapHolder> loaded = loadHeld<MapHolder>(held);
    ASSERT_TRUE(loaded);
    EXPECT_EQ(hex(save(*loaded)), hex(bytes));
    expectEveryCutRefused<MapHolder>(bytes);

    const TownMapContents& back = loaded->held;
    EXPECT_EQ(back.specialBuilding(), nullptr);
    EXPECT_EQ(back.roads().segmentCount(), 5u);
    EXPECT_EQ(back.roads().freeSegments(), (std::vector<std::uint16_t>{lane}));
    EXPECT_EQ(back.roads().getGateSlot(2), gate);
    EXPECT_EQ(back.roads().lengthTotalA(), roads.lengthTotalA());
    EXPECT_EQ(back.roads().lengthTotalB(), roads.lengthTotalB());
    EXPECT_EQ(back.decorations().size(), 2u);
    ASSERT_NE(back.decorations()[0]->town(), nullptr);
    EXPECT_EQ(back.decorations()[0]->town()->id(), 90u);
    ASSERT_NE(back.gateSpline(6), nullptr);
    EXPECT_EQ(back.gateSpline(6)->slot(), 6);
    EXPECT_EQ(back.gateSpline(0), nullptr);
    // One polygon in two lists is written once and loads as one.
    ASSERT_EQ(back.pieceListC().size(), 2u);
    EXPECT_EQ(back.pieceListC()[0], nullptr);
    // Compares addresses, since two equal copies would pass a comparison of values.
    EXPECT_EQ(back.pieceListC()[1].get(), back.pieceListA()[0].get());
    EXPECT_EQ(back.centre(), map.centre());
    ASSERT_EQ(back.lotListA().size(), 1u);
    EXPECT_TRUE(back.lotListA()[0].matchesPose(Pose{40, 40, 0.25f}));

    // The shared polygon's second occurrence is its reference and version byte alone: objects
    // are numbered holder, five segments, three decorations and the town, two splines, then the
    // building pieces.
    const Bytes secondList = Bytes().u8(0).u32(2).u32(0xFFFFFFFF).u32(0x3100000C).u8(0).u8(0).u32(1);
    EXPECT_NE(std::search(held.begin(), held.end(), secondList.get().begin(), secondList.get().end()), held.end());

    // Comes last because map, roads and back refer into the two holders.
    Database::takeApart(holder.get());
    Database::takeApart(loaded.get());
}

TEST_F(TownMapFormTest, NullSegmentIsFourBytesAndLoadsAsAnEmptyEntry)
{
    StoredRoads roads = twoStreets();
    // The insertion moves the second street from id 1 to id 2, so the junctions have to be renamed
    // on the next line; otherwise they would name the empty entry.
    roads.segments.insert(roads.segments.begin() + 1, std::nullopt);
    roads.junctions = {{0, kNone, kNone, kNone}, {0, 2, kNone, kNone}, {2, kNone, kNone, kNone}};
    roads.segments[2]->junctionA = 1;
    const std::vector<std::uint8_t> held = mapAround(roads.bytes());
    // The null pointer: no version byte after it.
    const Bytes nullEntry = Bytes().u32(0xFFFFFFFF).u32(0x31000003).u8(0);
    EXPECT_NE(std::search(held.begin(), held.end(), nullEntry.get().begin(), nullEntry.get().end()), held.end());

    Core::RefPtr<MapHolder> loaded = loadHeld<MapHolder>(held);
    ASSERT_TRUE(loaded);
    TownMap& map = loaded->held.roads();
    ASSERT_EQ(map.segmentCount(), 3u);
    EXPECT_EQ(map.segment(1), nullptr);
    EXPECT_EQ(hex(heldBytes(*loaded)), hex(held));

    // Operations pass over the empty entry; a freed id that names it gets a new segment there.
    map.removeSegment(1);
    EXPECT_FALSE(map.isDeadEnd(1));
    std::size_t index = 0;
    EXPECT_FALSE(map.splitSegment(1, index, Vector2{1, 1}));
    map.recomputeTotals();
    // The empty entry adds nothing, so the total equals that of twoStreets without it.
    EXPECT_EQ(map.lengthTotalB(), 160.0f);
    EXPECT_EQ(map.findJunctionAt(Vector2{10, 10}), 2);
}

TEST_F(TownMapFormTest, StoredValuesTheOperationsMeetAsTheyStand)
{
    // Points that jumped out of range are repaired as the segment is read.
    StoredRoads roads = twoStreets();
    // The helper takes the stored bounds from these points, so the stream also has a max x of
    // 20000. The check on MaxX below therefore shows that the bounds follow the repaired points
    // and not the stored ones.
    roads.segments[0]->points = {{0, 0}, {20000, 0}};
    Core::RefPtr<MapHolder> loaded = loadHeld<MapHolder>(mapAround(roads.bytes()));
    ASSERT_TRUE(loaded);
    EXPECT_EQ(loaded->held.roads().segment(0)->points(), (Points{{0, 0}, {0.1f, 0.1f}}));
    EXPECT_EQ(loaded->held.roads().segment(0)->bounds()[RoadSegment::MaxX], 0.1f);

    // A stored total below what its segments count stops at 0 when they leave it.
    roads = twoStreets();
    // The two equal streets count 160 together, 80 each. Taking 80 from a stored 40 would give
    // -40; the total has to stop at 0 and stay there when the second street goes too.
    roads.street = 40.0f;
    loaded = loadHeld<MapHolder>(mapAround(roads.bytes()));
    ASSERT_TRUE(loaded);
    loaded->held.roads().removeSegment(0);
    EXPECT_EQ(loaded->held.roads().lengthTotalB(), 0.0f);
    loaded->held.roads().removeSegment(1);
    EXPECT_EQ(loaded->held.roads().lengthTotalB(), 0.0f);
}

// Every stored id must name an entry of its array: checked input that breaks this is refused,
// and the game's own data, taken as it stands, never makes an operation reach outside.
TEST_F(TownMapFormTest, IdsOutsideTheArraysAreRefusedFromOutside)
{
    // The undamaged bytes must pass first, so that each refusal below can be put down to its one
    // change.
    Core::RefPtr<MapHolder> sound;
    ASSERT_TRUE(loadChecked(mapAround(twoStreets().bytes()), sound).ok());

    struct Case {
        const char* what;
        void (*damage)(StoredRoads&);
    };
    // With two segments and three junctions, 2 is the first segment id out of range and 3 the
    // first junction id. Taking those edges catches a check that is off by one. 0xFFFE is the
    // largest id that is not the empty mark, and {1, 3} puts the bad id behind a good one.
    const Case cases[] = {
        {"a segment's end junction beyond the junctions", [](StoredRoads& r) { r.segments[1]->junctionB = 3; }},
        {"a segment's start junction beyond the junctions", [](StoredRoads& r) { r.segments[0]->junctionA = 0xFFFE; }},
        {"a junction naming a segment beyond the segments", [](StoredRoads& r) { r.junctions[2][1] = 2; }},
        {"a freed segment id beyond the segments", [](StoredRoads& r) { r.freeSegments = {2}; }},
        {"a freed junction id beyond the junctions", [](StoredRoads& r) { r.freeJunctions = {1, 3}; }},
        {"a gate slot beyond the segments", [](StoredRoads& r) { r.gates[0][1] = 2; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh copy for each case keeps the damage of one from carrying over to the next.
        StoredRoads roads = twoStreets();
        c.damage(roads);
        const std::vector<std::uint8_t> held = mapAround(roads.bytes());
        Core::RefPtr<MapHolder> refused;
        const Serialization::LoadResult result = loadChecked(held, refused);
        EXPECT_EQ(result.error(), Serialization::LoadError::Malformed) << result.describe();
        EXPECT_FALSE(refused);

        Core::RefPtr<MapHolder> gameData = loadGameData(held);
        ASSERT_TRUE(gameData);
        TownMap& map = gameData->held.roads();
        // Confirms that the load kept the bad id; had it been repaired, the calls below would
        // prove nothing.
        EXPECT_FALSE(map.idsInRange());
        std::size_t index = 0;
        // Results are ignored from here on: the calls only have to return. The points are chosen
        // to meet the damage, as the split falls on segment 1 and the new streets start at the
        // places of junctions 2 and 0. The removals come after the additions, so those still find
        // both streets.
        map.splitSegment(1, index, Vector2{10, 5});
        map.mergeEnds(0, 1);
        map.isDeadEnd(1);
        map.addSegment(5, Points{{10, 10}, {20, 10}});
        map.addSegment(5, Points{{0, 0}, {0, -10}});
        map.removeSegment(1);
        map.removeSegment(0);
        map.findJunctionAt(Vector2{0, 0});
    }
}

} // namespace
