// The terrain: its grid of sectors, the maps it reads, the patches the sectors are cut into, the
// heights it answers and the units it submits.
#include "ResourceFixture.h"

#include "core/StringDatabase.h"
#include "core/Vfs/GenericManager.h"
#include "platform/kit/ArrayStreamWriter.h"
#include "render/Batch.h"
#include "render/Camera.h"
#include "render/DeviceObjects/MaterialData.h"
#include "render/DeviceObjects/StateSet.h"
#include "render/IndexBuffer.h"
#include "render/MatrixParameter.h"
#include "render/Mesh.h"
#include "render/Patch.h"
#include "render/Sector.h"
#include "render/Skinner_Dx9_S32.h"
#include "render/Terrain.h"
#include "render/TextureParameter.h"
#include "render/Unit.h"
#include "render/VertexBuffer.h"
#include "render/Visibility/List.h"
#include "render/ParameterTypes.h"
#include "services/serialization/Archives/Binary/BinaryOutArchive.h"
#include "services/serialization/TypeLibrary.h"
#include "support/DdsFile.h"
#include "support/ReplacedInstance.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace {

using Core::RefPtr;
using Render::Patch;
using Render::Sector;
using Render::Terrain;
using Render::TerrainDescription;
using Render::Unit;

// The device-independent batch: it only collects its units.
class PlainBatch : public Render::Batch {
public:
    // Does nothing and reports success, so a test that reads the batch back sees just the units
    // that were submitted to it.
    bool buildInstancing(std::uint32_t, Render::Device*) override { return true; }
};

// Fixture for the terrain tests. It swaps in its own type library and generic manager for the
// length of a test, and its helpers build the images, materials and units that a
// TerrainDescription refers to. Files are named by the path hash that addFile returns, and loading
// runs on while the test ticks, so results have to be waited for.
class Terrains : public RenderTest::ResourceFixture {
protected:
    // The order matters: the replaced type library has to be in place before the base fixture
    // starts and before the types are registered, because registerParameterTypes writes into
    // whichever instance is current. A registration made earlier would land in another library and
    // be gone when materials are written and read here.
    void SetUp() override
    {
        library.emplace(Core::makeRef<Serialization::TypeLibrary>().get());
        ResourceFixture::SetUp();
        Render::StateSet::registerType();
        Render::MaterialData::registerType();
        Render::registerParameterTypes(*Serialization::TypeLibrary::instance());
        generic.emplace(Core::makeRef<Core::GenericManager>().get());
    }

    // Takes things down in the reverse order of SetUp: the generic manager goes while the device
    // still exists, and the type library goes last, after the base fixture has let go of its
    // resources.
    void TearDown() override
    {
        generic.reset();
        ResourceFixture::TearDown();
        library.reset();
    }

    static const char* intern(const char* text) { return Core::StringDatabase::instance()->intern(text); }

    // A 32-bit map image of the size whose pixel (column, row) is the function's ARGB value.
    static std::vector<char> mapImage(std::uint32_t width, std::uint32_t height,
                                      const std::function<std::uint32_t(std::uint32_t, std::uint32_t)>& pixel)
    {
        // One mip level, so the pixels are a single block of rows without padding behind the DDS
        // magic and header, which take 4 + 124 = 128 bytes.
        std::vector<char> bytes = TestSupport::ddsFile({width, height, D3DFMT_A8R8G8B8, 1});
        for (std::uint32_t row = 0; row < height; ++row) {
            for (std::uint32_t column = 0; column < width; ++column) {
                // Four bytes a pixel, row by row. In a map 4 wide, pixel (2, 2) is number 2 × 4 +
                // 2 = 10 and starts at byte 128 + 40 = 168. The size_t makes the whole product
                // size_t wide.
                TestSupport::putWord(bytes, 128 + 4 * (std::size_t{row} * width + column), pixel(column, row));
            }
        }
        return bytes;
    }

    // A unit with the material (none: without) and no parameters.
    RefPtr<Unit> unitWith(Render::Material* material)
    {
        auto unit = device->create<Unit>();
        EXPECT_TRUE(unit);
        unit->setMaterial(material);
        return unit;
    }

    // A material that has not loaded (and whose file holds nothing it could load).
    RefPtr<Render::Material> unloadedMaterial(const std::string& name)
    {
        // The file gives the material a valid path hash, but requestLoad is not called here. Tests
        // use such materials to tell units apart and to keep a terrain from becoming ready.
        return device->create<Render::Material>(addFile(name, {0}));
    }

    // A loaded material whose one entry, also its current one, holds the texture parameter.
    RefPtr<Render::Material> materialWithTexture(const char* parameterName, Render::Texture* texture)
    {
        auto material = device->create<Render::Material>(materialFile(parameterName, texture));
        // The checks are chained so that each step runs only if the one before it succeeded:
        // creation, the request, the end of the load, and then whether it ended well. A failure is
        // recorded but the material is still returned.
        EXPECT_TRUE(material && material->requestLoad() && loadEnded(*material) && material->isLoaded());
        return material;
    }

    // The file of such a material; its path hash.
    std::uint32_t materialFile(const char* parameterName, Render::Texture* texture)
    {
        // Writes the material the way the loader will read it back: a state set with one texture
        // parameter, stored under the entry "ground", which is also made the default so that the
        // entry is current after loading.
        auto set = Core::makeRef<Render::StateSet>();
        set->add(Core::makeRef<Render::TextureParameter>(parameterName, device.get(), texture, nullptr).get());
        Render::MaterialData data;
        data.add(intern("ground"), set.get());
        data.setDefault(intern("ground"));
        std::vector<std::uint8_t> bytes;
        kit::ArrayStreamWriter stream(bytes);
        Serialization::BinaryOutArchive out(stream);
        // The texture parameter was made with the device, so the device is registered as an import
        // before anything is saved. The archive can then refer to it instead of having to store
        // it.
        out.registerImport(device.get());
        // This byte goes out ahead of the material data, so the data starts at the second byte of
        // the file.
        out.saveScalar(std::uint8_t{0});
        data.saveArchive(out);
        // The counter is raised before use, giving ground1.mat, ground2.mat and so on. Each call
        // therefore gets a path and hash of its own, and a test can hold several materials without
        // one replacing another.
        return addFile("ground" + std::to_string(++m_materialFiles) + ".mat", {bytes.begin(), bytes.end()});
    }

