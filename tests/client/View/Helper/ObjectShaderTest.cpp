// The object shader: its pass and parameters, the quad it draws with, and which layer a render
// call draws (one dirty layer at most, the quad first, the layer before it as "tex0").
#include "LayerFixture.h"

#include "client/View/Helper/ObjectShader.h"
#include "core/Hash.h"
#include "core/StringDatabase.h"
#include "render/DeviceObjects/StateSet.h"
#include "render/Material.h"
#include "render/MatrixParameter.h"
#include "render/Mesh.h"
#include "render/Texture.h"
#include "render/TextureParameter.h"
#include "render/Unit.h"
#include "render/VectorParameter.h"

#include <gtest/gtest.h>

#include <array>
#include <vector>

namespace {

using Client::ObjectShader;
using LayerTest::reports;

// Runs an object shader on a recording device and checks what each render call hands over. A test
// fills a Setup, calls init, waits for the layer targets to load and then renders; the recorder's
// take returns the passes since the last take, with their target and batches. Dirty flags carry
// the state between calls: a change marks a layer, a successful draw clears it and marks the next
// one, and a layer that is not ready stays marked and holds back those behind it. QuadVertex
// mirrors the quad's 24-byte vertex, so its fields must keep the stream's order.
struct QuadVertex {
    float x, y, z;
    std::uint32_t colour;
    float u, v;
    bool operator==(const QuadVertex&) const = default;
};

// A shader whose layer-0 parameter the test sets, as a derived overlay does.
class TestShader : public ObjectShader {
public:
    // With a parameter set, layer 0 draws the quad ahead of its batches; without one it draws its
    // batches alone.
    void setLayerZeroParameter(Render::BaseParameter* parameter) { m_layerZeroParameter = parameter; }
};

class ObjectShaderTest : public LayerTest::LayerFixture {
protected:
    // The shader is made but not initialised, so each test can choose its own Setup.
    void SetUp() override
    {
        LayerFixture::SetUp();
        shader = Core::makeRef<TestShader>();
    }
    void TearDown() override
    {
        // A test may already have released its shader, so release has to bear a second call. It
        // comes before the base tear-down because the shader uses the device.
        if (shader) {
            shader->release();
        }
        shader.reset();
        LayerFixture::TearDown();
    }

    // Two layers whose targets are loaded.
    void initTwoLayers()
    {
        // Target keys are listed in layer order. The quad material keeps a fixed name, unlike the
        // targets, because a test compares its id with the hash of that path.
        ObjectShader::Setup setup;
        setup.device = device.get();
        setup.passName = "overlay";
        setup.layerCount = 2;
        setup.renderTargets = {addTarget("layer0"), addTarget("layer1")};
        setup.quadMaterial = addFile("quad.mat", {});
        setup.clearColour = 0xFF102030u;
        shader->init(setup);
        // A target exists right after init, but its texture loads later. Waiting here keeps the
        // tests from mistaking a layer that is still loading for one that refuses to draw.
        for (std::uint32_t i = 0; i < 2; ++i) {
            ASSERT_NE(shader->layerTarget(i), nullptr);
            ASSERT_TRUE(loadEnded(*shader->layerTarget(i)->texture()));
        }
    }

    // Index 0 is the batch the layer made for itself; batches added later stand behind it.
    Render::Batch* firstBatch(std::uint32_t layer) const { return shader->layerBatches(layer).at(0).get(); }

