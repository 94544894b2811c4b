// Batches and units, and the patching of cached command buffers when resources reload.
#include "ResourceFixture.h"

#include "core/StringDatabase.h"
#include "core/Vfs/FsNode.h"
#include "render/Batch.h"
#include "render/CommandBufferPatchMgr.h"
#include "render/CommandBufferPatcher_Dx9.h"
#include "render/MatrixParameter.h"
#include "render/Mesh.h"
#include "render/Resources/DeviceDataManagers.h"
#include "render/Unit.h"
#include "render/VectorParameter.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace {

using RenderTest::ResourceFixture;

// The device-independent batch; instancing belongs to the device's form.
class PlainBatch : public Render::Batch {
public:
    bool buildInstancing(std::uint32_t, Render::Device*) override { return true; }
};

class Batches : public ResourceFixture {
protected:
    // A unit whose "g_World" stands at the translation (none: no "g_World").
    Core::RefPtr<Render::Unit> unitAt(std::optional<std::array<float, 3>> at)
    {
        auto unit = device->create<Render::Unit>();
        EXPECT_TRUE(unit);
        if (at) {
            // The sixteen floats lie row by row, so the fourth column is at 3, 7 and 11: the point
            // {3, 4, 0} puts 3, 4 and 0 there.
            kit::Matrix4 world = kit::identity4();
            // The translation is the fourth column.
            world[3] = (*at)[0];
            world[7] = (*at)[1];
            world[11] = (*at)[2];
            // The state set holds its own reference, since the one from makeRef ends with this
            // statement.
            unit->stateSet()->add(Core::makeRef<Render::MatrixParameter>("g_World", world).get());
        }
        return unit;
    }

    // Gives the units in the batch's present order. The pointers carry no reference, so they hold
    // good only while the batch or the caller keeps the units.
    static std::vector<Render::Unit*> order(const Render::Batch& batch)
    {
        std::vector<Render::Unit*> units;
        for (const auto& unit : batch.units()) {
            units.push_back(unit.get());
        }
        return units;
    }
};

TEST_F(Batches, UnitsSortNearestFirstAndAUnitWithoutWorldLast)
{
    struct Case {
        const char* what;
        std::array<float, 3> point;
    };
    // From the origin the distances are 1, 3 and 5. From {-2, 0, 0} they are about 2.24, 3.61 and
    // 6.40, so both points call for the same order.
    const Case cases[] = {{"from the origin", {0, 0, 0}}, {"from further along the axis", {-2, 0, 0}}};
    for (const Case& c : cases) {
        PlainBatch batch;
        const auto nowhere = unitAt(std::nullopt);
        const auto five = unitAt(std::array<float, 3>{3, 4, 0});
        const auto one = unitAt(std::array<float, 3>{0, 0, 1});
        const auto three = unitAt(std::array<float, 3>{0, -3, 0});
        // The units go in so that neither the order of adding nor its reverse is the expected
        // result, and the one without a world matrix, which must end up last, goes in first.
        for (const auto* unit : {nowhere.get(), five.get(), one.get(), three.get()}) {
            batch.add(const_cast<Render::Unit*>(unit));
        }
        // A null unit is ignored, as the count of 4 below shows.
        batch.add(nullptr);
        EXPECT_EQ(batch.sortByDistance(c.point), 4u) << c.what;
        const std::vector<Render::Unit*> expected{one.get(), three.get(), five.get(), nowhere.get()};
        EXPECT_EQ(order(batch), expected) << c.what;
    }

    PlainBatch single;
    EXPECT_TRUE(single.isEmpty());
    const auto alone = unitAt(std::array<float, 3>{9, 9, 9});
    single.add(alone.get());
    EXPECT_FALSE(single.isEmpty());
    EXPECT_EQ(single.sortByDistance({0, 0, 0}), 1u);
    EXPECT_EQ(order(single), std::vector<Render::Unit*>{alone.get()});
    // One reference is the test's and one the batch's; clear gives the batch's back.
    EXPECT_EQ(alone->referenceCount(), 2u);
    single.clear();
    EXPECT_TRUE(single.isEmpty());
    EXPECT_EQ(alone->referenceCount(), 1u);
}

// A longer list in a shuffled order comes out sorted.
TEST_F(Batches, AShuffledListSortsByDistance)
{
    PlainBatch batch;
    std::vector<Core::RefPtr<Render::Unit>> units;
    // The value 2 appears twice, so the sort also meets equal distances. All points lie on the
    // positive x axis, where the distance from the origin is x itself.
    for (const float x : {7.0f, 2.0f, 9.0f, 2.0f, 0.5f, 11.0f, 4.0f, 3.0f, 8.0f, 1.0f}) {
        units.push_back(unitAt(std::array<float, 3>{x, 0, 0}));
        batch.add(units.back().get());
    }
    batch.sortByDistance({0, 0, 0});
    // Starts below any distance, so the first unit passes the comparison.
    float last = -1.0f;
    for (Render::Unit* unit : order(batch)) {
        // The cast relies on unitAt having stored a MatrixParameter under this name. Element 3 is
        // the x translation, and the comparison lets equal neighbours through.
        const auto* world =
            static_cast<const Render::MatrixParameter*>(unit->stateSet()->find(Core::StringDatabase::instance()->intern(
                "g_World")));
        EXPECT_LE(last, world->getValue()[3]);
        last = world->getValue()[3];
    }
}

