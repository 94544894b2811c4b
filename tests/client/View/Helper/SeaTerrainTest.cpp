// The sea battle's water on the recording device: the unit of the battle map's last "water"
// material, the grid it draws, and the translation that keeps it under the camera's target.
#include "../Object/ObjectFixture.h"

#include "client/View/Helper/SeaTerrain.h"
#include "render/IndexBuffer.h"
#include "render/MatrixParameter.h"
#include "render/VertexBuffer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

namespace {

using Client::SeaTerrain;

// Builds a map in memory, lets the terrain make its unit from it, and reads the result back
// through the unit's state set, mesh and locked buffers. makeMap has to run before init, and init
// before anything is asked of the unit, which is null when the map offers no water. The marker
// vector put on each material shows which of several was chosen. After that, update changes only
// the world matrix, seen both directly and through the shader parameter.
class SeaTerrainTest : public ObjectTest::ObjectFixture {
protected:
    void SetUp() override
    {
        ObjectFixture::SetUp();
        // The client handed to init has to carry the device before a test calls it.
        client.device = device.get();
        terrain = Core::makeRef<SeaTerrain>();
    }
    void TearDown() override
    {
        // The terrain and the map are released before the base fixture is torn down.
        terrain.reset();
        map.reset();
        ObjectFixture::TearDown();
    }

    // A material of the section that carries a "g_which" vector telling it apart.
    static Components::AssetMaterial material(const char* section, float which)
    {
        Components::AssetMaterial made;
        made.section = ObjectTest::intern(section);
        made.shader = "";
        made.buckets = 1;
        Components::AssetVectorParam vector;
        vector.name = ObjectTest::intern("g_which");
        vector.value = {which, 0.0f, 0.0f, 0.0f};
        made.vectors.push_back(vector);
        return made;
    }
    void makeMap(std::vector<Components::AssetMaterial> materials)
    {
        // Replaces the map of an earlier call; the new one has a single terrain group holding the
        // materials in the given order.
        map = Core::makeRef<Components::Asset>();
        Components::AssetTerrainGroup group;
        group.terrain = std::make_shared<Components::AssetTerrain>();
        group.materials = std::move(materials);
        map->terrainGroups.push_back(std::move(group));
    }
    float whichOf(const Render::Unit& unit)
    {
        const auto* vector =
            dynamic_cast<const Render::VectorParameter*>(unit.stateSet()->find(ObjectTest::intern("g_which")));
        // The -1 stands for a missing vector and cannot be mistaken for a marker, as the tests use
        // positive numbers.
        return vector != nullptr ? vector->getValue().x : -1.0f;
    }

