// The line renderer: which points a row keeps, the ribbons and filled areas it builds from them
// (cross-sections, borders, caps, fans), its buffers that only grow, the row's material, colour
// and width, and what it hands to a batch.
#include "render/ResourceFixture.h"

#include "client/View/Object/StaticLineRenderer.h"
#include "core/Hash.h"
#include "core/StringDatabase.h"
#include "render/Batch.h"
#include "render/DeviceObjects/StateSet.h"
#include "render/IndexBuffer.h"
#include "render/Material.h"
#include "render/Mesh.h"
#include "render/Unit.h"
#include "render/VectorParameter.h"
#include "render/VertexBuffer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <vector>

namespace {

using Client::StaticLineRenderer;
using Polyline = std::vector<anim::Vector4>;

// verticesOf copies raw buffer bytes into this struct, so member order and size must match the
// renderer's vertex format. All members are four bytes wide, so there is no padding: 12 + 12 + 8 +
// 4 = 36 bytes.
struct Vertex {
    float position[3];
    float normal[3];
    float uv[2];
    std::uint32_t colour;
};

class StaticLineRendererTest : public RenderTest::ResourceFixture {
protected:
    void SetUp() override
    {
        ResourceFixture::SetUp();
        // An empty span gives no row a unit of its own, so all of them start with the renderer's
        // default.
        lines = Core::makeRef<StaticLineRenderer>(device.get(), nullptr, std::span<Render::Unit* const>{});
    }
    void TearDown() override
    {
        // The renderer was made with the fixture's device, so it is released before the base
        // fixture is taken down.
        lines.reset();
        ResourceFixture::TearDown();
    }

    // The vertices the row's unit draws.
    std::vector<Vertex> verticesOf(std::uint32_t row)
    {
        Render::Mesh* mesh = lines->unit(row)->mesh();
        const std::uint32_t count = mesh->parts().at(0).vertexCount;
        Render::VertexBuffer* buffer = mesh->stream(0);
        // The buffer's load has to be finished before its contents can be locked and read.
        EXPECT_TRUE(loadEnded(*buffer));
        std::vector<Vertex> out(count);
        const auto* bytes = static_cast<const char*>(buffer->lock(0, 0, Render::VertexBuffer::kLockReadOnly));
        EXPECT_NE(bytes, nullptr);
        // An ASSERT macro cannot be used in a function that returns a value, so the failed lock is
        // reported by EXPECT and the function leaves by hand before reading through null.
        if (bytes == nullptr) {
            return {};
        }
        for (std::uint32_t i = 0; i < count; ++i) {
            std::memcpy(&out[i], bytes + i * StaticLineRenderer::kVertexBytes, StaticLineRenderer::kVertexBytes);
        }
        buffer->unlock();
        return out;
    }
    std::vector<std::uint16_t> indicesOf(std::uint32_t row)
    {
        Render::Mesh* mesh = lines->unit(row)->mesh();
        // The mesh is a list of triangles, so there are three indices to a primitive, each of 16
        // bits, which is the count * 2 bytes copied below.
        const std::uint32_t count = mesh->parts().at(0).primitiveCount * 3;
        Render::IndexBuffer* buffer = mesh->indexBuffer();
        EXPECT_TRUE(loadEnded(*buffer));
        std::vector<std::uint16_t> out(count);
        const void* bytes = buffer->lock(0, 0, Render::VertexBuffer::kLockReadOnly);
        EXPECT_NE(bytes, nullptr);
        if (bytes != nullptr) {
            std::memcpy(out.data(), bytes, count * 2);
            buffer->unlock();
        }
        return out;
    }