    // A terrain loaded from the description, its maps read once they have loaded.
    RefPtr<Terrain> loadTerrain(const TerrainDescription& description)
    {
        // Waits for the height map alone. With a heightMap of 0 it returns straight after load,
        // and a test that depends on a material or a sector texture has to wait for that itself,
        // usually through isReady.
        auto terrain = device->create<Terrain>();
        EXPECT_TRUE(terrain);
        EXPECT_TRUE(terrain->load(device.get(), description));
        if (description.heightMap != 0) {
            EXPECT_TRUE(tickUntil([&] { return !terrain->mapPixels(Terrain::HeightMap).empty(); }));
        }
        return terrain;
    }

    // Puts a height into the top byte of an ARGB word: 200 becomes 0xC8000000. Only values up to
    // 255 fit; higher bits are shifted out.
    static std::uint32_t alpha(std::uint32_t value) { return value << 24; }

    // The colour word of vertex (i, j) of the sector's position buffer, once the buffer has loaded.
    std::vector<std::uint32_t> heightColours(const Sector& sector)
    {
        // Returns one word per vertex in row order, so vertex (i, j) of a sector of n quads is at
        // i × (n + 1) + j. The result is empty when there is no buffer or its load failed, so
        // callers check the size before indexing.
        Render::VertexBuffer* buffer = sector.positionBuffer();
        EXPECT_NE(buffer, nullptr);
        if (buffer == nullptr || !loadEnded(*buffer)) {
            return {};
        }
        const auto* bytes = static_cast<const unsigned char*>(buffer->lock(0, 0, Render::VertexBuffer::kLockReadOnly));
        std::vector<std::uint32_t> colours(buffer->size() / Sector::kPositionStride);
        for (std::size_t i = 0; bytes != nullptr && i < colours.size(); ++i) {
            // The colour follows the two 16-bit grid coordinates, hence the offset of 4 within
            // each vertex. If the lock yields null the loop is skipped and the words stay 0.
            std::memcpy(&colours[i], bytes + i * Sector::kPositionStride + 4, 4);
        }
        buffer->unlock();
        return colours;
    }

    // The file of the name gets new bytes under the same path hash, and its loaded resource is
    // read again.
    void replaceAndReload(const std::string& name, const std::vector<char>& bytes)
    {
        // The old node has to go before addFile can put another file under the same name.
        // Notifications are held back only during the removal, so the disappearance is not
        // announced while it happens.
        tree->suspendNotifications();
        Core::FsNode* old = tree->findNode(("/" + name).c_str());
        ASSERT_NE(old, nullptr);
        ASSERT_TRUE(Core::FsNode::removeChild(tree->root(), old));
        tree->resumeNotifications();
        const std::uint32_t hash = addFile(name, bytes);
        // This starts the reload and does not wait for the new content. The caller ticks until a
        // changed height or pixel shows that the map has been read again.
        ASSERT_TRUE(Core::GenericManager::instance()->reload(hash));
    }

    // Both replacements are optionals so that SetUp and TearDown decide when they begin and end,
    // rather than the fixture's construction and destruction.
    std::optional<TestSupport::ReplacedInstance<Serialization::TypeLibrary>> library;
    std::optional<TestSupport::ReplacedInstance<Core::GenericManager>> generic;

private:
    // Number of material files written so far in this test; it makes their names unique.
    std::uint32_t m_materialFiles = 0;
};

// Checks the values before and after loading, the placement of a sector and the limits of the
// grid. No height map is given, so this covers what load does by itself.
TEST_F(Terrains, SectorsAreMadeRowByRowAtTheirPlaceInTheGrid)
{
    const auto fresh = device->create<Terrain>();
    ASSERT_TRUE(fresh);
    EXPECT_FLOAT_EQ(fresh->maximumHeight(), 255.0f) << "scale 1 until loaded";
    EXPECT_FALSE(fresh->isReady());

    TerrainDescription description;
    description.sectorsAcross = 3;
    description.sectorsDown = 2;
    description.sectorSize = 16;
    // The x and z scales are the extent of one whole sector, not of one quad, so the sector size
    // of 16 plays no part in the positions below. The y scale of 0.5 gives a maximum height of 255
    // × 0.5 = 127.5.
    description.scale = {10.0f, 0.5f, 20.0f, 0.0f};
    description.position = {1.0f, 2.0f, 3.0f, 1.0f};
    description.waterDepth = 7.0f;
    const auto terrain = loadTerrain(description);

    EXPECT_EQ(terrain->sectorCount(), 6u);
    EXPECT_EQ(terrain->sectorsAcross(), 3);
    EXPECT_EQ(terrain->sectorsDown(), 2);
    EXPECT_FLOAT_EQ(terrain->maximumHeight(), 127.5f);
    EXPECT_FLOAT_EQ(terrain->waterDepth(), 7.0f);
    EXPECT_FLOAT_EQ(terrain->scale()[2], 20.0f);
    EXPECT_FLOAT_EQ(terrain->position()[1], 2.0f);

    const Sector* last = terrain->sector(2, 1);
    ASSERT_NE(last, nullptr);
    EXPECT_EQ(last->column(), 2);
    EXPECT_EQ(last->row(), 1);
    const kit::Matrix4& world = last->world();
    // The translation sits in elements 3, 7 and 11. Sector (2, 1) stands at x = 2 × 10 + 1 = 21, y
    // = 2 and z = 1 × 20 + 3 = 23.
    EXPECT_FLOAT_EQ(world[3], 2 * 10.0f + 1.0f);
    EXPECT_FLOAT_EQ(world[7], 2.0f);
    EXPECT_FLOAT_EQ(world[11], 20.0f + 3.0f);
    EXPECT_FLOAT_EQ(world[15], 1.0f);
    EXPECT_FLOAT_EQ(world[0], 1.0f);
    EXPECT_TRUE(last->hasNoOwnTexture());

    // One step past each end of both axes. Column and row have to be checked separately: as a
    // plain index, (3, 0) would be number 3, which is the valid sector (0, 1).
    for (const auto& [column, row] : {std::pair{3, 0}, std::pair{0, 2}, std::pair{-1, 0}, std::pair{0, -1}}) {
        EXPECT_EQ(terrain->sector(column, row), nullptr) << column << ", " << row;
    }
    EXPECT_FALSE(terrain->isReady()) << "no height map";
}

