// Frame building: the cached command buffers of the batches, rebuilt only when what went into them
// changed, and the batches' instanced draws.
#include "MaterialFixture.h"
#include "support/DdsFile.h"
#include "support/RecordedReports.h"
#include "support/ReplacedInstance.h"

#include "core/Hash.h"
#include "core/StringDatabase.h"
#include "platform/kit/ArrayStreamWriter.h"
#include "render/Batch_Dx9.h"
#include "render/CommandBuffer_Dx9.h"
#include "render/Context.h"
#include "render/DeviceObjects/MaterialData.h"
#include "render/FrameBuilder_Dx9.h"
#include "render/MatrixParameter.h"
#include "render/Mesh_Dx9.h"
#include "render/ParameterTypes.h"
#include "render/RefParameter.h"
#include "render/TextureParameter.h"
#include "render/Unit.h"
#include "render/VectorParameter.h"
#include "render/VertexInstanceShaderParameter.h"
#include "services/serialization/Archives/Binary/BinaryOutArchive.h"
#include "services/serialization/TypeLibrary.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <optional>
#include <string>
#include <vector>

namespace {

using RenderTest::MaterialFixture;
using Counter = Render::CommandBuffer_Dx9::Counter;

// Supplies the pieces of a frame, from mesh to unit to batch to pass, and render() to run one.
// Tests then compare the frame's counters and the device call log with what the change since the
// last frame should have cost.
class FrameBuilding : public MaterialFixture {
protected:
    void SetUp() override
    {
        MaterialFixture::SetUp();
        mesh = makeMesh("quad");
    }

    void TearDown() override
    {
        // Released while the device still exists; the base TearDown comes after.
        mesh.reset();
        MaterialFixture::TearDown();
    }

    // Parameters are looked up in a state set by the interned pointer, so names passed to find()
    // go through here.
    const char* intern(const char* text) { return Core::StringDatabase::instance()->intern(text); }

    // A ready triangle-list mesh of positions and texture coordinates: four vertices, two triangles.
    Core::RefPtr<Render::Mesh> makeMesh(const char* name)
    {
        const auto buffer = device->createVertexBuffer(name, {0x0002, 0x0501}, 4, 0);
        auto made = device->create<Render::Mesh>();
        made->setStreamCount(1);
        made->setStream(0, buffer.get());
        made->setPartCount(1);
        // The last argument is the number of triangles, which the statistics pick up: three
        // instances of this mesh count as 3 * 2 = 6 triangles.
        made->setPart(0, 0, 4, 0, 2);
        // A mesh becomes ready only after some ticks. Waiting here keeps that out of the tests'
        // frames, where a mesh that is not ready would change the counters.
        EXPECT_TRUE(tickUntil([&] { return made->isReady(); }));
        return made;
    }

    // A unit of the mesh whose "g_World" is the identity moved along x.
    Core::RefPtr<Render::Unit> makeUnit(float x, Render::Mesh* of = nullptr)
    {
        auto unit = device->create<Render::Unit>();
        // Without a mesh of its own the unit draws the fixture's, so units made with the default
        // share one mesh.
        unit->setMesh(of != nullptr ? of : mesh.get());
        kit::Matrix4 world = kit::identity4();
        // Element 3 of the sixteen floats is the x translation. Tests find a unit again by this
        // value, both in the shader constants and in the instance data.
        world[3] = x;
        unit->stateSet()->add(Core::makeRef<Render::MatrixParameter>("g_World", world).get());
        return unit;
    }

    // Units go in by the order of the list. Tests that look at the output list or at the instance
    // data depend on it.
    Core::RefPtr<Render::Batch> makeBatch(std::initializer_list<Render::Unit*> units)
    {
        auto batch = device->create<Render::Batch>();
        for (Render::Unit* unit : units) {
            batch->add(unit);
        }
        return batch;
    }

    Core::RefPtr<Render::Context> makePass(const char* name, std::initializer_list<Render::Batch*> batches)
    {
        auto pass = device->create<Render::Context>();
        pass->init(device.get(), 0, name, true);
        for (Render::Batch* batch : batches) {
            pass->push(batch);
        }
        return pass;
    }