// A batch is ready when every unit's mesh, state set and loaded material data are; the first
// unit that is not ends the check.
TEST_F(Batches, ABatchIsReadyWhenEveryUnitsMeshStatesAndMaterialAre)
{
    auto ready = device->create<Render::Mesh>();
    // With no streams the mesh has nothing to wait for, while the other one announces a stream it
    // never gets.
    ready->setStreamCount(0);
    auto waiting = device->create<Render::Mesh>();
    waiting->setStreamCount(1); // its stream is missing
    // No load is requested for the material, so it has no data throughout the test.
    const auto material = device->create<Render::Material>(addFile("none.mat", {0}));
    ASSERT_TRUE(material);

    const auto first = unitAt(std::nullopt);
    first->setMesh(ready.get());
    first->setMaterial(material.get());
    PlainBatch batch;
    batch.add(first.get());
    EXPECT_TRUE(batch.isReady()) << "a material without loaded data counts as ready";

    const auto second = unitAt(std::nullopt);
    second->setMesh(waiting.get());
    second->setMaterial(material.get());
    // The second unit differs from the first only in its mesh, so the missing stream alone turns
    // the result. As the first unit is ready, the check has to go on past it.
    batch.add(second.get());
    EXPECT_FALSE(batch.isReady());

    // Copying a unit takes its parameters, mesh and material.
    const auto copy = unitAt(std::array<float, 3>{1, 2, 3});
    copy->copyFrom(*first);
    EXPECT_EQ(copy->mesh(), ready.get());
    EXPECT_EQ(copy->material(), material.get());
    // The copy began with one parameter, "g_World", and the source has none. Copying therefore
    // replaces the set rather than merging into it.
    EXPECT_EQ(copy->stateSet()->count(), 0u) << "the other unit's (empty) parameters replace its own";
    // The three references are the test's own, the first unit's and the copy's. Setting a null
    // mesh gives the copy's back.
    EXPECT_EQ(ready->referenceCount(), 3u);
    copy->setMesh(nullptr);
    EXPECT_EQ(ready->referenceCount(), 2u);
}

// --- Command-buffer patching ---

class Patching : public ResourceFixture {
protected:
    // The words count up from the given start, so rasterFile(10) holds 10 to 14. A record that is
    // shifted or only partly rewritten would show in the comparison.
    static std::vector<char> rasterFile(std::uint32_t first)
    {
        std::vector<char> bytes;
        for (std::uint32_t i = 0; i < Render::RasterData::kWordCount; ++i) {
            put(bytes, first + i);
        }
        return bytes;
    }

    // The state is returned with its load finished, because a command buffer records the loaded
    // data. A failed load is reported as a test failure, but the state is still returned.
    Core::RefPtr<Render::PipelineState_Dx9<Render::RasterData>> loadedRaster(std::uint32_t hash)
    {
        auto state = device->create<Render::PipelineState_Dx9<Render::RasterData>>(hash);
        EXPECT_TRUE(state && state->requestLoad() && loadEnded(*state));
        return state;
    }

    // The raster record's words as the buffer holds them.
    static std::vector<std::uint32_t> recordedRaster(const Render::CommandBuffer_Dx9& buffer)
    {
        // The record's place comes from the buffer's own patch list, not from a fixed offset. Only
        // the first raster patch is read, which is enough for buffers that record one raster
        // state; without a patch the result is empty. The words are copied, so a later patch does
        // not alter a result already taken.
        const auto patches = buffer.patches(Render::CommandBuffer_Dx9::PatchRasterState);
        if (patches.empty()) {
            return {};
        }
        const auto words = buffer.words().subspan(patches[0].wordIndex, Render::RasterData::kWordCount);
        return {words.begin(), words.end()};
    }

    // Puts a new file in the place of one at the root of the tree. Notifications are suspended
    // while the old node is removed and resumed before addFile, so the removal itself is not
    // announced. A failed ASSERT leaves just this helper, not the calling test.
    void replaceFile(const std::string& name, const std::vector<char>& bytes)
    {
        tree->suspendNotifications();
        Core::FsNode* old = tree->findNode(("/" + name).c_str());
        ASSERT_NE(old, nullptr);
        ASSERT_TRUE(Core::FsNode::removeChild(tree->root(), old));
        tree->resumeNotifications();
        addFile(name, bytes);
    }
};