// The height in the alpha byte, read unsigned; off the terrain and off the map the default 0.
TEST_F(Terrains, HeightsComeFromTheAlphaByteAndOffTheMapAreZero)
{
    TerrainDescription description;
    description.sectorSize = 4;
    description.position = {10.0f, 0.0f, 20.0f, 0.0f};
    description.scale = {4.0f, 1.0f, 4.0f, 0.0f};
    // Pixel (column, row) holds 10 × row + column, so a wrong answer tells which pixel was read.
    // Pixel (2, 2) holds 200 instead, which would come out as -56 if the byte were read signed.
    // The filled colour bytes must not affect the height.
    description.heightMap = addFile("heights.dds", mapImage(4, 4, [](std::uint32_t column, std::uint32_t row) {
                                        return alpha(row == 2 && column == 2 ? 200 : 10 * row + column) | 0x123456u;
                                    }));
    const auto terrain = loadTerrain(description);
    EXPECT_EQ(terrain->mapWidth(), 4);
    EXPECT_EQ(terrain->mapHeight(), 4);
    EXPECT_TRUE(terrain->isReady()) << "a height map and no units";

    // A point in world coordinates and the height expected there; dx and dz below are its
    // distances from the terrain's position (10, 20).
    struct Case {
        const char* what;
        float x;
        float z;
        float height;
    };
    // With these scales the pixel index is 4 × dz + dx.
    const Case cases[] = {
        {"pixel 10, alpha 200", 11.5f, 22.25f, 200.0f},
        {"pixel 5", 11.0f, 21.0f, 11.0f},
        {"pixel 13 (row 3, column 1)", 11.0f, 23.0f, 31.0f},
        {"left of the terrain", 9.0f, 22.0f, 0.0f},
        {"behind the terrain", 11.0f, 19.0f, 0.0f},
        {"on its left edge", 10.0f, 22.0f, 0.0f},
        {"right of the map", 14.5f, 22.0f, 0.0f},
    };
    // In the first case dx = 1.5 and dz = 2.25, so 4 × 2.25 + 1.5 = 10.5 selects pixel 10. The
    // fraction of dz carries over into the column: cutting row and column to whole numbers first
    // would select pixel 9 and answer 21. The left edge itself, dx = 0, already counts as outside.
    for (const Case& c : cases) {
        EXPECT_FLOAT_EQ(terrain->heightAt(c.x, c.z), c.height) << c.what;
    }
}

// Scales that put the computed index past the height map read nothing and answer 0.
TEST_F(Terrains, AHeightIndexPastTheMapAnswersZero)
{
    const std::uint32_t heights = addFile("tall.dds", mapImage(4, 4, [](std::uint32_t, std::uint32_t) {
                                              return alpha(99);
                                          }));
    struct Case {
        const char* what;
        std::array<float, 4> scale;
        float height;
    };
    // The point is (1.5, 1.5) each time and only the scale changes. A sector of 4 quads over a z
    // scale of 1 has four quads per unit, which puts z at row 6 of a map with 4 rows. An x scale
    // of 0.5 has eight per unit and puts x at column 12. The first case shows that the point is
    // answered when the scales fit.
    const Case cases[] = {
        {"in the map", {4, 1, 4, 0}, 99.0f},
        {"rows past the map", {4, 1, 1, 0}, 0.0f},
        {"columns past the map", {0.5f, 1, 4, 0}, 0.0f},
        {"a zero scale", {0, 1, 0, 0}, 0.0f},
    };
    for (const Case& c : cases) {
        TerrainDescription description;
        description.sectorSize = 4;
        description.scale = c.scale;
        // All cases share one file, so from the second case on a terrain may meet a map that was
        // loaded before.
        description.heightMap = heights;
        const auto terrain = loadTerrain(description);
        EXPECT_FLOAT_EQ(terrain->heightAt(1.5f, 1.5f), c.height) << c.what;
    }
}

// A map smaller than its sectors need gives 0 for the pixels outside it.
TEST_F(Terrains, PixelsOutsideASmallerMapAreZero)
{
    // Two sectors of 8 quads need 17 × 9 pixels, while the map has only 6 × 5. Starting the alpha
    // at 1 keeps every map pixel different from the 0 that stands for outside.
    TerrainDescription description;
    description.sectorsAcross = 2;
    description.sectorSize = 8;
    description.scale = {1, 1, 1, 0};
    description.heightMap = addFile("small.dds", mapImage(6, 5, [](std::uint32_t column, std::uint32_t row) {
                                        return alpha(1 + column + 10 * row) | 0xABCDu;
                                    }));
    const auto terrain = loadTerrain(description);
    ASSERT_EQ(terrain->mapPixels(Terrain::HeightMap).size(), 30u);

    const std::vector<std::uint32_t> first = heightColours(*terrain->sector(0, 0));
    ASSERT_EQ(first.size(), 81u);
    for (std::uint32_t i = 0; i < 9; ++i) {
        for (std::uint32_t j = 0; j < 9; ++j) {
            // i counts rows and j columns, so the map covers i up to 4 and j up to 5. Its last
            // pixel, vertex (4, 5), has alpha 1 + 5 + 40 = 46.
            const std::uint32_t expected = i < 5 && j < 6 ? alpha(1 + j + 10 * i) | 0xABCDu : 0;
            EXPECT_EQ(first[i * 9 + j], expected) << "vertex " << i << ", " << j;
        }
    }
    // The second sector starts at map column 8, past the width of 6, yet it still gets a full
    // buffer of 9 × 9 vertices.
    const std::vector<std::uint32_t> second = heightColours(*terrain->sector(1, 0));
    ASSERT_EQ(second.size(), 81u);
    EXPECT_EQ(second, std::vector<std::uint32_t>(81, 0)) << "the second sector lies wholly outside the map";
    // Column 6 of row 0 must not run on into row 1, although 30 pixels would hold index 6. The
    // last of these checks passes LayerCount, one past the valid map numbers, which also gives 0.
    EXPECT_EQ(terrain->mapPixel(Terrain::HeightMap, 6, 0), 0u);
    EXPECT_EQ(terrain->mapPixel(Terrain::HeightMap, 0, 5), 0u);
    EXPECT_EQ(terrain->mapPixel(Terrain::HeightMap, -1, 0), 0u);
    EXPECT_EQ(terrain->mapPixel(Terrain::LayerCount, 0, 0), 0u);
}