    // A loaded material of one empty entry.
    Core::RefPtr<Render::Material> makeMaterial(const char* name)
    {
        const auto data = Core::makeRef<Render::MaterialData>();
        data->add(intern("main"), Core::makeRef<Render::StateSet>().get());
        data->setDefault(nullptr);
        std::vector<std::uint8_t> bytes{0};
        kit::ArrayStreamWriter stream(bytes);
        Serialization::BinaryOutArchive out(stream);
        // The device must be known to the archive as an import before the data is saved.
        out.registerImport(device.get());
        data->saveArchive(out);
        auto material = device->create<Render::Material>(addFile(name, {bytes.begin(), bytes.end()}));
        // The conditions run left to right and stop at the first failure, so a null material is
        // never asked to load. Tests get the material loaded, which buildInstancing requires of
        // its units.
        EXPECT_TRUE(material && material->requestLoad() && tickUntil([&] { return material->isLoaded(); }));
        return material;
    }

    // Runs one frame of the passes; its statistics.
    const std::array<std::uint32_t, 23>& render(std::initializer_list<Render::Context*> passes)
    {
        // Clearing the log first means that logCount() after a call counts the calls of that one
        // frame.
        d3d::callLog().clear();
        device->beginFrame();
        for (Render::Context* pass : passes) {
            device->submit(pass);
        }
        device->endFrame();
        // This refers to the device's own counters. Callers that keep a result take it with plain
        // auto, which copies the array, so a later frame cannot change what they compare.
        return device->frameStatistics();
    }

    // The text is matched from the start of the logged call. Including the bracket, as in
    // "DrawPrimitive(", keeps out calls whose longer name begins the same way.
    static std::size_t logCount(const std::string& prefix) { return d3d::callLog().matching(prefix).size(); }

    Render::VertexShader* defaultVertexShader() const
    {
        // The default resource comes back as a general type and the cast relies on this manager
        // holding vertex shaders. The result may be null, which Instancing checks before using it.
        return static_cast<Render::VertexShader*>(
            device->dataManager(Render::Device_Dx9::VertexShaderManager)->defaultResource());
    }

