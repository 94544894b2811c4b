// The minimap: its two layers and the camera over the town, the building entries and the quad
// buffers built from them (growth in steps of 256 vertices from 4096, indices for every slot),
// and the gate that keeps it from drawing before its resources have loaded.
#include "LayerFixture.h"

#include "../../ClientDataDouble.h"
#include "client/View/Helper/Minimap.h"
#include "core/Hash.h"
#include "database/TownMap/Building.h"
#include "render/Camera.h"
#include "render/Material.h"
#include "render/Mesh.h"
#include "render/Unit.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <vector>

namespace {

using Client::Minimap;

// Drives a minimap on an in-memory device and compares its camera, entry list and quad buffers
// with values worked out by hand. Each test places the town with initAt before it looks at a unit
// or mesh. Adding, removing or clearing buildings changes the entries and raises dirty flags; the
// next render turns the entries into vertices, which the tests read back as QuadVertex. That
// struct mirrors the buffer's 16-byte layout, three floats and a packed colour, so its field order
// must follow the stream.
struct QuadVertex {
    float x, y, z;
    std::uint32_t colour;
    bool operator==(const QuadVertex&) const = default;
};

using Corners = std::array<anim::Vector4, 4>;

// A building's corners around (x, z), one unit across.
Corners cornersAt(float x, float z)
{
    // The corners run round the square, not row by row: (x, z), (x+1, z), (x+1, z+1), (x, z+1).
    // The expected vertices and indices below depend on this order.
    return {anim::Vector4{x, 0, z, 1}, anim::Vector4{x + 1, 0, z, 1}, anim::Vector4{x + 1, 0, z + 1, 1},
            anim::Vector4{x, 0, z + 1, 1}};
}

// Components are r, g, b, a, while the packed colour puts alpha on top, so this one reads back as
// 0xFFFF0000.
constexpr std::array<float, 4> kRed{1, 0, 0, 1};

class MinimapTest : public LayerTest::LayerFixture {
protected:
    // The base set-up replaces the device, so it has to run before the client takes its raw
    // pointer.
    void SetUp() override
    {
        LayerFixture::SetUp();
        client.device = device.get();
        minimap = Core::makeRef<Minimap>();
    }
    // The minimap is released and dropped while the device still exists; the base tear-down comes
    // last.
    void TearDown() override
    {
        minimap->release();
        minimap.reset();
        buildings.clear();
        LayerFixture::TearDown();
    }

    // Builds a town frame turned by yaw about the vertical axis. Its z row has length 2, so a
    // camera that copied the row as its up vector without normalising it would fail the test. The
    // size 1026 × 768 gives half extents of 513 and 384.
    void initAt(float x, float z, float yaw = 0.0f)
    {
        const anim::Transform frame({std::cos(yaw), 0, -std::sin(yaw), 0}, {0, 1, 0, 0},
                                    {2 * std::sin(yaw), 0, 2 * std::cos(yaw), 0}, {x, 0, z, 1});
        minimap->init(&client, frame, 1026, 768);
    }

    // Makes records on demand up to index and returns the same pointer for the same index, so a
    // test can name a record again later. The vector may reallocate, but it moves only references,
    // and the records stay where they are.
    Database::Building* building(std::size_t index)
    {
        while (buildings.size() <= index) {
            buildings.push_back(Core::makeRef<Database::Building>());
        }
        return buildings[index].get();
    }

    Render::Mesh* mesh() const { return minimap->buildingsUnit()->mesh(); }
    // Waits for stream 0 to finish loading, then copies count vertices from its start; count must
    // not exceed the buffer's capacity.
    std::vector<QuadVertex> vertices(std::size_t count) { return read<QuadVertex>(*mesh()->stream(0), count); }