// The expected sizes agree with a patch of at most 64 quads, halved until its last vertex number,
// patch × (sector + 1) + patch, fits into 16 bits. For 1000 that is 64 × 1001 + 64 = 64128, which
// fits; for 2000 a patch of 64 gives 128128 and one of 32 gives 64064. Halving ends at 1, and an
// empty sector gives 0.
TEST_F(Terrains, PatchSizesFollowTheSectorSize)
{
    struct Case {
        std::int32_t sectorSize;
        std::int32_t patchSize;
    };
    for (const Case c : {Case{256, 64}, Case{64, 64}, Case{32, 32}, Case{16, 16}, Case{1, 1}, Case{1000, 64},
                         Case{2000, 32}, Case{100000, 1}, Case{0, 0}}) {
        EXPECT_EQ(Sector::patchSizeFor(c.sectorSize), c.patchSize) << c.sectorSize;
    }
}

// Sector size 256 over a 257 × 257 map: 16 patches of 64 × 64 quads over one index layout.
TEST_F(Terrains, ASectorIsCutIntoPatchesOverOneIndexLayout)
{
    // A unit without a material is enough to get ground units, as patches are built from the maps.
    const auto base = unitWith(nullptr);
    TerrainDescription description;
    description.sectorSize = 256;
    description.scale = {256, 1, 256, 0};
    description.baseUnit = base;
    description.heightMap =
        addFile("big.dds", mapImage(257, 257, [](std::uint32_t, std::uint32_t) { return alpha(3); }));
    const auto terrain = loadTerrain(description);
    const Sector* sector = terrain->sector(0, 0);
    ASSERT_NE(sector, nullptr);
    EXPECT_EQ(sector->patchSize(), 64);
    ASSERT_EQ(sector->patchCount(), 16u);

    // The first vertex of each patch, row by row with four patches to a row. One patch to the
    // right adds 64; one patch row down adds 64 × 257 = 16448. The last entry, patch 8, starts the
    // third row at 2 × 16448 = 32896.
    const std::uint32_t starts[] = {0, 64, 128, 192, 16448, 16512, 16576, 16640, 32896};
    for (std::uint32_t i = 0; i < std::size(starts); ++i) {
        const Patch* patch = sector->patch(i);
        ASSERT_EQ(patch->units().size(), 1u) << "the ground unit alone";
        const Render::Mesh* mesh = patch->units()[0]->mesh();
        ASSERT_NE(mesh, nullptr);
        ASSERT_EQ(mesh->partCount(), 1u);
        // Each patch draws the same 64 × 64 × 2 = 8192 triangles from the start of the shared
        // index buffer and differs only in its start vertex. The vertex range runs to the far
        // corner of the patch, 64 × 257 + 64, which makes 64 × 258 + 1 = 16513 vertices.
        const Render::Mesh::Part expected{0, 8192, starts[i], 64 * 258 + 1};
        EXPECT_EQ(mesh->parts()[0], expected) << "patch " << i;
        EXPECT_EQ(mesh->primitiveType(), Render::Mesh::kTriangleList);
        EXPECT_EQ(mesh->streamCount(), 1u) << "no blend or overlay map";
        EXPECT_EQ(mesh->stream(0), sector->positionBuffer());
        EXPECT_EQ(mesh->indexBuffer(), sector->indexBuffer());
    }
    EXPECT_EQ(sector->patch(16), nullptr);

    Render::IndexBuffer* indices = sector->indexBuffer();
    ASSERT_TRUE(indices && loadEnded(*indices));
    // Six indices of two bytes for each quad of a single patch; the size does not grow with the
    // number of patches.
    ASSERT_EQ(indices->size(), 64u * 64 * 6 * 2);
    const auto* words = static_cast<const std::uint16_t*>(indices->lock(0, 0, Render::VertexBuffer::kLockReadOnly));
    ASSERT_NE(words, nullptr);
    // The words are copied out because the pointer may be used only until unlock.
    const std::vector<std::uint16_t> firstQuads(words, words + 12);
    const std::vector<std::uint16_t> lastQuad(words + 64 * 64 * 6 - 6, words + 64 * 64 * 6);
    indices->unlock();
    // A quad with first vertex v is made of the triangles v, v + 1, v + 257 and v + 1, v + 258, v
    // + 257. The step to the next row is 257, the sector's row length and not the patch's 65,
    // since the patches index into the sector's common vertex buffer.
    EXPECT_EQ(firstQuads, (std::vector<std::uint16_t>{0, 1, 257, 1, 258, 257, 1, 2, 258, 2, 259, 258}));
    EXPECT_EQ(lastQuad, (std::vector<std::uint16_t>{63 * 257 + 63, 63 * 257 + 64, 64 * 257 + 63, 63 * 257 + 64,
                                                     64 * 257 + 64, 64 * 257 + 63}));

    // The position buffer's grid coordinates are 16-bit floats of j ÷ 256 and i ÷ 256.
    Render::VertexBuffer* positions = sector->positionBuffer();
    ASSERT_TRUE(positions && loadEnded(*positions));
    EXPECT_EQ(positions->stride(), Sector::kPositionStride);
    EXPECT_EQ(positions->size(), 257u * 257 * Sector::kPositionStride);
    const auto* bytes = static_cast<const unsigned char*>(positions->lock(0, 0, Render::VertexBuffer::kLockReadOnly));
    ASSERT_NE(bytes, nullptr);
    std::uint16_t u = 0;
    std::uint16_t v = 0;
    // Vertex in row 2, column 128: its u is 128 ÷ 256 = 0.5 and its v is 2 ÷ 256. Two unequal
    // values show up swapped coordinates.
    const std::size_t vertex = (2 * 257 + 128) * Sector::kPositionStride;
    std::memcpy(&u, bytes + vertex, 2);
    std::memcpy(&v, bytes + vertex + 2, 2);
    positions->unlock();
    EXPECT_EQ(u, Render::Skinner_Dx9_S32::toHalf(0.5f));
    EXPECT_EQ(v, Render::Skinner_Dx9_S32::toHalf(2.0f / 256.0f));
}

