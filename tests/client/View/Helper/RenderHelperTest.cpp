// The render helper: which batches each pass draws in which order, the extra batches of a frame,
// passes switched off, and the quad and colour utilities beside it.
#include "render/ResourceFixture.h"

#include "client/View/Helper/RenderHelper.h"
#include "render/Batch.h"
#include "render/Context.h"
#include "render/IndexBuffer.h"
#include "render/Material.h"
#include "render/Mesh.h"
#include "render/Unit.h"
#include "render/VertexBuffer.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <numeric>
#include <vector>

namespace {

using Client::RenderHelper;

// A device that keeps, for every pass handed to it, the batches the pass held at that moment.
class PassRecorder : public Render::Device_Dx9 {
public:
    // Holds plain pointers for comparing identity, so an entry is meaningful only while the helper
    // and the extra batches it names are alive.
    struct Submitted {
        Render::Context* pass;
        std::vector<Render::Batch*> batches;
    };

    void submit(Render::Context* context) override
    {
        // The list is copied here because the context is the helper's own and is reused: a later
        // clear empties it, and a second submit makes it longer. Keeping only the context would
        // make earlier entries change afterwards.
        Submitted entry{context, {}};
        for (const Core::RefPtr<Render::Batch>& batch : context->batches()) {
            entry.batches.push_back(batch.get());
        }
        submitted.push_back(std::move(entry));
        // The base device still receives the context, so recording adds to the normal submit and
        // does not replace it.
        Device_Dx9::submit(context);
    }

    std::vector<Submitted> submitted;
};

class RenderHelperTest : public RenderTest::ResourceFixture {
protected:
    void SetUp() override
    {
        ResourceFixture::SetUp();
        // A new recorder for each test starts with no entries, so the counts of submitted passes
        // begin at zero.
        recorder = Core::makeRef<PassRecorder>();
    }

    void TearDown() override
    {
        // Released before the base fixture is torn down, in the reverse order of SetUp.
        recorder.reset();
        ResourceFixture::TearDown();
    }

    // The helper's own batches of the indices, in that order.
    static std::vector<Render::Batch*> own(const RenderHelper& helper, const std::vector<std::int32_t>& indices)
    {
        std::vector<Render::Batch*> batches;
        for (const std::int32_t index : indices) {
            batches.push_back(helper.batch(static_cast<std::uint32_t>(index)));
        }
        return batches;
    }

    // Both ends are included, so range(1, 12) gives twelve indices. The first must not exceed the
    // last by more than one, or the negative count would turn into a huge size.
    static std::vector<std::int32_t> range(std::int32_t first, std::int32_t last)
    {
        std::vector<std::int32_t> indices(static_cast<std::size_t>(last - first + 1));
        std::iota(indices.begin(), indices.end(), first);
        return indices;
    }

    Core::RefPtr<Render::Batch> extraBatch() { return device->create<Render::Batch>(); }