    ClientTest::ClientDataDouble client;
    Core::RefPtr<Minimap> minimap;
    std::vector<Core::RefPtr<Database::Building>> buildings;
};

// Clip coordinates of the world point through the row-vector matrix.
std::array<float, 3> clip(const kit::Matrix4& m, float x, float y, float z)
{
    // Leaves out w, which an orthographic projection keeps at 1, so the results need no division.
    std::array<float, 3> out{};
    for (int j = 0; j < 3; ++j) {
        out[static_cast<std::size_t>(j)] = x * m[j] + y * m[4 + j] + z * m[8 + j] + m[12 + j];
    }
    return out;
}

TEST_F(MinimapTest, TheCameraLooksDownOnTheTownCentreWithTheTownsZAxisUp)
{
    // With yaw near π the up vector points along negative z, which catches a sign that yaw 0 would
    // hide.
    for (const float yaw : {0.0f, 0.5f, 3.14159265f}) {
        SCOPED_TRACE(yaw);
        // Every yaw gets a fresh minimap; the one before is released first, starting with the one
        // from SetUp that was never initialised.
        minimap->release();
        minimap = Core::makeRef<Minimap>();
        initAt(100, -40, yaw);
        const Render::Camera* camera = minimap->camera();
        ASSERT_NE(camera, nullptr);
        EXPECT_EQ(camera->position.y, 50.0f);
        EXPECT_EQ(camera->target.y, -5.0f);
        EXPECT_NEAR(camera->up.x, std::sin(yaw), 1e-6f) << "normalised";
        EXPECT_NEAR(camera->up.z, std::cos(yaw), 1e-6f);
        EXPECT_EQ(camera->mode, 1);
        EXPECT_EQ(camera->orthoLeft, -513.0f);
        EXPECT_EQ(camera->orthoTop, 384.0f);
        EXPECT_EQ(camera->orthoNear, 1.0f);
        // The camera sits at y 50 and its target at y -5, so the far distance of 55 ends exactly
        // at the target's height.
        EXPECT_EQ(camera->orthoFar, 55.0f);

        // The centre in the middle; half the height along the town's z axis at the top edge, half
        // the width to its right at the right edge.
        const kit::Matrix4& m = camera->viewProjection;
        const auto centre = clip(m, 100, 0, -40);
        EXPECT_NEAR(centre[0], 0.0f, 1e-4f);
        EXPECT_NEAR(centre[1], 0.0f, 1e-4f);
        // The ground lies 50 below the camera, so its depth between near 1 and far 55 is (50 - 1)
        // / (55 - 1), about 0.907.
        EXPECT_NEAR(centre[2], 49.0f / 54.0f, 1e-5f);
        // At yaw 0 this is the point (100, 344), 384 along the town's z axis, and it must land on
        // y = 1.
        const auto top = clip(m, 100 + 384 * std::sin(yaw), 0, -40 + 384 * std::cos(yaw));
        EXPECT_NEAR(top[0], 0.0f, 1e-4f);
        EXPECT_NEAR(top[1], 1.0f, 1e-4f);
        const auto right = clip(m, 100 + 513 * std::cos(yaw), 0, -40 - 513 * std::sin(yaw));
        EXPECT_NEAR(right[0], 1.0f, 1e-4f);
        EXPECT_NEAR(right[1], 0.0f, 1e-4f);
    }

    // The pass and the building quads' unit.
    Render::Context* pass = minimap->pass();
    ASSERT_NE(pass, nullptr);
    EXPECT_STREQ(pass->passName(), "minimap");
    EXPECT_EQ(pass->clearColour(), 0xFFFFFFFFu);
    EXPECT_EQ(minimap->layerCount(), 2u);
    ASSERT_NE(minimap->buildingsUnit(), nullptr);
    EXPECT_EQ(minimap->layerBatches(1).at(0)->units().at(0).get(), minimap->buildingsUnit());
    EXPECT_TRUE(minimap->layerBatches(0).at(0)->isEmpty());
    EXPECT_EQ(mesh()->primitiveType(), Render::Mesh::kTriangleList);
    EXPECT_EQ(mesh()->partCount(), 1u);
    // Initialising makes no quad buffers; it only leaves the buildings dirty, so the first render
    // builds them.
    EXPECT_EQ(minimap->quadCapacity(), 0u);
    EXPECT_TRUE(minimap->buildingsDirty());

    // Without a device there is nothing to draw with.
    ClientTest::ClientDataDouble bare;
    // Covers a client without a device and then no client at all: init, render and release must
    // all return quietly, and no pass or camera appears.
    auto without = Core::makeRef<Minimap>();
    without->init(&bare, anim::Transform::identity(), 1026, 768);
    without->render();
    EXPECT_EQ(without->pass(), nullptr);
    EXPECT_EQ(without->camera(), nullptr);
    without->init(nullptr, anim::Transform::identity(), 1026, 768);
    without->release();
}

TEST_F(MinimapTest, BuildingEntriesAreReplacedPerRecordAndRemovedByTakingTheLastOnesPlace)
{
    initAt(0, 0);
    minimap->addBuilding({0.5f, 2.0f, -1.0f, 1.0f}, cornersAt(1, 2), building(0));
    ASSERT_EQ(minimap->buildings().size(), 1u);
    const Minimap::BuildingEntry& entry = minimap->buildings()[0];
    EXPECT_EQ(entry.record.get(), building(0));
    // Each component is clamped, scaled by 255 and cut off, not rounded: 0.5 gives 127.5 and so
    // 0x7F, 2 gives 0xFF and -1 gives 0x00.
    EXPECT_EQ(entry.colour, 0xFF7FFF00u) << "a, r, g, b, each held to 0 … 1";
    EXPECT_EQ(entry.x, (std::array<float, 4>{1, 2, 2, 1}));
    EXPECT_EQ(entry.z, (std::array<float, 4>{2, 2, 3, 3}));

    minimap->addBuilding(kRed, cornersAt(5, 5), building(1));
    minimap->addBuilding(kRed, cornersAt(6, 6), building(2));
    // Adding record 0 again first removes its old entry. The list goes from 0, 1, 2 to 2, 1 as the
    // last entry fills the gap, and the new blue quad is then appended, giving 2, 1, 0.
    minimap->addBuilding({0, 0, 1, 1}, cornersAt(7, 7), building(0));
    ASSERT_EQ(minimap->buildings().size(), 3u) << "the record's former quad goes";
    EXPECT_EQ(minimap->buildings()[0].record.get(), building(2));
    EXPECT_EQ(minimap->buildings()[2].colour, 0xFF0000FFu);

    minimap->render();
    EXPECT_FALSE(minimap->buildingsDirty());
    // Record 2 stands first in 2, 1, 0, so the last entry, record 0, moves to the front and leaves
    // 0, 1.
    minimap->removeBuilding(building(2));
    EXPECT_TRUE(minimap->buildingsDirty());
    EXPECT_TRUE(minimap->isLayerDirty(1));
    ASSERT_EQ(minimap->buildings().size(), 2u);
    EXPECT_EQ(minimap->buildings()[0].record.get(), building(0)) << "the last entry takes the place";
    EXPECT_EQ(minimap->buildings()[1].record.get(), building(1));
    // Record 5 is made here and was never added, so removing it must leave the list alone.
    minimap->removeBuilding(building(5));
    EXPECT_EQ(minimap->buildings().size(), 2u);
}

TEST_F(MinimapTest, TheVertexBufferGrowsFrom4096In256VertexStepsAndIndexesEverySlot)
{
    initAt(0, 0);
    // Without buildings the first rebuild makes the least buffers and an empty draw.
    minimap->render();
    EXPECT_EQ(minimap->quadCapacity(), 4096u);
    ASSERT_EQ(mesh()->streamCount(), 1u);
    Render::VertexBuffer* first = mesh()->stream(0);
    ASSERT_NE(first, nullptr);
    ASSERT_TRUE(loadEnded(*first));
    EXPECT_EQ(first->size(), 4096u * 16);
    EXPECT_EQ(mesh()->parts()[0], (Render::Mesh::Part{0, 0, 0, 0}));

    // 1024 quads of four vertices fill the 4096 slots exactly, the largest count that must not
    // cause growth.
    for (std::size_t i = 0; i < 1024; ++i) {
        minimap->addBuilding(kRed, cornersAt(static_cast<float>(i), 0), building(i));
    }
    minimap->render();
    EXPECT_EQ(minimap->quadCapacity(), 4096u) << "1024 quads fit";
    // The same buffer pointer shows that the vertices were rewritten in place.
    EXPECT_EQ(mesh()->stream(0), first);
    EXPECT_EQ(mesh()->parts()[0], (Render::Mesh::Part{0, 2048, 0, 4096}));

    // Quad 1025 needs 4100 vertices, four too many, so the capacity rises by one step to 4352,
    // which is 1088 quad slots.
    minimap->addBuilding({0, 1, 0, 0.5f}, cornersAt(-3, -4), building(1024));
    minimap->render();
    EXPECT_EQ(minimap->quadCapacity(), 4352u);
    Render::VertexBuffer* grown = mesh()->stream(0);
    ASSERT_TRUE(loadEnded(*grown));
    EXPECT_EQ(grown->size(), 4352u * 16);
    EXPECT_EQ(grown->stride(), 16u);
    // The draw covers only the quads in use, 2 × 1025 triangles and 4 × 1025 vertices, not the
    // whole capacity.
    EXPECT_EQ(mesh()->parts()[0], (Render::Mesh::Part{0, 2050, 0, 4100}));
    Render::IndexBuffer* indices = mesh()->indexBuffer();
    ASSERT_NE(indices, nullptr);
    ASSERT_TRUE(loadEnded(*indices));
    EXPECT_EQ(indices->size(), 1088u * 6 * 2) << "six 16-bit indices for each of the 1088 slots";
    const std::vector<std::uint16_t> written = read<std::uint16_t>(*indices, 1088 * 6);
    // Slot 1 starts at vertex 4 and must hold 4, 6, 5, 4, 7, 6: two triangles sharing the
    // diagonal, wound against the corner order. The highest index is 4 × 1087 + 3 = 4351, which
    // fits in 16 bits.
    for (std::uint32_t slot = 0; slot < 1088; ++slot) {
        const std::uint32_t b = 4 * slot;
        const std::vector<std::uint16_t> expected = {
            static_cast<std::uint16_t>(b), static_cast<std::uint16_t>(b + 2), static_cast<std::uint16_t>(b + 1),
            static_cast<std::uint16_t>(b), static_cast<std::uint16_t>(b + 3), static_cast<std::uint16_t>(b + 2)};
        ASSERT_EQ(std::vector<std::uint16_t>(written.begin() + 6 * slot, written.begin() + 6 * slot + 6), expected)
            << "slot " << slot;
    }
    const std::vector<QuadVertex> drawn = vertices(4100);
    // Vertex 4 is the first corner of building 1, so entries are written in list order, four
    // vertices each.
    EXPECT_EQ(drawn[4], (QuadVertex{1, 0, 0, 0xFFFF0000u}));
    EXPECT_EQ(std::vector<QuadVertex>(drawn.begin() + 4096, drawn.end()),
              (std::vector<QuadVertex>{{-3, 0, -4, 0x7F00FF00u},
                                       {-2, 0, -4, 0x7F00FF00u},
                                       {-2, 0, -3, 0x7F00FF00u},
                                       {-3, 0, -3, 0x7F00FF00u}}));

    // The buffer never shrinks.
    minimap->clearBuildings();
    minimap->render();
    EXPECT_EQ(minimap->quadCapacity(), 4352u);
    EXPECT_EQ(mesh()->stream(0), grown);
}

TEST_F(MinimapTest, ABuildingAddedLaterShowsAfterTheNextRenderAndRemovingTheLastLeavesAnEmptyMesh)
{
    initAt(0, 0);
    minimap->addBuilding(kRed, cornersAt(0, 0), building(0));
    minimap->render();
    EXPECT_EQ(mesh()->parts()[0].vertexCount, 4u);

    minimap->addBuilding({0, 0, 1, 1}, cornersAt(10, 20), building(1));
    EXPECT_TRUE(minimap->buildingsDirty());
    EXPECT_TRUE(minimap->isLayerDirty(1));
    EXPECT_EQ(mesh()->parts()[0].vertexCount, 4u) << "nothing is rewritten before the render";
    minimap->render();
    EXPECT_FALSE(minimap->buildingsDirty());
    // The rebuild alone does not clean the layer; its flag falls only once the layer has been
    // drawn, which this tree's missing quad material prevents.
    EXPECT_TRUE(minimap->isLayerDirty(1)) << "layer 1 is drawn anew";
    EXPECT_EQ(mesh()->parts()[0], (Render::Mesh::Part{0, 4, 0, 8}));
    EXPECT_EQ(vertices(8)[4], (QuadVertex{10, 0, 20, 0xFF0000FFu}));

    // Both removals come before a single render, so the rebuild goes straight from two quads to
    // none.
    minimap->removeBuilding(building(0));
    minimap->removeBuilding(building(1));
    minimap->render();
    EXPECT_TRUE(minimap->buildings().empty());
    EXPECT_EQ(mesh()->parts()[0], (Render::Mesh::Part{0, 0, 0, 0}));
    EXPECT_EQ(minimap->quadCapacity(), 4096u);
    ASSERT_NE(mesh()->stream(0), nullptr);
    ASSERT_TRUE(loadEnded(*mesh()->stream(0)));
    ASSERT_TRUE(loadEnded(*mesh()->indexBuffer()));
    // Readiness is polled across ticks; a mesh whose one part draws nothing must still count as
    // ready, or its layer would wait forever.
    EXPECT_TRUE(tickUntil([&] { return mesh()->isReady(); })) << "empty, and valid";
}

TEST_F(MinimapTest, ClearingEmptiesEveryLayerAndPutsTheBuildingQuadsBackOnLayerOne)
{
    initAt(0, 0);
    const auto lines = device->create<Render::Batch>();
    const auto terrain = device->create<Render::Unit>();
    minimap->addBatch(lines.get(), 0);
    minimap->addUnit(terrain.get(), 0);
    // The unit goes in after the batch was handed over, so layer 0 holds it both directly and
    // through the extra batch, and clearing must reach both.
    lines->add(terrain.get());
    minimap->addBuilding(kRed, cornersAt(0, 0), building(0));

    minimap->clearBuildings();
    EXPECT_TRUE(minimap->buildings().empty());
    EXPECT_TRUE(minimap->buildingsDirty());
    EXPECT_TRUE(minimap->isLayerDirty(0));
    EXPECT_TRUE(minimap->isLayerDirty(1));
    EXPECT_TRUE(minimap->layerBatches(0).at(0)->isEmpty());
    EXPECT_TRUE(lines->isEmpty()) << "a batch given to a layer is emptied too";
    // The building unit must return after the clear, since buildings added later are drawn through
    // it; a count of one also rules out a duplicate.
    ASSERT_EQ(minimap->layerBatches(1).at(0)->units().size(), 1u);
    EXPECT_EQ(minimap->layerBatches(1).at(0)->units()[0].get(), minimap->buildingsUnit());
}

TEST_F(MinimapTest, NothingIsDrawnUntilTheQuadMaterialHasLoaded)
{
    initAt(0, 0);
    // The bundled quad material and targets are not in this tree: the building quads are built,
    // but no layer is drawn and both stay dirty.
    EXPECT_EQ(minimap->quad()->material(), nullptr);
    minimap->addBuilding(kRed, cornersAt(0, 0), building(0));
    // One render draws one layer at most, so a single call would not show that layer 1 is held
    // back too.
    for (int call = 0; call < 3; ++call) {
        minimap->render();
    }
    // Rebuilding the quads does not wait for the material; only the drawing does.
    EXPECT_FALSE(minimap->buildingsDirty());
    EXPECT_TRUE(recorder->take().empty());
    EXPECT_TRUE(minimap->anyLayerDirty());
    EXPECT_TRUE(minimap->isLayerDirty(0));
    EXPECT_TRUE(minimap->isLayerDirty(1));
}

} // namespace