// A sector of 16 gives one patch; alpha 255 everywhere gives a flat box at scale y, and the
// visible's box is larger by a fifth of the half-diagonal on every side.
TEST_F(Terrains, AFlatPatchHasItsBoxAtScaleY)
{
    const auto base = unitWith(nullptr);
    TerrainDescription description;
    description.sectorSize = 16;
    description.scale = {100, 0.5f, 100, 0};
    description.baseUnit = base;
    description.heightMap =
        addFile("flat.dds", mapImage(17, 17, [](std::uint32_t, std::uint32_t) { return alpha(255); }));
    const auto terrain = loadTerrain(description);
    const Sector* sector = terrain->sector(0, 0);
    ASSERT_NE(sector, nullptr);
    ASSERT_EQ(sector->patchCount(), 1u);
    const Patch* patch = sector->patch(0);
    EXPECT_EQ(patch->units()[0]->mesh()->parts()[0].primitiveCount, 2u * 16 * 16);

    // Elements 0 to 2 are the minimum and 4 to 6 the maximum. The box takes alpha ÷ 255 times the
    // y scale, here 1 × 0.5, whereas heightAt works with the alpha value itself, up to 255 times
    // the y scale.
    const Patch::Bounds box = patch->bounds();
    EXPECT_FLOAT_EQ(box[1], 0.5f);
    EXPECT_FLOAT_EQ(box[5], 0.5f);
    EXPECT_FLOAT_EQ(box[0], 0.0f);
    EXPECT_FLOAT_EQ(box[4], 100.0f);
    EXPECT_FLOAT_EQ(box[6], 100.0f);
    EXPECT_EQ(sector->bounds(), box) << "the only patch makes the sector's bounds";

    const Visibility::AabbVisible* visible = patch->visible();
    ASSERT_NE(visible, nullptr);
    // The user data leads from a visible back to its patch, so it has to stay the patch's own
    // address.
    EXPECT_EQ(visible->userData(), patch);
    EXPECT_EQ(visible->owner(), terrain->visibilityList());
    EXPECT_TRUE(terrain->visibilityList()->contains(visible));
    EXPECT_EQ(visible->tag(), *Terrain::visibilityGroup());
    // The half extents are 50, 0 and 50, so the half-diagonal is about 70.71 and the margin about
    // 14.14. Even a flat box thereby gets some thickness in y. The margin is applied to w as well,
    // which is why w runs from -margin to margin.
    const float margin = 0.2f * std::sqrt(50.0f * 50.0f * 2);
    EXPECT_FLOAT_EQ(visible->aabb().min.x, -margin);
    EXPECT_FLOAT_EQ(visible->aabb().min.y, 0.5f - margin);
    EXPECT_FLOAT_EQ(visible->aabb().min.w, -margin);
    EXPECT_FLOAT_EQ(visible->aabb().max.z, 100.0f + margin);
    EXPECT_FLOAT_EQ(visible->aabb().max.w, margin);

    // The ground unit carries the sector's world matrix.
    const auto* world =
        dynamic_cast<const Render::MatrixParameter*>(patch->units()[0]->stateSet()->find(intern("g_World")));
    ASSERT_NE(world, nullptr);
    EXPECT_EQ(world->getValue(), sector->world());
}

// Water joins a patch whose box reaches below the water depth, and the box grows to it; grass
// joins every patch. The units go ground, grass, water.
TEST_F(Terrains, WaterJoinsPatchesBelowTheWaterDepth)
{
    // The water and grass units carry different materials, so the material of a patch's unit tells
    // which of the two it was made from.
    const auto base = unitWith(nullptr);
    const auto water = unitWith(unloadedMaterial("water.mat").get());
    const auto grass = unitWith(unloadedMaterial("grass.mat").get());
    TerrainDescription description;
    description.sectorSize = 16;
    description.sectorsAcross = 2;
    description.scale = {16, 1, 16, 0};
    description.waterDepth = 0.5f;
    description.baseUnit = base;
    description.waterUnit = water;
    description.grassUnit = grass;
    // The first sector's pixels are low (alpha 51: 0.2), the second's high (alpha 204: 0.8).
    description.heightMap = addFile("shore.dds", mapImage(33, 17, [](std::uint32_t column, std::uint32_t) {
                                        return alpha(column < 16 ? 51 : 204);
                                    }));
    const auto terrain = loadTerrain(description);

    const Patch* low = terrain->sector(0, 0)->patch(0);
    ASSERT_NE(low, nullptr);
    ASSERT_EQ(low->units().size(), 3u);
    std::vector<Unit*> collected;
    low->collectUnits(collected);
    // With all three kinds present, the collected list and the patch's own list are the same.
    EXPECT_EQ(collected, low->units()) << "ground, grass, water";
    EXPECT_EQ(low->units()[2]->material(), water->material());
    EXPECT_EQ(low->units()[1]->material(), grass->material());
    EXPECT_EQ(low->units()[2]->mesh(), low->units()[0]->mesh()) << "the water shares the patch's mesh";
    EXPECT_FLOAT_EQ(low->bounds()[1], 0.2f);
    EXPECT_FLOAT_EQ(low->bounds()[5], 0.5f) << "grown to the water depth";

    const Patch* high = terrain->sector(1, 0)->patch(0);
    ASSERT_NE(high, nullptr);
    ASSERT_EQ(high->units().size(), 2u);
    // collectUnits is given an emptied vector so that the first patch's units do not mix with
    // these.
    collected.clear();
    high->collectUnits(collected);
    // The collected list keeps a fixed place for each kind, so a patch without water gives null in
    // the third place, while units() simply has two entries. Code that walks the collected list
    // has to expect null.
    EXPECT_EQ(collected, (std::vector<Unit*>{high->units()[0], high->units()[1], nullptr}));
    EXPECT_FLOAT_EQ(high->bounds()[1], 0.8f);
    EXPECT_FLOAT_EQ(high->bounds()[5], 0.8f);
    EXPECT_FLOAT_EQ(high->bounds()[0], 16.0f) << "the second sector stands one scale x further";

    EXPECT_FALSE(terrain->isReady()) << "the water and grass materials have not loaded";
}