    Core::RefPtr<TestShader> shader;
};

TEST_F(ObjectShaderTest, TheQuadIsAnIndexedSquareOfFourWhiteVerticesAndItsSizeIsReported)
{
    ObjectShader::Setup setup;
    setup.device = device.get();
    setup.passName = "overlay";
    shader->init(setup);
    // init builds the shader's own quad and reports its size too, so the list is emptied to leave
    // only the report of the call below.
    reports().clear();

    const Core::RefPtr<Render::Unit> unit = shader->createQuadUnit(2.0f, 3.0f, 4.5f);
    ASSERT_TRUE(unit);
    ASSERT_EQ(reports().size(), 1u);
    // The whole line is compared, so the spacing and punctuation of the message are fixed along
    // with its numbers.
    EXPECT_EQ(reports()[0], ".\\View\\Helper\\ObjectShader(224) : Report from 'Client::ObjectShader::createQuadUnit' : "
                            "height:2 halfWidth:3 halfDepth4.5\n");

    Render::Mesh* mesh = unit->mesh();
    ASSERT_NE(mesh, nullptr);
    EXPECT_EQ(mesh->primitiveType(), Render::Mesh::kTriangleList);
    ASSERT_EQ(mesh->parts().size(), 1u);
    EXPECT_EQ(mesh->parts()[0], (Render::Mesh::Part{0, 2, 0, 4}));
    ASSERT_EQ(mesh->streamCount(), 1u);
    ASSERT_TRUE(loadEnded(*mesh->stream(0)));
    // Three floats of position, four bytes of colour and two floats of texture coordinates make 12
    // + 4 + 8 = 24.
    EXPECT_EQ(mesh->stream(0)->stride(), 24u);
    // The vertices go row by row: u rises with x and v rises with z when halfDepth is positive.
    EXPECT_EQ(read<QuadVertex>(*mesh->stream(0), 4),
              (std::vector<QuadVertex>{{-3, 2, -4.5f, 0xFFFFFFFFu, 0, 0},
                                       {3, 2, -4.5f, 0xFFFFFFFFu, 1, 0},
                                       {-3, 2, 4.5f, 0xFFFFFFFFu, 0, 1},
                                       {3, 2, 4.5f, 0xFFFFFFFFu, 1, 1}}));
    ASSERT_NE(mesh->indexBuffer(), nullptr);
    ASSERT_TRUE(loadEnded(*mesh->indexBuffer()));
    EXPECT_EQ(mesh->indexBuffer()->size(), 12u);
    // The triangles share the edge between vertices 1 and 2 and wind the same way, so culling
    // treats both alike.
    EXPECT_EQ(read<std::uint16_t>(*mesh->indexBuffer(), 6), (std::vector<std::uint16_t>{0, 1, 2, 2, 1, 3}));
    EXPECT_TRUE(loadEnded(*mesh->stream(0)));
    EXPECT_TRUE(mesh->isReady());

    // The shader's own quad is the unit square facing down, in the quad material.
    reports().clear();
    initTwoLayers();
    // A single report shows that init builds just one quad, however many layers there are.
    ASSERT_EQ(reports().size(), 1u);
    EXPECT_NE(reports()[0].find("height:0 halfWidth:1 halfDepth-1\n"), std::string::npos);
    ASSERT_NE(shader->quad(), nullptr);
    ASSERT_NE(shader->quad()->material(), nullptr);
    EXPECT_EQ(shader->quad()->material()->id(), Core::hashString(0, "/quad.mat"));
    // The negative half depth swaps the rows, so the first vertex lies at z = +1 while v stays 0.
    // That mirrors the winding and turns the face round.
    EXPECT_EQ(read<QuadVertex>(*shader->quad()->mesh()->stream(0), 1)[0], (QuadVertex{-1, 0, 1, 0xFFFFFFFFu, 0, 0}));
}

TEST_F(ObjectShaderTest, ThePassClearsItsOneTargetAndHoldsTheMatricesAndTheTextureSize)
{
    initTwoLayers();
    Render::Context* pass = shader->pass();
    ASSERT_NE(pass, nullptr);
    EXPECT_STREQ(pass->passName(), "overlay");
    EXPECT_EQ(pass->materialKey(), 0u) << "no material";
    EXPECT_TRUE(pass->clearsTargets());
    EXPECT_EQ(pass->clearColour(), 0xFF102030u);
    EXPECT_EQ(pass->clearDepth(), 1.0f);
    EXPECT_EQ(pass->clearStencil(), 0u);
    EXPECT_EQ(pass->renderTargetCount(), 1u);
    // The depth target counts as set although it is null: the pass states outright that it has
    // none, which differs from leaving the choice open.
    EXPECT_TRUE(pass->depthTargetSet());
    EXPECT_EQ(pass->depthStencil(), nullptr);

    // Both names must lead to one state set, so that a parameter added through the shader reaches
    // the pass.
    ASSERT_EQ(shader->parameters(), pass->stateSet());
    std::vector<std::string> names;
    for (const auto& parameter : shader->parameters()->parameters()) {
        names.emplace_back(parameter->getName());
    }
    EXPECT_EQ(names, (std::vector<std::string>{"g_View", "g_Projection", "g_ViewProjection",
                                               "gs_MatrixViewProjection", "g_TextureSize"}));
    // A missing name and a parameter of another type both end as null here, and the assertion
    // below catches either.
    const auto* size = dynamic_cast<const Render::VectorParameter*>(
        shader->parameters()->find(Core::StringDatabase::instance()->intern("g_TextureSize")));
    ASSERT_NE(size, nullptr);
    const Render::Vector4 value = size->getValue();
    // The targets are 16 × 8 and the Setup names no size, so 512 × 512 is not taken from the
    // loaded textures.
    EXPECT_EQ((std::array<float, 4>{value.x, value.y, value.z, value.w}), (std::array<float, 4>{512, 512, 0, 0}));

    ASSERT_EQ(shader->layerCount(), 2u);
    EXPECT_TRUE(shader->isLayerDirty(0));
    EXPECT_TRUE(shader->isLayerDirty(1));
    EXPECT_EQ(shader->layerBatches(0).size(), 1u) << "each layer starts with a batch of its own";
    EXPECT_NE(firstBatch(0), firstBatch(1));

    // A material name gives the pass the material of its path.
    auto named = Core::makeRef<ObjectShader>();
    ObjectShader::Setup setup;
    setup.device = device.get();
    setup.passName = "overlay";
    setup.materialName = "/materials/flat.mat";
    named->init(setup);
    // No such file is added to the tree; the key comes from the path's hash alone and needs no
    // loaded material.
    EXPECT_EQ(named->pass()->materialKey(), Core::hashString(0, "/materials/flat.mat"));
    named->release();
}

TEST_F(ObjectShaderTest, ARenderDrawsTheFirstDirtyLayerOnlyAndTheLayersAfterADrawnOneFollow)
{
    initTwoLayers();
    Render::Context* pass = shader->pass();

    // Layer 0 without a layer-0 parameter draws no quad, only its batches.
    shader->render();
    std::vector<LayerTest::SubmitRecorder::Submitted> drawn = recorder->take();
    ASSERT_EQ(drawn.size(), 1u);
    EXPECT_EQ(drawn[0].target, shader->layerTarget(0));
    EXPECT_EQ(drawn[0].batches, (std::vector<Render::Batch*>{firstBatch(0)}));
    EXPECT_FALSE(shader->isLayerDirty(0));
    EXPECT_TRUE(shader->isLayerDirty(1));
    EXPECT_TRUE(shader->anyLayerDirty());

    // Layer 1: the quad reading layer 0's texture, then its batches.
    shader->render();
    drawn = recorder->take();
    ASSERT_EQ(drawn.size(), 1u);
    EXPECT_EQ(drawn[0].target, shader->layerTarget(1));
    ASSERT_EQ(drawn[0].batches.size(), 2u);
    // The quad sits in a batch of its own, apart from the layer's batches, so it can go in front
    // of them.
    EXPECT_EQ(drawn[0].batches[0]->units().size(), 1u);
    EXPECT_EQ(drawn[0].batches[0]->units()[0].get(), shader->quad());
    EXPECT_EQ(drawn[0].batches[1], firstBatch(1));
    const auto* previous =
        dynamic_cast<const Render::TextureParameter*>(pass->stateSet()->find(Core::StringDatabase::instance()->intern("tex0")));
    ASSERT_NE(previous, nullptr);
    // Layer 1 samples what layer 0 has drawn, which is why a lower layer must be drawn first.
    EXPECT_EQ(previous->getValue(), shader->layerTarget(0)->texture());
    EXPECT_FALSE(shader->anyLayerDirty());

    shader->render();
    EXPECT_TRUE(recorder->take().empty()) << "nothing dirty, nothing drawn";

    // A unit dirties its layer only; a batch on layer 0 is drawn and layer 1 follows a call later.
    const auto unit = shader->createQuadUnit(0, 1, 1);
    // The unit needs a material and a ready mesh before it is added; otherwise its layer would
    // stay dirty and the render below would draw nothing.
    unit->setMaterial(shader->quad()->material());
    ASSERT_TRUE(tickUntil([&] { return unit->mesh()->isReady(); }));
    shader->addUnit(unit.get(), 1);
    EXPECT_EQ(firstBatch(1)->units().back().get(), unit.get());
    // Layer 0 is still clean, so this call goes straight to layer 1.
    shader->render();
    drawn = recorder->take();
    ASSERT_EQ(drawn.size(), 1u);
    EXPECT_EQ(drawn[0].target, shader->layerTarget(1));

    const auto extra = device->create<Render::Batch>();
    // An empty batch is enough to mark layer 0 dirty, and it is handed over like any other.
    shader->addBatch(extra.get(), 0);
    EXPECT_EQ(shader->layerBatches(0).size(), 2u);
    const auto parameter = Core::makeRef<Render::VectorParameter>("g_overlayTint", Render::Vector4{1, 0, 0, 1});
    shader->setLayerZeroParameter(parameter.get());
    shader->render();
    drawn = recorder->take();
    ASSERT_EQ(drawn.size(), 1u);
    EXPECT_EQ(drawn[0].target, shader->layerTarget(0));
    // The order is the quad, the layer's own batch, then the added one.
    ASSERT_EQ(drawn[0].batches.size(), 3u) << "with the parameter layer 0 draws the quad first";
    EXPECT_EQ(drawn[0].batches[0]->units()[0].get(), shader->quad());
    EXPECT_EQ(drawn[0].batches[2], extra.get());
    EXPECT_NE(pass->stateSet()->find(parameter->getName()), nullptr);
    // Drawing layer 0 replaced the picture that layer 1 reads, so layer 1 is marked again.
    EXPECT_TRUE(shader->isLayerDirty(1));
    shader->render();
    drawn = recorder->take();
    ASSERT_EQ(drawn.size(), 1u);
    EXPECT_EQ(drawn[0].target, shader->layerTarget(1));

    // A device reset dirties layer 0 (and so layer 1 after it).
    device->resetDelegate().invoke(device.get());
    EXPECT_TRUE(shader->isLayerDirty(0));
    EXPECT_FALSE(shader->isLayerDirty(1));
    shader->render();
    shader->render();
    drawn = recorder->take();
    ASSERT_EQ(drawn.size(), 2u);
    EXPECT_EQ(drawn[0].target, shader->layerTarget(0));
    EXPECT_EQ(drawn[1].target, shader->layerTarget(1));

    // None and layers past the count are ignored.
    shader->addBatch(nullptr, 0);
    shader->addUnit(nullptr, 1);
    shader->addBatch(extra.get(), 2);
    shader->addUnit(unit.get(), 2);
    EXPECT_FALSE(shader->anyLayerDirty());
    EXPECT_EQ(shader->layerBatches(0).size(), 2u);

    // Released, the shader has no layers and no longer hears of resets.
    shader->release();
    EXPECT_EQ(shader->layerCount(), 0u);
    device->resetDelegate().invoke(device.get());
    EXPECT_FALSE(shader->anyLayerDirty());
    shader->render();
    EXPECT_TRUE(recorder->take().empty());
}

TEST_F(ObjectShaderTest, ALayerWaitsDirtyForItsTargetItsBatchesAndThePassParameters)
{
    // Layer 0's target has no file: it never draws, and layer 1 waits behind it.
    ObjectShader::Setup setup;
    setup.device = device.get();
    setup.passName = "overlay";
    setup.layerCount = 2;
    // The first key is a valid hash with no file behind it, so the target object exists but its
    // texture never loads.
    setup.renderTargets = {Core::hashString(0, "/missing.rt"), addTarget("layer1")};
    shader->init(setup);
    ASSERT_TRUE(loadEnded(*shader->layerTarget(1)->texture()));
    for (int call = 0; call < 3; ++call) {
        shader->render();
    }
    // Layer 1's target has loaded, yet it is not drawn out of turn: it would read a layer 0 that
    // was never made.
    EXPECT_TRUE(recorder->take().empty());
    EXPECT_TRUE(shader->isLayerDirty(0));
    EXPECT_TRUE(shader->isLayerDirty(1));
    shader->release();

    // A batch whose unit is not ready keeps its layer dirty until it is.
    shader = Core::makeRef<TestShader>();
    initTwoLayers();
    // Two renders draw the two layers once, and the take throws those passes away, so what follows
    // starts with both layers clean.
    shader->render();
    shader->render();
    recorder->take();
    const auto unit = device->create<Render::Unit>();
    const auto mesh = device->create<Render::Mesh>();
    mesh->setStreamCount(1); // stream 0 missing: never ready
    unit->setMesh(mesh.get());
    // This material has already been drawn with the quad on layer 1, so the mesh is all that keeps
    // the unit from being ready.
    unit->setMaterial(shader->quad()->material());
    shader->addUnit(unit.get(), 0);
    shader->render();
    shader->render();
    EXPECT_TRUE(recorder->take().empty());
    EXPECT_TRUE(shader->isLayerDirty(0));
    EXPECT_TRUE(shader->anyLayerDirty());
    // Clearing the batch removes the unready unit, and the layer, still dirty, is drawn by the
    // next call with no further marking.
    firstBatch(0)->clear();
    shader->render();
    EXPECT_EQ(recorder->take().size(), 1u);

    // Parameters that have not loaded keep the layer dirty; it draws once they have.
    const std::uint32_t key = addTarget("pending");
    const auto texture = device->create<Render::Texture>(key);
    ASSERT_TRUE(texture);
    // The load has been requested but not ticked, so the texture is sure to be unfinished when the
    // parameter is tested.
    texture->requestLoad();
    ASSERT_FALSE(texture->isLoaded());
    const auto waiting = Core::makeRef<Render::TextureParameter>("g_pending", device.get(), texture.get(), nullptr);
    shader->parameters()->add(waiting.get());
    // The added batch marks layer 0 dirty, so the render has a reason to try it and meets the
    // unloaded parameter.
    shader->addBatch(device->create<Render::Batch>().get(), 0);
    shader->render();
    EXPECT_TRUE(recorder->take().empty());
    EXPECT_TRUE(shader->isLayerDirty(0));
    ASSERT_TRUE(loadEnded(*texture));
    // Nothing was marked since the refused call; the flag it left standing is what makes this one
    // draw.
    shader->render();
    const auto drawn = recorder->take();
    ASSERT_EQ(drawn.size(), 1u);
    EXPECT_EQ(drawn[0].target, shader->layerTarget(0));
    EXPECT_FALSE(shader->isLayerDirty(0));
}

} // namespace