    // Takes the passes the helpers hand over; the objects come from the fixture's device.
    Core::RefPtr<PassRecorder> recorder;
};

TEST_F(RenderHelperTest, EachPassDrawsItsBatchesInOrderWithTheExtraOnesOfAnIndexFirst)
{
    auto helper = Core::makeRef<RenderHelper>(device.get(), 2);
    ASSERT_EQ(helper->passCount(), 2u);
    // Every pair is compared once, with j below i. Were two indices to share a batch, the order
    // checks further down could not tell them apart.
    for (std::uint32_t i = 0; i < RenderHelper::kBatchCount; ++i) {
        ASSERT_NE(helper->batch(i), nullptr);
        for (std::uint32_t j = 0; j < i; ++j) {
            ASSERT_NE(helper->batch(i), helper->batch(j)) << "13 batches of their own";
        }
    }
    helper->setPassBatches({0}, 0);
    helper->setPassBatches(range(1, 12), 1);

    const auto sky = extraBatch();
    const auto shadowExtra = extraBatch();
    const auto seventh = extraBatch();
    const auto seventhAgain = extraBatch();
    // The clear has to come before the extra batches are added, since it would forget them.
    helper->clear();
    // Added without an index, this batch is expected directly in front of batch 3, after 1 and 2.
    helper->addExtraBatch(sky.get());
    // The slot number is the index of the batch the extra one precedes. Empty slots stay null and
    // put nothing into the pass, as the expected lists show.
    std::array<Render::Batch*, RenderHelper::kBatchCount> perBatch{};
    perBatch[0] = shadowExtra.get();
    perBatch[7] = seventh.get();
    helper->addExtraBatches(perBatch);
    // A second call adds to an index and does not replace what is there: both batches come out
    // before batch 7, in the order they were added.
    perBatch = {};
    perBatch[7] = seventhAgain.get();
    helper->addExtraBatches(perBatch);
    helper->submit(recorder.get());

    ASSERT_EQ(recorder->submitted.size(), 2u);
    EXPECT_EQ(recorder->submitted[0].pass, helper->pass(0));
    EXPECT_EQ(recorder->submitted[0].batches, (std::vector<Render::Batch*>{shadowExtra.get(), helper->batch(0)}));
    // Written out, the expected main pass is 1, 2, sky, 3, 4, 5, 6, seventh, seventhAgain, 7 to
    // 12, which makes fifteen batches.
    std::vector<Render::Batch*> main = own(*helper, {1, 2});
    main.push_back(sky.get());
    for (const std::int32_t index : {3, 4, 5, 6}) {
        main.push_back(helper->batch(static_cast<std::uint32_t>(index)));
    }
    main.push_back(seventh.get());
    main.push_back(seventhAgain.get());
    for (const std::int32_t index : range(7, 12)) {
        main.push_back(helper->batch(static_cast<std::uint32_t>(index)));
    }
    EXPECT_EQ(recorder->submitted[1].pass, helper->pass(1));
    EXPECT_EQ(recorder->submitted[1].batches, main);

    // The next frame starts empty: the passes drop their batches, the extra ones are forgotten.
    helper->clear();
    EXPECT_TRUE(helper->pass(0)->batches().empty());
    EXPECT_TRUE(helper->pass(1)->batches().empty());
    // Only the recorder's entries are dropped here; the helper was emptied by its own clear above.
    // The submit that follows shows that the pass lists outlive a clear while the extra batches do
    // not.
    recorder->submitted.clear();
    helper->submit(recorder.get());
    ASSERT_EQ(recorder->submitted.size(), 2u);
    EXPECT_EQ(recorder->submitted[0].batches, own(*helper, {0}));
    EXPECT_EQ(recorder->submitted[1].batches, own(*helper, range(1, 12)));
}

TEST_F(RenderHelperTest, APassSwitchedOffIsHandedOverEmpty)
{
    // The town's layout: shadow map, reflection, refraction, main pass.
    auto helper = Core::makeRef<RenderHelper>(device.get(), 4);
    helper->setPassBatches({0}, 0);
    helper->setPassBatches({1}, 1);
    helper->setPassBatches({2}, 2);
    helper->setPassBatches(range(3, 12), 3);
    // The pass is still submitted, only without batches, so the count stays at four and the passes
    // after it keep their places.
    helper->setPassEnabled(1, false);
    EXPECT_FALSE(helper->passEnabled(1));
    EXPECT_TRUE(helper->passEnabled(2));

    helper->clear();
    helper->submit(recorder.get());
    ASSERT_EQ(recorder->submitted.size(), 4u);
    for (std::uint32_t pass = 0; pass < 4; ++pass) {
        EXPECT_EQ(recorder->submitted[pass].pass, helper->pass(pass)) << "pass order, pass " << pass;
    }
    EXPECT_EQ(recorder->submitted[0].batches, own(*helper, {0}));
    EXPECT_TRUE(recorder->submitted[1].batches.empty()) << "it renders only its clear";
    EXPECT_EQ(recorder->submitted[2].batches, own(*helper, {2}));
    EXPECT_EQ(recorder->submitted[3].batches, own(*helper, range(3, 12)));
}

TEST_F(RenderHelperTest, ABatchNoPassListsIsFilledButNeverDrawn)
{
    auto helper = Core::makeRef<RenderHelper>(device.get(), 2);
    helper->setPassBatches({0}, 0);
    // Batch 3 is left out on purpose. It is also the index that addExtraBatch attaches to, so the
    // extra batch below has no listed batch to precede.
    helper->setPassBatches({1, 2, 4}, 1);
    helper->clear();
    const auto unit = device->create<Render::Unit>();
    helper->batch(3)->add(unit.get());
    helper->addExtraBatch(extraBatch().get());
    helper->submit(recorder.get());

    ASSERT_EQ(recorder->submitted.size(), 2u);
    EXPECT_EQ(recorder->submitted[1].batches, own(*helper, {1, 2, 4})) << "nor its extra batches";
    // The unit is still there after the submit: leaving a batch out of the passes does not stop it
    // from collecting units, and submitting does not empty it.
    ASSERT_EQ(helper->batch(3)->units().size(), 1u);
    helper->clear();
    EXPECT_TRUE(helper->batch(3)->units().empty()) << "clear empties every batch";
}

TEST_F(RenderHelperTest, ExtraBatchesAddedAfterSubmitWaitForTheNextSubmit)
{
    auto helper = Core::makeRef<RenderHelper>(device.get(), 1);
    // Listing batch 3 gives an extra batch from addExtraBatch a place in this pass, so a late one
    // could show up if it were drawn too early.
    helper->setPassBatches({3}, 0);
    helper->clear();
    helper->submit(recorder.get());
    const auto late = extraBatch();
    helper->addExtraBatch(late.get());
    ASSERT_EQ(recorder->submitted.size(), 1u);
    EXPECT_EQ(recorder->submitted[0].batches, own(*helper, {3}));

    // Until a clear the pass keeps what it had; the next submit adds the late batch in front.
    helper->submit(recorder.get());
    ASSERT_EQ(recorder->submitted.size(), 2u);
    EXPECT_EQ(recorder->submitted[1].batches,
              (std::vector<Render::Batch*>{helper->batch(3), late.get(), helper->batch(3)}));

    helper->clear();
    helper->submit(recorder.get());
    ASSERT_EQ(recorder->submitted.size(), 3u);
    EXPECT_EQ(recorder->submitted[2].batches, own(*helper, {3})) << "a clear forgets it";
}

TEST_F(RenderHelperTest, PackColorTruncatesEachComponentIntoItsByte)
{
    struct Case {
        std::array<float, 4> colour;
        std::uint32_t packed;
    };
    // Components come as red, green, blue, alpha and are packed with alpha in the highest byte and
    // blue in the lowest. For the first case 0.5 * 255 = 127.5 is cut to 127, which is 0x7F in the
    // green byte. In the last, 0.999 * 255 is about 254.7 and gives 0xFE, while 2.0 and 255.0 are
    // held at 0xFF and do not spill into the next byte.
    for (const Case c : {
             Case{{1.0f, 0.5f, 0.0f, 1.0f}, 0xFFFF7F00u},
             Case{{0.0f, 0.0f, 0.0f, 0.0f}, 0x00000000u},
             Case{{0.2f, 0.4f, 0.6f, 0.8f}, 0xCC336699u},
             Case{{1.0039f, 2.0f, 255.0f, 0.999f}, 0xFEFFFFFFu}, // 255.99 truncates, 256 and up are 255
         }) {
        EXPECT_EQ(Client::packColor(c.colour), c.packed)
            << c.colour[0] << ", " << c.colour[1] << ", " << c.colour[2] << ", " << c.colour[3];
    }
}

TEST_F(RenderHelperTest, AQuadUnitIsFourWhiteCornersOverTheSharedQuadIndices)
{
    const auto material = device->create<Render::Material>(77);
    const auto unit = Client::createQuadUnit(device.get(), {0, 0, 0, 1}, {1, 0, 0, 1}, {1, 1, 0, 1}, {0, 1, 0, 1},
                                             material.get());
    ASSERT_TRUE(unit);
    EXPECT_EQ(unit->referenceCount(), 1u) << "the caller's alone";
    EXPECT_EQ(unit->material(), material.get());
    Render::Mesh* mesh = unit->mesh();
    ASSERT_NE(mesh, nullptr);
    EXPECT_EQ(mesh->primitiveType(), Render::Mesh::kTriangleList);
    ASSERT_EQ(mesh->partCount(), 1u);
    // Two triangles over four vertices, starting at the beginning of both buffers.
    EXPECT_EQ(mesh->parts()[0], (Render::Mesh::Part{0, 2, 0, 4}));
    ASSERT_NE(mesh->indexBuffer(), nullptr);
    EXPECT_EQ(mesh->indexBuffer()->id(), 0xf3d69b85u);
    ASSERT_EQ(mesh->streamCount(), 1u);
    Render::VertexBuffer* vertices = mesh->stream(0);
    ASSERT_NE(vertices, nullptr);
    // The load has to have ended before the vertices can be read back, so the test stops here if
    // it has not.
    ASSERT_TRUE(loadEnded(*vertices));
    ASSERT_TRUE(vertices->isLoaded());

    // Corner 3 first at texture (0, 0), then 2 at (1, 0), 1 at (1, 1) and 0 at (0, 1).
    struct Vertex {
        float x, y, z;
        std::uint32_t colour;
        float u, v;
    };
    // The corners are stored in the reverse of the argument order: the fourth argument, (0, 1, 0),
    // becomes the first vertex.
    const Vertex expected[4] = {{0, 1, 0, 0xFFFFFFFFu, 0, 0},
                                {1, 1, 0, 0xFFFFFFFFu, 1, 0},
                                {1, 0, 0, 0xFFFFFFFFu, 1, 1},
                                {0, 0, 0, 0xFFFFFFFFu, 0, 1}};
    // Four vertices of 24 bytes make the 96: twelve for the position, four for the colour and
    // eight for the texture coordinates.
    const auto* bytes = static_cast<const char*>(vertices->lock(0, 96, Render::VertexBuffer::kLockReadOnly));
    ASSERT_NE(bytes, nullptr);
    for (int i = 0; i < 4; ++i) {
        Vertex stored{};
        // Each field is copied from its own byte offset, so the check depends neither on the
        // layout of the local struct nor on the alignment of the locked memory.
        std::memcpy(&stored.x, bytes + 24 * i, 4);
        std::memcpy(&stored.y, bytes + 24 * i + 4, 4);
        std::memcpy(&stored.z, bytes + 24 * i + 8, 4);
        std::memcpy(&stored.colour, bytes + 24 * i + 12, 4);
        std::memcpy(&stored.u, bytes + 24 * i + 16, 4);
        std::memcpy(&stored.v, bytes + 24 * i + 20, 4);
        EXPECT_EQ(stored.x, expected[i].x) << i;
        EXPECT_EQ(stored.y, expected[i].y) << i;
        EXPECT_EQ(stored.z, expected[i].z) << i;
        EXPECT_EQ(stored.colour, expected[i].colour) << i;
        EXPECT_EQ(stored.u, expected[i].u) << i;
        EXPECT_EQ(stored.v, expected[i].v) << i;
    }
    // The checks in the loop are EXPECTs, which do not leave the test, so a mismatch still reaches
    // this unlock.
    vertices->unlock();
}

} // namespace