// Masks (0, 5): the ground unit goes into every batch, the second unit into batches 0 and 2, and
// a unit without a mask of its own into every batch. The terrain's cull submits every patch the
// list finds.
TEST_F(Terrains, UnitsGoIntoTheBatchesOfTheirMasks)
{
    const auto base = unitWith(nullptr);
    const auto water = unitWith(unloadedMaterial("water.mat").get());
    const auto grass = unitWith(unloadedMaterial("grass.mat").get());
    TerrainDescription description;
    description.sectorSize = 16;
    description.sectorsAcross = 2;
    description.scale = {16, 1, 16, 0};
    // Far above the ground, whose alpha is 0 everywhere, so both patches get water and hold three
    // units.
    description.waterDepth = 300.0f;
    description.baseUnit = base;
    description.waterUnit = water;
    description.grassUnit = grass;
    // The masks go by the unit's place: 0 for the ground, 5 for the grass, none for the water. Bit
    // n stands for batch n, so 5, binary 101, names batches 0 and 2. A mask of 0 means every
    // batch, not none.
    description.passMasks = {0, 5};
    description.heightMap =
        addFile("low.dds", mapImage(33, 17, [](std::uint32_t, std::uint32_t) { return alpha(0); }));
    const auto terrain = loadTerrain(description);

    PlainBatch batches[3];
    Render::Batch* const list[] = {&batches[0], &batches[1], &batches[2]};
    Patch* patch = terrain->sector(0, 0)->patch(0);
    ASSERT_EQ(patch->units().size(), 3u);
    // The result counts the patch once, not its three units.
    EXPECT_EQ(patch->submit(list, terrain->passMasks()), 1u);
    const std::vector<Unit*>& units = patch->units();
    // The units a batch holds, in the order they arrived, as plain pointers that can be compared
    // with the patch's list.
    const auto held = [&](std::size_t batch) {
        std::vector<Unit*> found;
        for (const auto& unit : batches[batch].units()) {
            found.push_back(unit.get());
        }
        return found;
    };
    EXPECT_EQ(held(0), (std::vector<Unit*>{units[0], units[1], units[2]}));
    EXPECT_EQ(held(1), (std::vector<Unit*>{units[0], units[2]}));
    EXPECT_EQ(held(2), (std::vector<Unit*>{units[0], units[1], units[2]}));

    // A mask bit past the batches given names no batch.
    for (PlainBatch& batch : batches) {
        // Batches keep what they were given, so they are emptied before the next submission is
        // counted.
        batch.clear();
    }
    // Only two batches are passed. The ground's mask has just bit 31, which names neither of them,
    // and since it is not 0 it does not mean every batch either, so the ground goes nowhere. The
    // grass keeps bit 0, and the water's 0 sends it to both.
    const std::uint32_t wide[] = {0x80000000u, 0x80000001u, 0};
    patch->submit(std::span<Render::Batch* const>(list, 2), wide);
    EXPECT_EQ(held(0), (std::vector<Unit*>{units[1], units[2]}));
    EXPECT_EQ(held(1), (std::vector<Unit*>{units[2]}));
    EXPECT_TRUE(batches[2].isEmpty());

    for (PlainBatch& batch : batches) {
        batch.clear();
    }
    // A flat projection that sees x and y within 100 of the origin: both patches.
    kit::Matrix4 flat = kit::identity4();
    flat[0] = 0.01f;
    flat[5] = 0.01f;
    flat[10] = 0.0f;
    flat[14] = 0.5f;
    terrain->setCullMatrixA(kit::identity4());
    terrain->setCullMatrixB(flat);
    // Matrix A is the view and matrix B the projection, and both are set before the cull. The
    // cull's result counts patches.
    EXPECT_EQ(terrain->cull(list), 2u);
    EXPECT_EQ(terrain->sector(1, 0)->submitAll(list, terrain->passMasks()), 1u);
    // Three patch submissions of three units each make 9. Batch 1 is left out by the grass mask
    // and gets two units each time, which makes 6.
    EXPECT_EQ(batches[0].units().size(), 9u) << "both patches by the cull, the second again by its sector";
    EXPECT_EQ(batches[1].units().size(), 6u);

    kit::Matrix4 view = kit::identity4();
    view[3] = 5.0f;
    terrain->setCullMatrixA(view);
    terrain->setCullMatrixB(kit::identity4());
    EXPECT_EQ(terrain->cullState()->view(), view);
    EXPECT_EQ(terrain->cullState()->projection(), kit::identity4());
    // Setting the matrices only stores them and marks the cull state stale; no cull has run since.
    EXPECT_TRUE(terrain->cullState()->isStale());
}