    Core::RefPtr<Render::Mesh> mesh;

private:
};

// Unchanged content rewrites no command: the second frame only copies the units' constants into
// the cached buffers, and a changed value reaches the device without a rebuild.
TEST_F(FrameBuilding, TwoIdenticalFramesRebuildNothingAndStillCarryNewConstants)
{
    const auto first = makeUnit(1);
    const auto second = makeUnit(2);
    const auto third = makeUnit(3);
    const auto pair = makeBatch({first.get(), second.get()});
    const auto single = makeBatch({third.get()});
    const auto main = makePass("main", {pair.get(), single.get()});
    const auto shadow = makePass("shadow", {pair.get(), single.get()});

    // Each batch has a buffer per pass, so 2 batches in 2 passes give 4 builds. The 3 units are
    // brought up to date per pass, giving 6, while the mesh they share is counted once.
    const auto built = render({main.get(), shadow.get()});
    EXPECT_EQ(built[Counter::CbBuild], 4u);
    EXPECT_EQ(built[Counter::CbPatched], 0u);
    EXPECT_EQ(built[Counter::CacheUnitUpdated], 6u) << "three units in two passes";
    EXPECT_EQ(built[Counter::CacheMeshUpdated], 1u) << "the mesh became ready before the first frame";
    EXPECT_EQ(built[Counter::UnitNotReady], 0u);
    EXPECT_EQ(built[Counter::Objects], 6u);
    EXPECT_EQ(built[Counter::Dips], 6u);
    EXPECT_EQ(logCount("Clear("), 2u);
    EXPECT_EQ(logCount("SetStreamSourceFreq(0, 0x1)"), 4u) << "once in each batch's buffer";

    const auto again = render({main.get(), shadow.get()});
    EXPECT_EQ(again[Counter::CbBuild], 0u);
    EXPECT_EQ(again[Counter::CbPatched], 4u) << "one per batch and pass";
    EXPECT_EQ(again[Counter::CacheUnitUpdated], 0u);
    EXPECT_EQ(again[Counter::CacheMeshUpdated], 0u);
    EXPECT_EQ(again[Counter::Objects], 6u) << "the cached buffers still draw";
    EXPECT_EQ(logCount("DrawPrimitive("), 6u);

    // A new value of the same parameter object changes no version; only the copy carries it.
    auto* world = static_cast<Render::MatrixParameter*>(third->stateSet()->find(intern("g_World")));
    // Changed through a copy and set back on the same parameter object. Adding a new parameter
    // object instead would change the state set and force a rebuild.
    kit::Matrix4 moved = world->getValue();
    moved[3] = 42;
    world->setValue(moved);
    const auto patched = render({main.get(), shadow.get()});
    EXPECT_EQ(patched[Counter::CbBuild], 0u);
    const auto constants = d3d::callLog().matching("SetVertexShaderConstantF");
    ASSERT_FALSE(constants.empty());
    std::size_t carrying = 0;
    for (const std::string& line : constants) {
        // The spaces around the number keep values such as 420 or 1.42 from counting. Only the
        // third unit has x = 42, and its batch is drawn in two passes, hence 2.
        carrying += line.find(" 42 ") != std::string::npos ? 1 : 0;
    }
    EXPECT_EQ(carrying, 2u) << "the single unit's batch in both passes";
}

// A changed state set rebuilds the buffers of the batches holding the unit, in every pass they
// are in; clearing a batch and adding the same units again rebuilds it too.
TEST_F(FrameBuilding, ChangesRebuildOnlyTheBatchesTheyTouch)
{
    const auto first = makeUnit(1);
    const auto second = makeUnit(2);
    const auto third = makeUnit(3);
    const auto pair = makeBatch({first.get(), second.get()});
    const auto single = makeBatch({third.get()});
    const auto main = makePass("main", {pair.get(), single.get()});
    const auto shadow = makePass("shadow", {single.get()});
    // Builds the three buffers the rest is measured against: the pair in one pass and the single
    // batch in two.
    render({main.get(), shadow.get()});

    // The third unit is only in the single batch. Its two buffers are rebuilt and the unit updated
    // once per pass, while the pair's one buffer is merely patched.
    third->stateSet()->add(Core::makeRef<Render::VectorParameter>("g_tint", Render::Vector4{1, 0, 0, 1}).get());
    const auto touched = render({main.get(), shadow.get()});
    EXPECT_EQ(touched[Counter::CbBuild], 2u) << "the single batch in both passes";
    EXPECT_EQ(touched[Counter::CbPatched], 1u);
    EXPECT_EQ(touched[Counter::CacheUnitUpdated], 2u);

    // The content ends up the same, but the batch itself was changed. The pair is in one pass, so
    // 1 build, and the two buffers of the single batch are patched.
    pair->clear();
    pair->add(first.get());
    pair->add(second.get());
    const auto refilled = render({main.get(), shadow.get()});
    EXPECT_EQ(refilled[Counter::CbBuild], 1u);
    EXPECT_EQ(refilled[Counter::CbPatched], 2u);
    EXPECT_EQ(refilled[Counter::CacheUnitUpdated], 0u) << "the units themselves did not change";

    // A unit that now draws another mesh rebuilds its batch too.
    const auto other = makeMesh("other");
    third->setMesh(other.get());
    const auto swapped = render({main.get(), shadow.get()});
    EXPECT_EQ(swapped[Counter::CbBuild], 2u);
}

// A pass whose only target is missing appends nothing, not even its clear; a pass numbered past
// what the records hold is not drawn and is reported once.
TEST_F(FrameBuilding, PassesThatCannotBeDrawnAppendNothing)
{
    const auto unit = makeUnit(1);
    const auto batch = makeBatch({unit.get()});
    const auto missing = makePass("offscreen", {batch.get()});
    // The pass now expects one render target and none was set, so it has nowhere to draw.
    missing->setRenderTargetCount(1);
    render({missing.get()});
    EXPECT_EQ(logCount("Clear("), 0u);
    EXPECT_EQ(logCount("DrawPrimitive("), 0u);

    std::vector<Core::RefPtr<Render::Context>> passes;
    // Numbers rise as passes are made, so the loop runs until one reaches the limit. How many
    // passes exist already does not matter, and the vector keeps all of them alive so that their
    // numbers stay taken.
    while (passes.empty() || passes.back()->passNumber() < Render::FrameBuilder_Dx9::kMaxPasses) {
        passes.push_back(makePass("many", {}));
    }
    Render::Context* beyond = passes.back().get();
    // Given a batch that could be drawn, so that the missing draws below come from the pass's
    // number and not from an empty pass.
    beyond->push(batch.get());
    const TestSupport::RecordedReports reports;
    // The second frame shows that the report is not repeated. The unit counter staying at 0 shows
    // that the pass is skipped before its units are looked at.
    for (int frame = 0; frame < 2; ++frame) {
        const auto statistics = render({beyond});
        EXPECT_EQ(logCount("Clear("), 0u);
        EXPECT_EQ(logCount("DrawPrimitive("), 0u);
        EXPECT_EQ(statistics[Counter::CacheUnitUpdated], 0u);
    }
    ASSERT_EQ(reports.lines().size(), 1u);
    EXPECT_NE(reports.lines()[0].find("pass 64"), std::string::npos) << reports.lines()[0];

    // The same batch in a pass the records hold draws once the pass draws into the back buffer.
    missing->setRenderTargetCount(0);
    render({missing.get()});
    EXPECT_EQ(logCount("Clear("), 1u);
    EXPECT_EQ(logCount("DrawPrimitive("), 1u);
}

// A unit whose texture is still loading is left out every frame, and its batch rebuilt, until the
// texture has loaded.
TEST_F(FrameBuilding, AUnitWaitsForItsTextureEveryFrame)
{
    const auto texture = device->create<Render::Texture>(
        addFile("stone.dds", TestSupport::ddsFile({4, 4, D3DFMT_A8R8G8B8, 1})));
    ASSERT_TRUE(texture);
    const auto unit = makeUnit(1);
    unit->stateSet()->add(
        Core::makeRef<Render::TextureParameter>("g_diffuseMap", device.get(), texture.get(), nullptr).get());
    const auto batch = makeBatch({unit.get()});
    const auto main = makePass("main", {batch.get()});

    // The load is requested only after this loop, so both frames meet an unloaded texture. The
    // buffer is built again in the second frame although nothing changed: one that left a unit out
    // does not count as up to date, otherwise the unit would never appear.
    for (int frame = 0; frame < 2; ++frame) {
        const auto waiting = render({main.get()});
        EXPECT_EQ(waiting[Counter::UnitNotReady], 1u) << "frame " << frame;
        EXPECT_EQ(waiting[Counter::CbBuild], 1u) << "frame " << frame;
        EXPECT_EQ(waiting[Counter::Objects], 0u);
    }
    texture->requestLoad();
    ASSERT_TRUE(loadEnded(*texture));
    ASSERT_TRUE(texture->isLoaded());
    const auto ready = render({main.get()});
    EXPECT_EQ(ready[Counter::UnitNotReady], 0u);
    EXPECT_EQ(ready[Counter::Objects], 1u);
    EXPECT_EQ(logCount("SetTexture(0, #"), 1u);
    // Once the unit is in the buffer, the waiting is over and the next frame reuses it.
    EXPECT_EQ(render({main.get()})[Counter::CbBuild], 0u);
}

// --- Instancing ---

class Instancing : public FrameBuilding {
protected:
    void SetUp() override
    {
        FrameBuilding::SetUp();
        material = makeMaterial("stone.mat");
        // The instance shader parameter is built on this shader, so the setup stops here if the
        // device has none.
        ASSERT_NE(defaultVertexShader(), nullptr);
        // "g_World" is the parameter that makeUnit() gives each unit. Naming it here makes it the
        // value that may differ between the instances of one draw.
        instanceShader =
            Core::makeRef<Render::VertexInstanceShaderParameter>(device.get(), defaultVertexShader(), "g_World");
    }