// One entry per (kind, patcher) under a key; a reload writes the new record into the buffer.
TEST_F(Patching, AReloadedStatePatchesTheBufferOnce)
{
    const std::uint32_t hash = addFile("cull.rasterstate", rasterFile(10));
    const auto raster = loadedRaster(hash);
    const auto manager = Core::makeRef<Render::CommandBufferPatchMgr>();
    const auto patcher = Core::makeRef<Render::CommandBufferPatcher_Dx9>(device.get(), manager.get());
    const auto buffer = Core::makeRef<Render::CommandBuffer_Dx9>();
    // The data is recorded together with its key, the file's hash, and the patcher registers and
    // patches by that key.
    buffer->setRasterState(Render::RasterStateDataManager::dataOf(*raster), hash);
    patcher->setCommandBuffer(buffer.get());
    // Giving the patcher its buffer has already registered it under this key, as the alias test
    // shows. Registering the same kind and patcher again must not add a second entry.
    manager->registerPatcher(hash, Render::CommandBuffer_Dx9::PatchRasterState, patcher.get());
    ASSERT_EQ(manager->entries(hash).size(), 1u);
    EXPECT_EQ(recordedRaster(*buffer), (std::vector<std::uint32_t>{10, 11, 12, 13, 14}));

    replaceFile("cull.rasterstate", rasterFile(20));
    ASSERT_TRUE(raster->manager()->reload(hash));
    // The new data arrives during later ticks, so the test waits for the first word before
    // comparing the whole record. Nothing here calls patch: the reload alone has to lead to it.
    EXPECT_TRUE(tickUntil([&] { return recordedRaster(*buffer).front() == 20; }));
    EXPECT_EQ(recordedRaster(*buffer), (std::vector<std::uint32_t>{20, 21, 22, 23, 24}));

    // Another buffer takes the registrations with it; none leaves none.
    patcher->setCommandBuffer(nullptr);
    EXPECT_TRUE(manager->entries(hash).empty());
}

// A buffer that recorded a resource under another key registers under the alias and is patched
// through it.
TEST_F(Patching, AnAliasRegistersAndPatchesUnderTheSecondKey)
{
    const std::uint32_t recorded = addFile("old.rasterstate", rasterFile(1));
    const std::uint32_t live = addFile("new.rasterstate", rasterFile(30));
    const auto oldState = loadedRaster(recorded);
    const auto newState = loadedRaster(live);
    const auto manager = Core::makeRef<Render::CommandBufferPatchMgr>();
    auto patcher = Core::makeRef<Render::CommandBufferPatcher_Dx9>(device.get(), manager.get());
    // The alias is in place before the buffer arrives, so the registration goes to the live key
    // and the recorded key stays without an entry.
    patcher->addAlias(recorded, live);
    const auto buffer = Core::makeRef<Render::CommandBuffer_Dx9>();
    buffer->setRasterState(Render::RasterStateDataManager::dataOf(*oldState), recorded);
    patcher->setCommandBuffer(buffer.get());
    EXPECT_TRUE(manager->entries(recorded).empty());
    ASSERT_EQ(manager->entries(live).size(), 1u);

    patcher->patch(live, Render::CommandBuffer_Dx9::PatchRasterState);
    // The buffer recorded words starting at 1; patching under the live key writes the new state's
    // data, starting at 30, over them.
    EXPECT_EQ(recordedRaster(*buffer).front(), 30u);

    // A patcher that goes takes its entries with it.
    patcher.reset();
    EXPECT_TRUE(manager->entries(live).empty());
    EXPECT_EQ(buffer->referenceCount(), 1u);
}

// When the device is lost the buffer lets its default-pool objects go.
TEST_F(Patching, ALostDeviceEmptiesTheBuffersDefaultPoolObjects)
{
    IDirect3DTexture9* target = nullptr;
    ASSERT_EQ(device->d3dDevice()->CreateTexture(4, 4, 1, D3DUSAGE_RENDERTARGET, D3DFMT_A8R8G8B8, D3DPOOL_DEFAULT,
                                                 &target, nullptr),
              S_OK);
    const auto manager = Core::makeRef<Render::CommandBufferPatchMgr>();
    const auto patcher = Core::makeRef<Render::CommandBufferPatcher_Dx9>(device.get(), manager.get());
    const auto buffer = Core::makeRef<Render::CommandBuffer_Dx9>();
    // The texture is passed in directly, and 0x1234 serves merely as its key; this test loads no
    // resource under it.
    buffer->setTexture(0, target, 0x1234);
    patcher->setCommandBuffer(buffer.get());
    EXPECT_EQ(manager->entries(0x1234).size(), 1u);
    // The test drops its own reference before the loss. Direct3D 9 cannot reset a device while
    // default-pool objects remain, so the buffer must not hold on to the texture either.
    safeRelease(target);

    device->onDeviceLost();
    const auto patches = buffer->patches(Render::CommandBuffer_Dx9::PatchTexture);
    // The patch entry outlives the texture: the place in the stream stays known while its word is
    // 0.
    ASSERT_EQ(patches.size(), 1u);
    EXPECT_EQ(buffer->words()[patches[0].wordIndex], 0u) << "the texture is gone from the stream";
    device->onDeviceReset();
}

} // namespace