// The terrain culls through its visibility list: a camera over the second sector that looks
// away from the first submits only the second's patch.
TEST_F(Terrains, ACameraTurnedAwayFromHalfTheSectorsSubmitsOnlyTheOthers)
{
    const auto base = unitWith(nullptr);
    TerrainDescription description;
    description.sectorSize = 16;
    description.sectorsAcross = 2;
    description.scale = {16, 1, 16, 0};
    description.baseUnit = base;
    description.heightMap =
        addFile("halves.dds", mapImage(33, 17, [](std::uint32_t, std::uint32_t) { return alpha(10); }));
    const auto terrain = loadTerrain(description);
    const Patch* first = terrain->sector(0, 0)->patch(0);
    const Patch* second = terrain->sector(1, 0)->patch(0);
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);

    // A camera placement and the ground units that must reach the batch; the expected count of
    // patches equals their number, as each patch here has a single unit.
    struct Case {
        const char* name;
        Render::Vector4 eye;
        Render::Vector4 target;
        std::vector<const Unit*> submitted;
    };
    // The sectors cover x from 0 to 16 and 16 to 32, and the visibles' margin of 0.2 × √128, about
    // 2.26, widens each box. From x = 26 looking along +x the first box ends behind the camera at
    // 18.26; from x = 6 looking along -x the second begins behind it at 13.74. The downward target
    // is half a unit off in z so that the view direction is not exactly vertical.
    const std::vector<Case> cases = {
        {"over the second sector looking along +x", {26, 5, 8, 1}, {60, 0, 8, 1}, {second->units()[0]}},
        {"over the first sector looking along -x", {6, 5, 8, 1}, {-30, 0, 8, 1}, {first->units()[0]}},
        {"high above both looking down", {16, 200, 8, 1}, {16, 0, 8.5f, 1}, {first->units()[0], second->units()[0]}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Render::Camera camera;
        camera.position = c.eye;
        camera.target = c.target;
        camera.setPerspective(60.0f, 4.0f / 3.0f, 0.5f, 500.0f);
        // The view has to be rebuilt after position and target are set and before it is handed to
        // the terrain.
        camera.updateView();
        terrain->setCullMatrixA(camera.view);
        terrain->setCullMatrixB(camera.projection);

        PlainBatch batch;
        Render::Batch* const list[] = {&batch};
        EXPECT_EQ(terrain->cull(list), c.submitted.size());
        std::vector<const Unit*> units;
        for (const auto& unit : batch.units()) {
            units.push_back(unit.get());
        }
        // Both lists are sorted by address because the order in which the cull visits the patches
        // is not under test.
        std::sort(units.begin(), units.end());
        std::vector<const Unit*> expected = c.submitted;
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(units, expected);
    }
}

// A terrain loaded before its map has no patches; the map's arrival reads it and builds them.
TEST_F(Terrains, SectorsAreBuiltWhenTheMapArrives)
{
    const auto base = unitWith(nullptr);
    TerrainDescription description;
    description.sectorSize = 16;
    description.scale = {16, 1, 16, 0};
    description.baseUnit = base;
    description.heightMap =
        addFile("later.dds", mapImage(17, 17, [](std::uint32_t, std::uint32_t) { return alpha(40); }));
    description.blendMap =
        addFile("blend.dds", mapImage(17, 17, [](std::uint32_t, std::uint32_t) { return 0xFF00FF00u; }));
    // Loaded by hand, since loadTerrain would tick until the height map is there and the state
    // before its arrival could not be seen.
    const auto terrain = device->create<Terrain>();
    ASSERT_TRUE(terrain);
    EXPECT_TRUE(terrain->load(device.get(), description));
    EXPECT_EQ(terrain->sector(0, 0)->patchCount(), 0u) << "the maps are still loading";
    EXPECT_FALSE(terrain->isReady());

    ASSERT_TRUE(tickUntil([&] { return terrain->sector(0, 0)->patchCount() != 0; }));
    EXPECT_FALSE(terrain->isReady()) << "the base unit has no material";
    const Sector* sector = terrain->sector(0, 0);
    EXPECT_EQ(sector->patchCount(), 1u);
    // One colour buffer for the blend map and none for the overlay map, which was not given.
    // Together with the position buffer that makes the two streams of the patch's mesh.
    ASSERT_EQ(sector->colourBuffers().size(), 1u) << "the blend map's colours";
    EXPECT_EQ(sector->patch(0)->units()[0]->mesh()->streamCount(), 2u);
    EXPECT_EQ(terrain->mapPixels(Terrain::BlendMap).size(), 17u * 17);
    EXPECT_TRUE(terrain->mapPixels(Terrain::OverlayMap).empty());
    // A map number outside the valid range gives an empty list rather than an error.
    EXPECT_TRUE(terrain->mapPixels(7).empty());
}

// A reloaded map is read again and refills the sectors' buffers in place: the patches and their
// buffers stay.
TEST_F(Terrains, AReloadedMapRefillsTheSectorsInPlace)
{
    const auto base = unitWith(nullptr);
    TerrainDescription description;
    description.sectorSize = 16;
    description.scale = {16, 1, 16, 0};
    description.baseUnit = base;
    description.heightMap =
        addFile("moving.dds", mapImage(17, 17, [](std::uint32_t, std::uint32_t) { return alpha(10); }));
    description.blendMap =
        addFile("paint.dds", mapImage(17, 17, [](std::uint32_t, std::uint32_t) { return 0xFF0000FFu; }));
    const auto terrain = loadTerrain(description);
    Sector* sector = terrain->sector(0, 0);
    ASSERT_EQ(sector->patchCount(), 1u);
    // These addresses are kept to be compared after the reloads; equal addresses show that the
    // objects were refilled and not replaced.
    const Patch* patch = sector->patch(0);
    const Render::VertexBuffer* positions = sector->positionBuffer();
    ASSERT_EQ(sector->colourBuffers().size(), 1u);
    const Render::VertexBuffer* colours = sector->colourBuffers()[0].get();
    // A row has 17 vertices, so index 20 is row 1, column 3, the pixel that the new map sets
    // apart.
    EXPECT_EQ(heightColours(*sector)[20], alpha(10));
    EXPECT_FLOAT_EQ(terrain->heightAt(2.0f, 2.0f), 10.0f);

    // Only pixel (3, 1) gets 77. The point (2, 2) polled below lies elsewhere and reads 99, so it
    // shows that the new map is in, while the 77 later shows that each pixel reached its own
    // vertex.
    replaceAndReload("moving.dds", mapImage(17, 17, [](std::uint32_t column, std::uint32_t row) {
                         return alpha(column == 3 && row == 1 ? 77 : 99);
                     }));
    // The first reload is waited for before the second starts, so each wait observes one map.
    ASSERT_TRUE(tickUntil([&] { return terrain->heightAt(2.0f, 2.0f) == 99.0f; }));
    replaceAndReload("paint.dds", mapImage(17, 17, [](std::uint32_t, std::uint32_t) { return 0xFFFF0000u; }));
    ASSERT_TRUE(tickUntil([&] { return terrain->mapPixels(Terrain::BlendMap)[0] == 0xFFFF0000u; }));

    EXPECT_EQ(sector->patchCount(), 1u);
    EXPECT_EQ(sector->patch(0), patch) << "patches are made once";
    EXPECT_EQ(sector->positionBuffer(), positions);
    ASSERT_EQ(sector->colourBuffers().size(), 1u) << "the blend map's buffer is refilled, not added again";
    EXPECT_EQ(sector->colourBuffers()[0].get(), colours);
    const std::vector<std::uint32_t> refilled = heightColours(*sector);
    ASSERT_EQ(refilled.size(), 17u * 17);
    EXPECT_EQ(refilled[17 + 3], alpha(77));
    EXPECT_EQ(refilled[21], alpha(99));
}