    Core::RefPtr<StaticLineRenderer> lines;
};

// Points too close together are dropped, and a strip left with fewer than two points is not added
// at all. For {3, 0, 3} and {3, 0, 3.001} only one would remain, so neither the points nor the
// strip ends change.
TEST_F(StaticLineRendererTest, APolylineKeepsOnlyPointsThatMoveOnFromTheOneBefore)
{
    struct Case {
        const char* what;
        Polyline points;
        Polyline kept;
    };
    const std::vector<Case> cases = {
        {"points 0.001 apart keep the first",
         {{0, 0, 0, 1}, {0.001f, 0, 0, 1}, {0.002f, 0, 0, 1}, {0.003f, 0, 0, 1}, {5, 0, 0, 1}},
         {{0, 0, 0, 1}, {5, 0, 0, 1}}},
        {"height counts", {{0, 0, 0, 1}, {0, 1, 0, 1}}, {{0, 0, 0, 1}, {0, 1, 0, 1}}},
        {"one distinct point adds nothing", {{3, 0, 3, 1}, {3, 0, 3.001f, 1}}, {}},
        {"a single point adds nothing", {{3, 0, 3, 1}}, {}},
        {"no point adds nothing", {}, {}},
    };
    for (const Case& each : cases) {
        SCOPED_TRACE(each.what);
        // Polylines add up within a row, so each case must start from an empty one.
        lines->clearRow(0);
        lines->addPolyline(0, each.points);
        EXPECT_EQ(lines->points(0), each.kept);
        // The list of strip ends starts with 0 even for an empty row. Strip s covers the points
        // from entry s up to, but not including, entry s + 1.
        const std::vector<std::uint32_t> ends =
            each.kept.empty() ? std::vector<std::uint32_t>{0}
                              : std::vector<std::uint32_t>{0, static_cast<std::uint32_t>(each.kept.size())};
        EXPECT_EQ(lines->stripEnds(0), ends);
    }

    // Strips follow each other; clearing a row leaves the others alone.
    lines->clearAll();
    lines->addPolyline(3, {{0, 0, 0, 1}, {1, 0, 0, 1}, {2, 0, 0, 1}});
    lines->addPolyline(3, {{5, 0, 0, 1}, {6, 0, 0, 1}});
    lines->addPolyline(2, {{5, 0, 0, 1}, {6, 0, 0, 1}});
    // The strips of three and two points share one list of points, so the second runs from 3 to 5.
    EXPECT_EQ(lines->stripEnds(3), (std::vector<std::uint32_t>{0, 3, 5}));
    lines->clearRow(3);
    EXPECT_TRUE(lines->points(3).empty());
    EXPECT_EQ(lines->stripEnds(3), (std::vector<std::uint32_t>{0}));
    EXPECT_EQ(lines->points(2).size(), 2u);
    // The rows are 0 to 3. There is nothing to read back for row 4; the call simply has to return.
    lines->addPolyline(4, {{5, 0, 0, 1}, {6, 0, 0, 1}}); // no such row
}

TEST_F(StaticLineRendererTest, ASegmentIsFourVerticesAcrossEachEndWithItsBordersAndCaps)
{
    // Along +x with half-width 2: the side is +z.
    lines->addPolyline(0, {{0, 1, 0, 2}, {10, 1, 0, 2}});
    ASSERT_TRUE(lines->rebuild());
    ASSERT_NE(lines->unit(0), nullptr);
    EXPECT_FALSE(lines->isDirty(0));
    // rebuild() returns true only when it built something. The first call cleared the dirty flag,
    // so the second finds no work.
    EXPECT_FALSE(lines->rebuild()) << "nothing changed";

    const std::vector<Vertex> vertices = verticesOf(0);
    ASSERT_EQ(vertices.size(), 12u) << "two cross-sections and two caps";
    // Border fraction 0.5: the inner vertices lie halfway.
    const float across[4] = {2.0f, 1.0f, -1.0f, -2.0f};
    for (int end = 0; end < 2; ++end) {
        const int first = end == 0 ? 0 : 4;
        for (int i = 0; i < 4; ++i) {
            const Vertex& v = vertices[static_cast<std::size_t>(first + i)];
            EXPECT_FLOAT_EQ(v.position[0], end == 0 ? 0.0f : 10.0f);
            EXPECT_FLOAT_EQ(v.position[1], 1.0f);
            EXPECT_FLOAT_EQ(v.position[2], across[i]);
            EXPECT_EQ(v.uv[0], i == 0 || i == 3 ? 0.0f : 1.0f) << "outer at 0, inner at 1";
            EXPECT_EQ(v.uv[1], 0.0f);
            EXPECT_EQ(v.normal[1], 1.0f);
            EXPECT_EQ(v.colour, 0xFFFFFFFFu);
        }
    }
    // The caps stand h beyond each end, h / 2 to either side.
    const auto at = [&](float x, float z) {
        for (const Vertex& v : vertices) {
            if (std::abs(v.position[0] - x) < 1e-5f && std::abs(v.position[2] - z) < 1e-5f) {
                return true;
            }
        }
        return false;
    };
    EXPECT_TRUE(at(-2.0f, 1.0f));
    EXPECT_TRUE(at(-2.0f, -1.0f));
    EXPECT_TRUE(at(12.0f, 1.0f));
    EXPECT_TRUE(at(12.0f, -1.0f));

    // Three quads along the segment and four triangles in each cap, all facing up the same way.
    const std::vector<std::uint16_t> indices = indicesOf(0);
    // Three quads are 6 triangles. Each cap joins its two vertices to the four of the
    // cross-section, an outline of six corners that takes 4 triangles. That makes 14 triangles or
    // 42 indices.
    ASSERT_EQ(indices.size(), 3u * (6 + 4 + 4));
    for (std::size_t t = 0; t < indices.size(); t += 3) {
        const Vertex& a = vertices.at(indices[t]);
        const Vertex& b = vertices.at(indices[t + 1]);
        const Vertex& c = vertices.at(indices[t + 2]);
        // This is the cross product of two triangle edges in the x-z plane. Requiring it to be
        // strictly negative catches a flipped triangle, which would face away from its neighbours,
        // and also one without area, where it would be 0.
        const float turn = (b.position[0] - a.position[0]) * (c.position[2] - a.position[2]) -
                           (b.position[2] - a.position[2]) * (c.position[0] - a.position[0]);
        EXPECT_LT(turn, 0.0f) << "triangle " << t / 3 << " is wound clockwise seen from above";
    }

    // The declaration: position, normal, texture coordinate, colour; the device makes it.
    EXPECT_TRUE(lines->unit(0)->mesh()->isReady());
    EXPECT_NE(lines->unit(0)->mesh()->vertexDeclaration(), nullptr);
    std::vector<std::uint16_t> channels;
    lines->unit(0)->mesh()->stream(0)->channels(channels);
    EXPECT_EQ(channels, (std::vector<std::uint16_t>{0x0002, 0x0302, 0x0501, 0x0A04}));
    EXPECT_EQ(lines->unit(0)->mesh()->stream(0)->stride(), StaticLineRenderer::kVertexBytes);
}

// The outer edge is the point's half-width times the row's width scale, and the inner edge is
// outer * (1 - border) with the border held between 0.1 and 1. A border of 0 counts as 0.1 and
// gives 2 * 0.9 = 1.8, while 2 counts as 1 and gives 0. With a scale of 0.125 the outer edge is
// 0.25 and the inner 0.225.
TEST_F(StaticLineRendererTest, TheBorderFractionIsHeldToATenthAndTheWholeHalfWidth)
{
    struct Case {
        float widthScale;
        float border;
        float outer;
        float inner;
    };
    for (const Case each : {Case{1.0f, 0.5f, 2.0f, 1.0f}, Case{1.0f, 0.0f, 2.0f, 1.8f}, Case{1.0f, 2.0f, 2.0f, 0.0f},
                            Case{0.125f, 0.1f, 0.25f, 0.225f}}) {
        SCOPED_TRACE(each.border);
        // Clearing the row removes the line of the previous case, so the first four vertices are
        // the first cross-section of the new one.
        lines->clearRow(3);
        lines->setWidth(3, each.widthScale, each.border);
        lines->addPolyline(3, {{0, 0, 0, 2}, {0, 0, 10, 2}});
        ASSERT_TRUE(lines->rebuild());
        const std::vector<Vertex> vertices = verticesOf(3);
        ASSERT_GE(vertices.size(), 4u);
        // Along +z the side is −x.
        EXPECT_FLOAT_EQ(vertices[0].position[0], -each.outer);
        EXPECT_FLOAT_EQ(vertices[1].position[0], -each.inner);
        EXPECT_FLOAT_EQ(vertices[2].position[0], each.inner);
        EXPECT_FLOAT_EQ(vertices[3].position[0], each.outer);
    }
    // Row 0 was not touched by the calls for row 3, so it still has the defaults.
    EXPECT_EQ(lines->widthScale(0), 1.0f);
    EXPECT_EQ(lines->borderFraction(0), 0.5f);
    lines->setWidth(4, 3.0f, 0.2f); // no such row
}

TEST_F(StaticLineRendererTest, SegmentsAreJoinedAndEachStripHasItsCaps)
{
    // Two strips: one of three points (two segments), one of two.
    lines->addPolyline(0, {{0, 0, 0, 1}, {10, 0, 0, 1}, {10, 0, 10, 1}});
    lines->addPolyline(0, {{50, 0, 0, 1}, {60, 0, 0, 1}});
    ASSERT_TRUE(lines->rebuild());
    const Render::Mesh::Part part = lines->unit(0)->mesh()->parts().at(0);
    // Eight vertices a segment, two a cap.
    EXPECT_EQ(part.vertexCount, 3u * 8 + 2u * 4);
    // Three quads a segment and a joint, four triangles a cap.
    EXPECT_EQ(part.primitiveCount, 3u * 6 + 1u * 6 + 2u * 8);
    // The buffers are half again as large as the counts asked for.
    EXPECT_EQ(lines->vertexCapacity(0), StaticLineRenderer::ribbonVerticesNeeded(5, 2) * 3 / 2);
    EXPECT_EQ(lines->indexCapacity(0), StaticLineRenderer::ribbonIndicesNeeded(5, 2) * 3 / 2);
    EXPECT_GE(lines->vertexCapacity(0), part.vertexCount);
    EXPECT_GE(lines->indexCapacity(0), part.primitiveCount * 3);
}

// The same row is filled three times. The buffer pointers and the capacity show whether the
// buffers were kept, and the vertex count of the mesh part shows how much of them is drawn.
TEST_F(StaticLineRendererTest, RibbonBuffersOnlyGrow)
{
    Polyline longLine;
    for (int i = 0; i < 40; ++i) {
        longLine.push_back({static_cast<float>(i), 0, 0, 1});
    }
    lines->addPolyline(2, longLine);
    ASSERT_TRUE(lines->rebuild());
    Render::VertexBuffer* vertices = lines->vertexBuffer(2);
    Render::IndexBuffer* indices = lines->indexBuffer(2);
    const std::uint32_t capacity = lines->vertexCapacity(2);

    // A shorter line reuses the buffers.
    lines->clearRow(2);
    lines->addPolyline(2, {{0, 0, 0, 1}, {1, 0, 0, 1}});
    ASSERT_TRUE(lines->rebuild());
    EXPECT_EQ(lines->vertexBuffer(2), vertices);
    EXPECT_EQ(lines->indexBuffer(2), indices);
    EXPECT_EQ(lines->vertexCapacity(2), capacity);
    // The part shrinks to the 8 + 4 vertices of a single segment while the buffer keeps its size,
    // so the rest of the old line is not drawn.
    EXPECT_EQ(lines->unit(2)->mesh()->parts().at(0).vertexCount, 12u);

    // One a little longer than the room left makes new ones.
    lines->clearRow(2);
    longLine.push_back({100, 0, 0, 1});
    longLine.push_back({101, 0, 0, 1});
    // The line now has 42 points and is added twice: 82 segments and two pairs of caps, 664
    // vertices against the 316 of the first line. That is more than the half-again reserve covers.
    lines->addPolyline(2, longLine);
    lines->addPolyline(2, longLine);
    ASSERT_TRUE(lines->rebuild());
    EXPECT_NE(lines->vertexBuffer(2), vertices);
    EXPECT_GT(lines->vertexCapacity(2), capacity);
}

// A strip of 3000 points takes 8 * 2999 + 4 = 23996 vertices. Two come to 47992, but three would
// be 71988, past the 65536 that a 16-bit index can address. The strip that does not fit is dropped
// whole, and rebuild() still succeeds with the others.
TEST_F(StaticLineRendererTest, StripsPastWhatSixteenBitIndicesReachAreLeftOut)
{
    // Three strips of 3000 points: two fit below 65536 vertices, the third would not.
    for (int strip = 0; strip < 3; ++strip) {
        Polyline line;
        for (int i = 0; i < 3000; ++i) {
            line.push_back({static_cast<float>(i), 0, static_cast<float>(10 * strip), 1});
        }
        lines->addPolyline(0, line);
    }
    ASSERT_TRUE(lines->rebuild());
    const Render::Mesh::Part part = lines->unit(0)->mesh()->parts().at(0);
    EXPECT_EQ(part.vertexCount, 2u * (8 * 2999 + 4));
    const std::vector<std::uint16_t> indices = indicesOf(0);
    ASSERT_EQ(indices.size(), part.primitiveCount * 3u);
    // A wrapped index could still be in range, so the vertex count above and this bound are
    // checked together.
    EXPECT_LT(*std::max_element(indices.begin(), indices.end()), part.vertexCount);
}

// Row 1 uses its points as vertices directly, without widening. A strip of n points becomes n - 2
// triangles that all start at its first point.
TEST_F(StaticLineRendererTest, AreasAreFilledAsFansOfTheirPoints)
{
    lines->addPolyline(1, {{0, 0, 0, 0}, {0, 0, 10, 0}, {10, 0, 10, 0}, {10, 0, 0, 0}});
    lines->addPolyline(1, {{20, 0, 0, 0}, {30, 0, 0, 0}}); // two points fill nothing
    lines->addPolyline(1, {{40, 0, 0, 0}, {40, 0, 5, 0}, {45, 0, 5, 0}});
    ASSERT_TRUE(lines->rebuild());
    const std::vector<Vertex> vertices = verticesOf(1);
    ASSERT_EQ(vertices.size(), 9u) << "the points themselves";
    EXPECT_EQ(vertices[2].position[0], 10.0f);
    EXPECT_EQ(vertices[2].position[2], 10.0f);
    EXPECT_EQ(vertices[2].uv[0], 0.0f);
    EXPECT_EQ(vertices[2].uv[1], 1.0f);
    EXPECT_EQ(vertices[2].normal[1], 1.0f);
    // The square gives 0 1 2 and 0 2 3. The strip of two points still occupies vertices 4 and 5
    // although no index uses them, which is why the last triangle begins at 6.
    EXPECT_EQ(indicesOf(1), (std::vector<std::uint16_t>{0, 1, 2, 0, 2, 3, 6, 7, 8}));
    EXPECT_EQ(lines->vertexCapacity(1), 9u) << "exactly the size asked for";
    EXPECT_EQ(lines->indexCapacity(1), 9u);
}

// A given unit acts as a template: the renderer builds a unit of its own for the row and carries
// over the material and parameters. Rows 0 and 3 share one given unit here and could not have
// different colours if they drew with it directly.
TEST_F(StaticLineRendererTest, EachRowDrawsInItsUnitsMaterialWithItsOwnColour)
{
    // Rows 0 and 3 get a unit with a parameter; the others take the line material.
    const Core::RefPtr<Render::Material> own = device->create<Render::Material>(addFile("own.mat", {0}));
    ASSERT_TRUE(own);
    Core::RefPtr<Render::Unit> given = device->create<Render::Unit>();
    given->setMaterial(own.get());
    const char* tint = Core::StringDatabase::instance()->intern("g_tint");
    given->stateSet()->add(Core::makeRef<Render::VectorParameter>(tint, Render::Vector4{1, 2, 3, 4}).get());
    Render::Unit* const units[] = {given.get(), nullptr, nullptr, given.get()};
    // This replaces the renderer from SetUp. The span has one entry per row, and a null entry
    // selects the default unit.
    lines = Core::makeRef<StaticLineRenderer>(device.get(), nullptr, units);
    EXPECT_EQ(lines->materialUnit(0), given.get());
    EXPECT_EQ(lines->materialUnit(3), given.get());
    ASSERT_NE(lines->materialUnit(1), nullptr);
    EXPECT_EQ(lines->materialUnit(1), lines->materialUnit(2)) << "one default unit";
    EXPECT_NE(lines->materialUnit(1), given.get());

    const Polyline line = {{0, 0, 0, 1}, {0, 0, 5, 1}};
    lines->addPolyline(0, line);
    lines->addPolyline(2, line);
    lines->addPolyline(3, line);
    lines->setColor(3, {0.25f, 0.5f, 0.75f, 1.0f});
    EXPECT_EQ(lines->colour(3), (anim::Vector4{0.25f, 0.5f, 0.75f, 1.0f}));
    ASSERT_TRUE(lines->rebuild());
    Render::Unit* ribbon = lines->unit(0);
    ASSERT_NE(ribbon, nullptr);
    EXPECT_NE(ribbon, given.get());
    EXPECT_EQ(ribbon->material(), own.get());
    EXPECT_NE(ribbon->stateSet()->find(tint), nullptr) << "the given unit's parameters come along";
    const char* colourName = Core::StringDatabase::instance()->intern(StaticLineRenderer::kColourName);
    // The pointer is kept on purpose: the check after the second setColor reads through it, which
    // proves that the existing parameter is changed in place and not replaced.
    const auto* colour = dynamic_cast<const Render::VectorParameter*>(lines->unit(3)->stateSet()->find(colourName));
    ASSERT_NE(colour, nullptr);
    EXPECT_EQ(colour->getValue().y, 0.5f);
    const auto* white = dynamic_cast<const Render::VectorParameter*>(ribbon->stateSet()->find(colourName));
    ASSERT_NE(white, nullptr);
    EXPECT_EQ(white->getValue().x, 1.0f) << "white by default";

    // A colour set later reaches the built unit.
    const std::int32_t revision = lines->unit(3)->stateSet()->revision();
    lines->setColor(3, {1.0f, 0.0f, 0.0f, 1.0f});
    EXPECT_EQ(colour->getValue().y, 0.0f);
    EXPECT_NE(lines->unit(3)->stateSet()->revision(), revision);

    // Rows with points and a material are handed to a batch: this tree holds no line material,
    // so row 2 has nothing to draw with.
    EXPECT_EQ(lines->unit(2)->material(), nullptr);
    const Core::RefPtr<Render::Batch> batch = device->create<Render::Batch>();
    lines->submit(batch.get());
    // Row 1 has no points and row 2 no material, which leaves rows 0 and 3, handed over in row
    // order.
    ASSERT_EQ(batch->units().size(), 2u);
    EXPECT_EQ(batch->units()[0].get(), lines->unit(0));
    EXPECT_EQ(batch->units()[1].get(), lines->unit(3));
    batch->clear();
    // There is no rebuild() between clearing the row and submitting, so submit itself has to leave
    // out a row without points, even though a unit was built for it earlier.
    lines->clearRow(0);
    lines->submit(batch.get());
    ASSERT_EQ(batch->units().size(), 1u);
    EXPECT_EQ(batch->units()[0].get(), lines->unit(3));
}

// The renderer asks for its material by a hash of the path, so the constant and the file name have
// to change together. The source on disk ends in .matsource, but the path that is hashed ends in
// .mat.
TEST(StaticLineMaterialTest, TheBundledLineMaterialIsFoundUnderTheIdTheRendererAsksFor)
{
    // The material source's derived file is what the device finds by the id.
    const std::filesystem::path source = std::filesystem::path(MERCHANT_SOURCE_DIR) / "data" / "materials" /
                                         "line_dwyeobav.matsource";
    EXPECT_TRUE(std::filesystem::exists(source));
    EXPECT_EQ(Core::hashString(0, "/materials/line_dwyeobav.mat"), StaticLineRenderer::kLineMaterialId);
}

// Without a device the row keeps its points and stays dirty, so rebuild() must not claim success.
// No unit exists, so submit has nothing to hand over and the null batch is not needed.
TEST_F(StaticLineRendererTest, WithoutADeviceNothingIsBuilt)
{
    auto headless = Core::makeRef<StaticLineRenderer>(nullptr, nullptr, std::span<Render::Unit* const>{});
    headless->addPolyline(0, {{0, 0, 0, 1}, {1, 0, 0, 1}});
    EXPECT_FALSE(headless->rebuild());
    EXPECT_TRUE(headless->isDirty(0));
    EXPECT_EQ(headless->unit(0), nullptr);
    headless->submit(nullptr);
}

} // namespace