    Core::RefPtr<Components::Asset> map;
    Core::RefPtr<SeaTerrain> terrain;
};

TEST_F(SeaTerrainTest, TheLastWaterMaterialOfTheMapGivesTheWaterItsUnit)
{
    // Two water materials with others between and after them tell the last match apart from the
    // first match (1) and from the last material of the list (4).
    makeMap({material("water", 1.0f), material("rocks", 2.0f), material("water", 3.0f), material("sand", 4.0f)});
    terrain->init(map.get(), &client);
    ASSERT_NE(terrain->unit(), nullptr);
    EXPECT_EQ(whichOf(*terrain->unit()), 3.0f);
    const auto* scale =
        dynamic_cast<const Render::VectorParameter*>(terrain->unit()->stateSet()->find(ObjectTest::intern("g_Scale")));
    ASSERT_NE(scale, nullptr);
    EXPECT_EQ(values(scale->getValue()), (std::array<float, 4>{512.0f, 0.1f, -512.0f, 1.0f}));
    EXPECT_EQ(terrain->unit()->stateSet()->find(ObjectTest::intern("g_World")), terrain->worldParameter());

    // Without a water material (or without a map) there is no water at all.
    makeMap({material("rocks", 2.0f)});
    // The same terrain is initialised again, so this also shows that the unit of the earlier map
    // does not survive an init that finds no water.
    terrain->init(map.get(), &client);
    EXPECT_EQ(terrain->unit(), nullptr);
    terrain->init(nullptr, &client);
    EXPECT_EQ(terrain->unit(), nullptr);
    terrain->update({1.0f, 2.0f, 3.0f, 1.0f}); // harmless without a unit
}

TEST_F(SeaTerrainTest, TheGridHasItsVerticesRowByRowAndOnlyIndicesIntoThem)
{
    makeMap({material("water", 1.0f)});
    terrain->init(map.get(), &client);
    ASSERT_NE(terrain->unit(), nullptr);
    Render::Mesh* mesh = terrain->unit()->mesh();
    ASSERT_NE(mesh, nullptr);
    EXPECT_EQ(mesh->primitiveType(), 4u);
    ASSERT_EQ(mesh->partCount(), 1u);
    const Render::Mesh::Part& part = mesh->parts()[0];
    // The grid itself uses fewer vertices than the draw declares: 33 * 33 = 1089 of the 4096.
    EXPECT_EQ(part.vertexCount, 4096u) << "the draw declares the whole buffer";
    // 32 * 32 cells of two triangles each.
    EXPECT_EQ(part.primitiveCount, 2048u);
    EXPECT_EQ(part.baseVertex, 0u);
    EXPECT_EQ(part.startIndex, 0u);

    Render::VertexBuffer* vertices = mesh->stream(0);
    ASSERT_NE(vertices, nullptr);
    ASSERT_TRUE(loadEnded(*vertices));
    const auto* floats = static_cast<const float*>(vertices->lock(0, 0, Render::VertexBuffer::kLockReadOnly));
    ASSERT_NE(floats, nullptr);
    struct Corner {
        std::uint32_t index;
        float x, y;
    };
    // Vertex 33 i + j lies at (j / 16 - 1, i / 16 - 1).
    const Corner corners[] = {{0, -1.0f, -1.0f}, {32, 1.0f, -1.0f}, {33, -1.0f, -1.0f + 1.0f / 16.0f},
                              {33 * 16 + 16, 0.0f, 0.0f}, {1088, 1.0f, 1.0f}};
    for (const Corner& c : corners) {
        // A vertex is eight floats. Beyond x and y, the other six are the same for every corner
        // checked.
        const float* v = floats + c.index * 8;
        EXPECT_EQ((std::vector<float>(v, v + 8)), (std::vector<float>{c.x, c.y, 0.0f, 1.0f, 0.0f, 1.0f, 0.0f, -50.0f}))
            << c.index;
    }
    vertices->unlock();

    Render::IndexBuffer* indexBuffer = mesh->indexBuffer();
    ASSERT_NE(indexBuffer, nullptr);
    ASSERT_TRUE(loadEnded(*indexBuffer));
    // 6144 indices are three for each of the 2048 triangles, or six per cell, at two bytes each in
    // the copy below.
    std::vector<std::uint16_t> indices(SeaTerrain::kIndexCount);
    const void* bytes = indexBuffer->lock(0, 0, Render::VertexBuffer::kLockReadOnly);
    ASSERT_NE(bytes, nullptr);
    std::memcpy(indices.data(), bytes, indices.size() * 2);
    indexBuffer->unlock();
    EXPECT_EQ(indices.size(), 6144u);
    EXPECT_LT(*std::max_element(indices.begin(), indices.end()), 1089u);
    // The highest index is exactly the far corner, 33 * 32 + 32 = 1088, so the grid reaches its
    // last vertex and does not touch the unused rest of the buffer.
    EXPECT_EQ(*std::max_element(indices.begin(), indices.end()), 1088u);
    // The first cell, the next one and the last one.
    EXPECT_EQ((std::vector<std::uint16_t>(indices.begin(), indices.begin() + 12)),
              (std::vector<std::uint16_t>{0, 1, 33, 33, 1, 34, 1, 2, 34, 34, 2, 35}));
    // The last cell is row 31, column 31: its first vertex is 33 * 31 + 31 = 1054, and the one a
    // row further is 1087. The two triangles share the edge from 1087 to 1055, just as the first
    // cell's share 33 to 1.
    EXPECT_EQ((std::vector<std::uint16_t>(indices.end() - 6, indices.end())),
              (std::vector<std::uint16_t>{1054, 1055, 1087, 1087, 1055, 1088}));
}

TEST_F(SeaTerrainTest, TheWaterFollowsThePointButNotItsHeight)
{
    makeMap({material("water", 1.0f)});
    terrain->init(map.get(), &client);
    EXPECT_EQ(terrain->world(), kit::identity4());
    terrain->update({100.0f, 7.0f, -40.0f, 1.0f});
    kit::Matrix4 want = kit::identity4();
    // Elements 12 and 14 are the x and z translation. Element 13 stays 0 although the point's
    // height is 7, so the water keeps its level when the point rises or sinks.
    want[12] = 100.0f;
    want[14] = -40.0f;
    EXPECT_EQ(terrain->world(), want);
    // The parameter holds the transposed matrix, so an update has to refresh it together with the
    // plain one.
    EXPECT_EQ(terrain->worldParameter()->getValue(), kit::transpose4(want)) << "the shaders' register form";
}

} // namespace