// Without textures of their own, the sectors take the texture that the base unit's material
// holds under the primary sampler name once the material has loaded, also when it had loaded
// before the maps.
TEST_F(Terrains, SectorsDrawTheBaseMaterialsTextureOnceItHasLoaded)
{
    // The same texture object is stored in the materials and expected back from the sectors, so
    // comparing pointers is enough.
    const auto texture = device->create<Render::Texture>(addFile("grassland.dds", TestSupport::ddsFile({4, 4})));
    ASSERT_TRUE(texture);
    const std::uint32_t hills =
        addFile("hills.dds", mapImage(33, 33, [](std::uint32_t, std::uint32_t) { return alpha(9); }));
    // Checks each of the four sectors twice: the texture it reports, and the parameter in its
    // ground unit's state set, which is what gets drawn with. The assertions inside leave only
    // this lambda when they fail, not the test.
    const auto sectorsDrawIt = [&](const Terrain& terrain) {
        for (std::int32_t row = 0; row < 2; ++row) {
            for (std::int32_t column = 0; column < 2; ++column) {
                const Sector* sector = terrain.sector(column, row);
                ASSERT_NE(sector, nullptr);
                EXPECT_EQ(sector->texture(), texture.get());
                ASSERT_EQ(sector->patchCount(), 1u);
                const auto* parameter = dynamic_cast<const Render::TextureParameter*>(
                    sector->patch(0)->units()[0]->stateSet()->find(intern("g_sectorTexture")));
                ASSERT_NE(parameter, nullptr) << column << ", " << row;
                EXPECT_EQ(parameter->getValue(), texture.get());
            }
        }
    };
    // Gives both halves of the test the same terrain, so that only the base unit and the height
    // map differ.
    const auto describe = [&](Unit* base, std::uint32_t heightMap) {
        TerrainDescription description;
        description.sectorSize = 16;
        description.sectorsAcross = 2;
        description.sectorsDown = 2;
        description.scale = {16, 1, 16, 0};
        description.baseUnit = base;
        description.primarySampler = intern("g_sectorTexture");
        description.heightMap = heightMap;
        return description;
    };

    // The material loads after the maps.
    const auto material = device->create<Render::Material>(materialFile("g_sectorTexture", texture.get()));
    ASSERT_TRUE(material);
    const auto base = unitWith(material.get());
    const auto terrain = loadTerrain(describe(base.get(), hills));
    // The patches already exist while the material is unloaded, so the texture has to reach units
    // that were made without it.
    ASSERT_EQ(terrain->sector(1, 1)->patchCount(), 1u);
    EXPECT_FALSE(terrain->isReady());
    EXPECT_EQ(terrain->sector(0, 0)->texture(), nullptr);
    ASSERT_TRUE(material->requestLoad());
    ASSERT_TRUE(tickUntil([&] { return terrain->isReady(); }));
    sectorsDrawIt(*terrain);

    // The material had loaded before the maps (a map of its own, not loaded yet).
    const std::uint32_t valley =
        addFile("valley.dds", mapImage(33, 33, [](std::uint32_t, std::uint32_t) { return alpha(2); }));
    const auto loaded = materialWithTexture("g_sectorTexture", texture.get());
    // With the material loaded beforehand there is no later load to trigger the hand-over, so the
    // terrain has to take the texture when its sectors are built.
    const auto early = loadTerrain(describe(unitWith(loaded.get()).get(), valley));
    ASSERT_TRUE(tickUntil([&] { return early->isReady(); }));
    sectorsDrawIt(*early);
}

// Sectors with textures of their own give them to their ground units.
TEST_F(Terrains, SectorsWithTexturesOfTheirOwnDrawThem)
{
    const std::uint32_t east = addFile("east.dds", TestSupport::ddsFile({4, 4}, 3));
    const std::uint32_t west = addFile("west.dds", TestSupport::ddsFile({4, 4}, 7));
    // The material holds a third texture, so a sector that fell back to the material's texture
    // would show neither west nor east.
    const auto placeholder = device->create<Render::Texture>(addFile("placeholder.dds", TestSupport::ddsFile({4, 4})));
    const auto material = materialWithTexture("g_sectorTexture", placeholder.get());
    const auto base = unitWith(material.get());
    TerrainDescription description;
    description.sectorSize = 16;
    description.sectorsAcross = 2;
    description.scale = {16, 1, 16, 0};
    description.baseUnit = base;
    description.primarySampler = intern("g_sectorTexture");
    // One texture for each sector in grid order: west for column 0 and east for column 1.
    description.sectorTextures = {west, east};
    description.heightMap =
        addFile("ridge.dds", mapImage(33, 17, [](std::uint32_t, std::uint32_t) { return alpha(9); }));
    const auto terrain = loadTerrain(description);
    // The height map alone is not enough here; the sector textures are looked at only once the
    // terrain reports itself ready.
    ASSERT_TRUE(tickUntil([&] { return terrain->isReady(); }));

    const std::uint32_t keys[] = {west, east};
    for (std::int32_t column = 0; column < 2; ++column) {
        const Sector* sector = terrain->sector(column, 0);
        EXPECT_FALSE(sector->hasNoOwnTexture());
        ASSERT_NE(sector->texture(), nullptr);
        EXPECT_EQ(sector->texture()->id(), keys[column]);
        const auto* parameter = dynamic_cast<const Render::TextureParameter*>(
            sector->patch(0)->units()[0]->stateSet()->find(intern("g_sectorTexture")));
        ASSERT_NE(parameter, nullptr);
        // The parameter has the name found in the base material but must hold the sector's own
        // texture, so neighbouring ground units cannot be sharing one parameter.
        EXPECT_EQ(parameter->getValue(), sector->texture());
    }
}

} // namespace
