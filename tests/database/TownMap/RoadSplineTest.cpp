// Road splines (the Hermite curve and its sampling) and decorations, with their bodies.
#include "database/Fleet/Convoy.h"
#include "database/Holder.h"
#include "database/TownMap/DecoObject.h"
#include "database/TownMap/RoadSpline.h"
#include "database/Towns/Town.h"

#include <gtest/gtest.h>

#include <bit>
#include <vector>

namespace {

using Database::DecoObject;
using Database::RoadSpline;
using Database::Vector2;
using TestSupport::Bytes;
using TestSupport::hex;

// The expected bodies are written as 32-bit words, so a float goes in by its bit pattern, not by a
// converted value.
std::uint32_t f32(float value) { return std::bit_cast<std::uint32_t>(value); }

// Three control points of an L-shaped curve.
Core::RefPtr<RoadSpline> bend(std::uint32_t kind = 9)
{
    auto spline = Core::makeRef<RoadSpline>();
    // reset leaves the curve empty whatever its first argument is, so the three points still have
    // to be appended, each with its tangent.
    spline->reset(3, kind);
    spline->appendPoint({0, 0}, {10, 0});
    spline->appendPoint({10, 0}, {0, 10});
    spline->appendPoint({10, 10}, {0, 10});
    return spline;
}

// The plane's y becomes the third component, the second stays 0, and the fourth is 4 in each
// expected vertex.
RoadSpline::Vertex vertex(Vector2 p) { return {p.x, 0.0f, p.y, 4.0f}; }

// An index names the piece from that control point to the next, so three points give the pieces 0
// and 1, and each piece passes exactly through its two ends.
TEST(RoadSpline, EvaluateIsTheHermiteCurveOfEachPiece)
{
    const Core::RefPtr<RoadSpline> spline = bend();
    EXPECT_EQ(spline->evaluate(0, 0.0f), (Vector2{0, 0}));
    EXPECT_EQ(spline->evaluate(0, 1.0f), (Vector2{10, 0}));
    EXPECT_EQ(spline->evaluate(1, 0.0f), (Vector2{10, 0}));
    EXPECT_EQ(spline->evaluate(1, 1.0f), (Vector2{10, 10}));
    // 0.5 P0 + 0.125 T0 + 0.5 P1 - 0.125 T1.
    EXPECT_EQ(spline->evaluate(0, 0.5f), (Vector2{6.25f, -1.25f}));
    // Point 2 is the last and starts no piece, and 7 is out of range. Both give (0, 0) and not the
    // end of the curve, so a caller cannot tell a bad index from a real point at the origin.
    EXPECT_EQ(spline->evaluate(2, 0.5f), (Vector2{0, 0}));
    EXPECT_EQ(spline->evaluate(7, 0.0f), (Vector2{0, 0}));
}

TEST(RoadSpline, SamplingKeepsEveryJointTwice)
{
    const Core::RefPtr<RoadSpline> spline = bend();
    const auto e = [&spline](std::size_t i, float t) { return spline->evaluate(i, t); };
    // Each piece gives four samples: t = 0, 0.25 and 0.5, then its end point in place of t = 0.75.
    // The last gap is thus twice as wide as the others, and the joint (10, 0) appears as the end
    // of one piece and the start of the next.
    const std::vector<Vector2> expected = {{0, 0},  e(0, 0.25f), e(0, 0.5f), {10, 0},
                                           {10, 0}, e(1, 0.25f), e(1, 0.5f), {10, 10}};
    std::vector<RoadSpline::Vertex> vertices;
    for (const Vector2 p : expected) {
        vertices.push_back(vertex(p));
    }
    EXPECT_EQ(spline->sampleVertices(4), vertices);
    // Five samples for each of the two pieces.
    EXPECT_EQ(spline->samplePoints(5).size(), 10u);

    // Points take 5 to 20 steps, vertices at most 20.
    EXPECT_EQ(spline->samplePoints(2), spline->samplePoints(5));
    EXPECT_EQ(spline->samplePoints(50), spline->samplePoints(20));
    EXPECT_EQ(spline->samplePoints(20).size(), 40u);
    EXPECT_EQ(spline->sampleVertices(50), spline->sampleVertices(20));
    EXPECT_EQ(spline->sampleVertices(20).size(), 40u);
    // Vertices have no minimum of five: 2 steps give two samples a piece, and 0 is raised to the
    // same count.
    EXPECT_EQ(spline->sampleVertices(2).size(), 4u);
    EXPECT_EQ(spline->sampleVertices(0).size(), 4u);
}

TEST(RoadSpline, OnlyAClosedCurveEndsWithItsFirstVertexAgain)
{
    const Core::RefPtr<RoadSpline> closed = bend(RoadSpline::kClosed);
    const std::vector<RoadSpline::Vertex> vertices = closed->sampleVertices(4);
    // Two pieces of four samples plus the repeated first vertex. samplePoints adds no such point,
    // so its ten points still end at (10, 10).
    ASSERT_EQ(vertices.size(), 9u);
    EXPECT_EQ(vertices.back(), vertex({0, 0}));
    EXPECT_EQ(closed->samplePoints(5).size(), 10u);
    EXPECT_EQ(closed->samplePoints(5).back(), (Vector2{10, 10}));

    auto empty = Core::makeRef<RoadSpline>();
    // Closing needs a first vertex to repeat, so an empty closed curve gives nothing, and one with
    // a single point gives that point once.
    empty->reset(0, RoadSpline::kClosed);
    EXPECT_TRUE(empty->sampleVertices(4).empty());
    EXPECT_TRUE(empty->samplePoints(4).empty());
    empty->appendPoint({3, 4}, {1, 0});
    EXPECT_EQ(empty->sampleVertices(4), (std::vector<RoadSpline::Vertex>{vertex({3, 4})}));
    EXPECT_EQ(empty->samplePoints(4), (std::vector<Vector2>{{3, 4}}));
}

TEST(RoadSpline, ResetAndCopy)
{
    const Core::RefPtr<RoadSpline> source = bend(RoadSpline::kGate);
    source->setSlot(5);
    auto copy = Core::makeRef<RoadSpline>();
    copy->reset(1, 9);
    // copyFrom takes the slots, points and tangents but not the kind: the copy keeps its own 9
    // although the source is a gate spline.
    copy->copyFrom(*source);
    EXPECT_EQ(copy->slot(), 5);
    EXPECT_EQ(copy->slotHigh(), source->slotHigh());
    EXPECT_EQ(copy->points(), source->points());
    EXPECT_EQ(copy->tangents(), source->tangents());
    EXPECT_EQ(copy->kind(), 9u);

    // reset also clears the slot, so a slot has to be set after reset, never before.
    copy->reset(8, RoadSpline::kClosed);
    EXPECT_EQ(copy->slot(), RoadSpline::kNoSlot);
    EXPECT_EQ(copy->slotHigh(), RoadSpline::kNoSlot);
    EXPECT_TRUE(copy->points().empty());
    EXPECT_TRUE(copy->tangents().empty());
    EXPECT_EQ(copy->kind(), RoadSpline::kClosed);
}

class RoadSplineBodyTest : public RecordTest::DatabaseFixture {
protected:
    static std::vector<std::uint8_t> recordBytes(const char* name, std::uint32_t id, const Bytes& body)
    {
        // Builds a whole saved record by hand: the type's key, a fixed header, the object's id,
        // then the body. The same bytes serve as the expected result of a save and as the input of
        // a load.
        Bytes b;
        b.u32(keyOf(name)).u8(0).u32(0x31000001).u8(0).u32(id).append(body);
        return b;
    }
};

TEST_F(RoadSplineBodyTest, SplineBodyLeavesOutTheHighSlot)
{
    auto spline = Core::makeRef<RoadSpline>();
    spline->setId(40);
    spline->reset(2, RoadSpline::kGate);
    spline->setSlot(6);
    spline->appendPoint({1, 2}, {3, 4});
    spline->appendPoint({5, 6}, {7, 8});
    // The body is the 16-bit slot, the points, the tangents and the kind. Each list has a zero
    // byte and a count in front, and each vector a zero byte of its own.
    Bytes body;
    body.u16(6);
    body.u8(0).u32(2).u8(0).u32(f32(1)).u32(f32(2)).u8(0).u32(f32(5)).u32(f32(6));
    body.u8(0).u32(2).u8(0).u32(f32(3)).u32(f32(4)).u8(0).u32(f32(7)).u32(f32(8));
    body.u32(7);
    const std::vector<std::uint8_t> bytes = recordBytes("RoadSpline", 40, body);
    EXPECT_EQ(hex(save(*spline)), hex(bytes));

    Core::RefPtr<RoadSpline> loaded;
    ASSERT_TRUE(Serialization::loadCheckedObjectFromBytes(bytes.data(), static_cast<int>(bytes.size()), loaded).ok());
    EXPECT_EQ(loaded->slot(), 6);
    // The high slot is not in the body, so it comes back as kNoSlot.
    EXPECT_EQ(loaded->slotHigh(), RoadSpline::kNoSlot);
    EXPECT_EQ(loaded->points(), spline->points());
    EXPECT_EQ(loaded->tangents(), spline->tangents());
    EXPECT_EQ(loaded->kind(), RoadSpline::kGate);

    // A tangent short from outside is refused; the game's own data samples what it can.
    Bytes shortBody;
    // Two points but only one tangent, with the rest of the layout intact, so the mismatch of the
    // counts is all that can be refused.
    shortBody.u16(6);
    shortBody.u8(0).u32(2).u8(0).u32(f32(1)).u32(f32(2)).u8(0).u32(f32(5)).u32(f32(6));
    shortBody.u8(0).u32(1).u8(0).u32(f32(3)).u32(f32(4));
    shortBody.u32(7);
    const std::vector<std::uint8_t> shortBytes = recordBytes("RoadSpline", 40, shortBody);
    Core::RefPtr<RoadSpline> refused;
    EXPECT_EQ(Serialization::loadCheckedObjectFromBytes(shortBytes.data(), static_cast<int>(shortBytes.size()), refused)
                  .error(),
              Serialization::LoadError::Malformed);
    EXPECT_FALSE(refused);
    Core::RefPtr<RoadSpline> gameData;
    Serialization::loadObjectFromBytes(shortBytes.data(), static_cast<int>(shortBytes.size()), gameData);
    ASSERT_TRUE(gameData);
    // The piece lacks its second tangent, so evaluate gives (0, 0). Sampling still returns (1, 2)
    // and (5, 6), because it takes a piece's ends from the control points and only the samples
    // between them from evaluate.
    EXPECT_EQ(gameData->evaluate(0, 0.5f), (Vector2{0, 0}));
    EXPECT_EQ(gameData->samplePoints(5), (std::vector<Vector2>{{1, 2}, {0, 0}, {0, 0}, {0, 0}, {5, 6}}));
}

TEST_F(RoadSplineBodyTest, DecorationBodyIsItsTownTransformRowsAndKind)
{
    auto town = Core::makeRef<Database::Town>();
    town->setId(3);
    DecoObject::Transform transform = {};
    for (std::size_t r = 0; r < 4; ++r) {
        for (std::size_t c = 0; c < 4; ++c) {
            // The sixteen entries run from 0 to 15 and all differ, so swapped rows and columns
            // would show in the saved bytes.
            transform[r][c] = static_cast<float>(4 * r + c);
        }
    }
    auto deco = Core::makeRef<DecoObject>();
    deco->setId(41);
    deco->initialize(town.get(), transform, 17);
    EXPECT_EQ(deco->town(), town.get());
    EXPECT_EQ(deco->transform(), transform);
    EXPECT_EQ(deco->decoKind(), 17);

    // Without its town: a null reference, two version bytes, four rows behind a version byte each.
    deco->dropTown();
    Bytes body;
    body.u8(0).u32(0xFFFFFFFF).u8(0).u8(0);
    for (std::size_t r = 0; r < 4; ++r) {
        body.u8(0);
        for (std::size_t c = 0; c < 4; ++c) {
            body.u32(f32(transform[r][c]));
        }
    }
    body.u8(17);
    EXPECT_EQ(hex(save(*deco)), hex(recordBytes("DecoObject", 41, body)));
    // A row is one version byte and four floats, 17 bytes, which only happens to equal the
    // decoration's kind. The total is 76.
    EXPECT_EQ(body.size(), 5u + 2 + 4 * 17 + 1);

    // With a town the record is checked by a round trip instead of by hand-made bytes: the town is
    // recognised by its id, and saving the loaded object has to give the same bytes again.
    deco->initialize(town.get(), transform, 17);
    const std::vector<std::uint8_t> bytes = save(*deco);
    Core::RefPtr<DecoObject> loaded;
    ASSERT_TRUE(Serialization::loadCheckedObjectFromBytes(bytes.data(), static_cast<int>(bytes.size()), loaded).ok());
    ASSERT_NE(loaded->town(), nullptr);
    EXPECT_EQ(loaded->town()->id(), 3u);
    EXPECT_EQ(loaded->transform(), transform);
    EXPECT_EQ(save(*loaded), bytes);
}

} // namespace