    void TearDown() override
    {
        // Both were made with the device and are let go before the base TearDown.
        instanceShader.reset();
        material.reset();
        FrameBuilding::TearDown();
    }

    Core::RefPtr<Render::Unit> instancedUnit(float x, Render::Mesh* of = nullptr)
    {
        // Two such units on the same mesh hold the same material and the same instance shader
        // object, so only their "g_World" differs. Tests add one further difference to see whether
        // the units still merge.
        auto unit = makeUnit(x, of);
        unit->setMaterial(material.get());
        unit->stateSet()->add(instanceShader.get());
        return unit;
    }

    Core::RefPtr<Render::Material> material;
    Core::RefPtr<Render::VertexInstanceShaderParameter> instanceShader;
};

// Three compatible units become one instanced unit: one draw of three objects, the instance
// stream once per instance and the geometry repeated per instance.
TEST_F(Instancing, ThreeCompatibleUnitsDrawOnceWithThreeInstances)
{
    const auto a = instancedUnit(1);
    const auto b = instancedUnit(2);
    const auto c = instancedUnit(3);
    const auto batch = makeBatch({a.get(), b.get(), c.get()});
    // The lists of units and of merged units are on the Direct3D 9 class, which is what the device
    // makes for a Batch.
    auto& dx9 = static_cast<Render::Batch_Dx9&>(*batch);
    ASSERT_TRUE(batch->buildInstancing(4, device.get()));
    ASSERT_EQ(dx9.outputList().size(), 1u);
    Render::Unit* merged = dx9.outputList()[0].get();
    ASSERT_NE(merged->mesh(), nullptr);
    EXPECT_EQ(merged->mesh()->instanceCount(), 3u);
    EXPECT_EQ(merged->mesh()->instanceStream(), 1u);
    EXPECT_EQ(merged->material(), material.get());
    // The merged unit draws a newly made mesh that becomes ready only after ticks. Drawing earlier
    // would leave the unit out of the frame.
    ASSERT_TRUE(tickUntil([&] { return merged->mesh()->isReady(); }));

    const auto main = makePass("main", {batch.get()});
    const auto drawn = render({main.get()});
    // One draw call covers three objects, and three times the mesh's two triangles makes 6.
    EXPECT_EQ(drawn[Counter::Dips], 1u);
    EXPECT_EQ(drawn[Counter::Objects], 3u);
    EXPECT_EQ(drawn[Counter::Triangles], 6u);
    // In Direct3D 9 the high bits of the frequency tell geometry from instance data and the low
    // bits hold the number: stream 0 is repeated 3 times, stream 1 moves on by 1 for each
    // instance.
    EXPECT_EQ(logCount("SetStreamSourceFreq(0, 0x40000003)"), 1u);
    EXPECT_EQ(logCount("SetStreamSourceFreq(1, 0x80000001)"), 1u);

    // The instance data follows the units' matrices every frame (the data is not static).
    auto* world = static_cast<Render::MatrixParameter*>(b->stateSet()->find(intern("g_World")));
    kit::Matrix4 moved = world->getValue();
    moved[3] = 7;
    world->setValue(moved);
    // The new matrix reaches the instance buffer when a frame is run, not when the value is set,
    // so the buffer is read only after this.
    render({main.get()});
    // Stream 1 is the instance stream, as checked above.
    Render::VertexBuffer* instances = merged->mesh()->stream(1);
    ASSERT_NE(instances, nullptr);
    const auto* data = static_cast<const float*>(instances->lock(0, 0, Render::VertexBuffer::kLockReadOnly));
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(data[3], 1.0f);
    // Each instance takes sixteen floats, one matrix. The second unit starts at 16 and its x is at
    // 16 + 3 = 19, where the new 7 must be. The first and third keep 1 and 3 at 3 and 35.
    EXPECT_EQ(data[16 + 3], 7.0f);
    EXPECT_EQ(data[32 + 3], 3.0f);
    // Pairs with the lock above; data must not be read after it.
    instances->unlock();
}

// Units that cannot share a draw stay single: the output list is the units, one draw each; a
// plain mesh draws every stream once.
TEST_F(Instancing, UnitsThatDifferStaySingle)
{
    const auto other = makeMesh("other");
    const auto a = instancedUnit(1);
    // Each unit differs from the others in its own way: b has another mesh and c one more
    // parameter, so no two of the three can be merged.
    const auto b = instancedUnit(2, other.get());
    const auto c = instancedUnit(3);
    c->stateSet()->add(Core::makeRef<Render::VectorParameter>("g_tint", Render::Vector4{1, 0, 0, 1}).get());
    const auto batch = makeBatch({a.get(), b.get(), c.get()});
    auto& dx9 = static_cast<Render::Batch_Dx9&>(*batch);
    ASSERT_TRUE(batch->buildInstancing(4, device.get()));
    ASSERT_EQ(dx9.outputList().size(), 3u);
    for (std::size_t i = 0; i < 3; ++i) {
        // Compared with the batch's current list and not with a, b and c, since building may sort
        // the units.
        EXPECT_EQ(dx9.outputList()[i].get(), dx9.units()[i].get());
    }
    const auto main = makePass("main", {batch.get()});
    const auto drawn = render({main.get()});
    EXPECT_EQ(drawn[Counter::Dips], 3u);
    EXPECT_EQ(drawn[Counter::Objects], 3u);
    // No stream is repeated here, so the plain frequency is set once for the whole batch and not
    // once per unit.
    EXPECT_EQ(logCount("SetStreamSourceFreq(0, 0x1)"), 1u);

    // A unit without a loaded material fails the build and leaves no instanced list.
    const auto bare = makeUnit(4);
    // The earlier build had filled the output list. The failed one must empty it, so that no list
    // without the new unit is left to draw from.
    batch->add(bare.get());
    EXPECT_FALSE(batch->buildInstancing(4, device.get()));
    EXPECT_TRUE(dx9.outputList().empty());
    // The same batch with the same bare unit succeeds when 1 is passed, because nothing is merged
    // then and the material is not needed.
    EXPECT_TRUE(batch->buildInstancing(1, device.get())) << "only sorting";
}

// Which units can share an instanced draw.
TEST_F(Instancing, CanInstanceTogetherComparesWhatTheShadersUse)
{
    const auto other = makeMesh("other");
    const auto texture = device->create<Render::Texture>(Core::hashString(0, "/invalid2d.dds"));
    const auto otherTexture = device->create<Render::Texture>(Core::hashString(0, "/streaming2d.dds"));
    // The comparison takes a pixel shader to know which textures matter, and the device's default
    // one serves for it.
    const auto* pixelShader = static_cast<const Render::PixelShader*>(
        device->dataManager(Render::Device_Dx9::PixelShaderManager)->defaultResource());
    ASSERT_NE(pixelShader, nullptr);
    // Puts the texture under the name the shader uses, through a new parameter object each time.
    // Units with the same texture therefore match by the texture and not by sharing a parameter.
    const auto withTexture = [&](Render::Unit& unit, Render::Texture* which) {
        unit.stateSet()->add(Core::makeRef<Render::TextureParameter>("g_diffuseMap", device.get(), which, nullptr).get());
    };
    // The change gets a fresh pair of matching units and makes them differ, or not. The text names
    // the case when the check fails.
    struct Case {
        const char* what;
        std::function<void(Render::Unit&, Render::Unit&)> change;
        bool together;
    };
    const std::vector<Case> cases = {
        {"only the instanced matrix differs", [](Render::Unit&, Render::Unit&) {}, true},
        {"another mesh", [&](Render::Unit&, Render::Unit& b) { b.setMesh(other.get()); }, false},
        {"another material", [&](Render::Unit&, Render::Unit& b) { b.setMaterial(nullptr); }, false},
        {"one parameter more",
         [&](Render::Unit&, Render::Unit& b) {
             // Only b gets the parameter, so the sizes of the two state sets already differ.
             b.stateSet()->add(Core::makeRef<Render::VectorParameter>("g_tint", Render::Vector4{}).get());
         },
         false},
        {"the same texture",
         [&](Render::Unit& a, Render::Unit& b) {
             withTexture(a, texture.get());
             withTexture(b, texture.get());
         },
         true},
        {"another texture",
         [&](Render::Unit& a, Render::Unit& b) {
             withTexture(a, texture.get());
             withTexture(b, otherTexture.get());
         },
         false},
        {"the used texture only in one, the same count",
         [&](Render::Unit& a, Render::Unit& b) {
             withTexture(a, texture.get());
             // Both sets grow by one, so comparing sizes would find no difference. Only looking up
             // the texture in both units tells them apart.
             b.stateSet()->add(Core::makeRef<Render::VectorParameter>("g_tint", Render::Vector4{}).get());
         },
         false},
    };
    for (const Case& c : cases) {
        // New units for each case, because a change stays in the state sets and would leak into
        // the next one.
        const auto a = instancedUnit(1);
        const auto b = instancedUnit(2);
        c.change(*a, *b);
        EXPECT_EQ(Render::canInstanceTogether(*a, *b, instanceShader.get(), pixelShader), c.together) << c.what;
    }
    const auto a = instancedUnit(1);
    const auto b = instancedUnit(2);
    // The pair is the same as in the first case, which can be merged, so only the missing instance
    // shader makes the answer false.
    EXPECT_FALSE(Render::canInstanceTogether(*a, *b, nullptr, pixelShader)) << "no instance shader";
}

// --- Pools ---

// Mesh records and batch slots are handed out again oldest first; units come back to the pool.
TEST_F(FrameBuilding, FreedRecordsAndSlotsAreHandedOutOldestFirst)
{
    Render::FrameBuilder_Dx9& builder = *Render::Device_Dx9::frameBuilder();
    const std::int32_t a = builder.allocMeshRecord();
    const std::int32_t b = builder.allocMeshRecord();
    // Freed in the order b, a and handed out in the order b, a: a queue. With a stack, a would
    // come back first.
    builder.freeMeshRecord(b);
    builder.freeMeshRecord(a);
    EXPECT_EQ(builder.allocMeshRecord(), b);
    EXPECT_EQ(builder.allocMeshRecord(), a);

    const std::uint32_t first = builder.allocBatchSlot();
    const std::uint32_t second = builder.allocBatchSlot();
    // The same check for batch slots, which have a free list of their own.
    builder.freeBatchSlot(second);
    builder.freeBatchSlot(first);
    EXPECT_EQ(builder.allocBatchSlot(), second);
    EXPECT_EQ(builder.allocBatchSlot(), first);
    // Both slots are given back before a batch is made below, so the test holds none of them while
    // real batches take theirs.
    builder.freeBatchSlot(first);
    builder.freeBatchSlot(second);

    // A unit's slot comes back with a fresh record.
    auto unit = makeUnit(1);
    const auto batch = makeBatch({unit.get()});
    const auto main = makePass("main", {batch.get()});
    render({main.get()});
    Render::FrameBuilder_Dx9::UnitRecord* record = builder.unitRecord(unit.get());
    ASSERT_NE(record, nullptr);
    // One batch in one pass gives the unit one entry.
    EXPECT_EQ(record->entries.size(), 1u);
    // Kept as a bare address, since the unit is gone when it is compared; it is never read
    // through.
    const void* where = unit.get();
    // The batch lets the unit go first, so that reset() below drops the last reference and the
    // unit returns to the pool.
    batch->clear();
    unit.reset();
    const auto next = makeUnit(2);
    // The same address proves that the slot was reused, which gives the next check its meaning: a
    // new unit in an old slot must not inherit the entry of the unit before it.
    EXPECT_EQ(static_cast<const void*>(next.get()), where);
    EXPECT_TRUE(builder.unitRecord(next.get())->entries.empty());
}

} // namespace
