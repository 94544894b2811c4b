// The shared animation players: slices at even steps of the animation, where new instances go
// before and after the slices exist, the skinned slice meshes the clones draw, and the
// per-instance buffers of instanced drawing.
#include "AnimationFixture.h"

#include "components/MmAnimation.h"
#include "components/MotionManager.h"
#include "render/Batch.h"
#include "render/DeviceObjects/StateSet.h"
#include "render/MatrixParameter.h"
#include "render/VertexShader.h"
#include "render/VertexInstanceShaderParameter.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

using Components::MmAnimation;

// Fixture on top of AnimationFixture. makePlayer builds the one player under test around unit 0 of
// the renderable, and newUnit makes further instances that draw the same geometry. The fixture
// holds a reference to each of them, so the plain references the helpers return stay good through
// a test.
class MmAnimationTest : public AnimationTest::AnimationFixture {
protected:
    void SetUp() override
    {
        AnimationFixture::SetUp();
        addFiles();
        // The member object is still null at this call and no other line here assigns it, so the
        // object the tests pass to addInstance has to come from makeRenderable.
        renderable = makeRenderable(object, 1);
    }
    void TearDown() override
    {
        // References are dropped before the base tears down, because the player and the units were
        // made with its device. The player goes first, as it was built on the renderable and may
        // still hold the units as instances.
        player.reset();
        units.clear();
        renderable.reset();
        AnimationFixture::TearDown();
    }

    // Makes a player with the given number of slices and drops the previous one, so a reference
    // from an earlier call must not be used after a second call.
    MmAnimation& makePlayer(std::int32_t slices, bool instancing = false)
    {
        player = Core::makeRef<MmAnimation>(device.get(), instancing, *renderable, *renderable->unit(0), turnId,
                                            skeletonId, skinner.get(), slices);
        return *player;
    }

    // A unit of the object's geometry with a world matrix of its own.
    Render::Unit& newUnit(float x = 0.0f)
    {
        // The vector owns the unit while the caller gets the unit itself, not the vector's slot.
        // Earlier results therefore stay valid when a later push makes the vector grow.
        units.push_back(device->create<Render::Unit>());
        units.back()->setMesh(geometry().get());
        // x is the fourth number of the first row, element 3 of the matrix. The instancing test
        // reads it back from the same place in the instance buffer.
        units.back()->stateSet()->add(
            Core::makeRef<Render::MatrixParameter>("g_World",
                                                   kit::Matrix4{1, 0, 0, x, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1})
                .get());
        return *units.back();
    }

    Components::Object* object = nullptr;
    Core::RefPtr<Components::RenderMeshComponent> renderable;
    Core::RefPtr<MmAnimation> player;
    std::vector<Core::RefPtr<Render::Unit>> units;
};

// Placement follows two rules. Until the slices are built, instances are dealt out in turn.
// Afterwards a new one joins the slice whose local time is nearest the start of the animation, so
// that it begins as close to the first frame as it can.
TEST_F(MmAnimationTest, SlicesStartAtEvenStepsAndTakeInstancesInTurnThenTheEarliestInItsCycle)
{
    MmAnimation& shared = makePlayer(4);
    std::vector<std::int32_t> placed;
    for (int i = 0; i < 5; ++i) {
        Render::Unit& unit = newUnit();
        shared.addInstance(unit, 0, object);
        placed.push_back(shared.sliceOf(unit));
    }
    // The fifth instance wraps round: with four slices, index 4 lands on slice 0 again.
    EXPECT_EQ(placed, (std::vector<std::int32_t>{0, 1, 2, 3, 0})) << "in turn before the slices are built";
    shared.update(0.0f);
    EXPECT_FALSE(shared.slicesBuilt()) << "the files are still loading";

    ASSERT_TRUE(filesLoaded());
    shared.update(0.0f);
    ASSERT_TRUE(shared.slicesBuilt());
    std::vector<float> offsets;
    std::vector<float> times;
    for (const MmAnimation::Slice& slice : shared.slices()) {
        offsets.push_back(slice.offset);
        times.push_back(slice.control->localTime());
    }
    // The animation lasts 2 s, so four slices lie 2 / 4 = 0.5 s apart. Multiples of one half are
    // exact as floats, which is why plain equality works here.
    EXPECT_EQ(offsets, (std::vector<float>{0.0f, 0.5f, 1.0f, 1.5f}));
    EXPECT_EQ(times, offsets);

    Render::Unit& first = newUnit();
    shared.addInstance(first, 0, object);
    // Going on in turn would have given slice 1, and slice 0 already has two instances, so neither
    // the turn nor the load decides.
    EXPECT_EQ(shared.sliceOf(first), 0) << "slice 0 is at 0 s";
    shared.update(0.6f); // 0.6, 1.1, 1.6 and 2.1 → 0.1
    Render::Unit& second = newUnit();
    shared.addInstance(second, 0, object);
    // Slice 3 has passed the end and stands at 0.1 s, the smallest of the four times, ahead of
    // slice 0 at 0.6 s.
    EXPECT_EQ(shared.sliceOf(second), 3);
    EXPECT_EQ(shared.instanceCount(), 7u);

    // A unit that is not an instance changes nothing.
    Render::Unit& stranger = newUnit();
    shared.removeInstance(stranger);
    EXPECT_EQ(shared.instanceCount(), 7u);
    shared.removeInstance(second);
    EXPECT_EQ(shared.instanceCount(), 6u);
    EXPECT_EQ(shared.sliceOf(second), -1);
    // Slice 3 had its instance from the first round and the one just removed, so one stays.
    EXPECT_TRUE(shared.slices()[3].instances.size() == 1u);
}

TEST_F(MmAnimationTest, EachSliceSkinsItsOwnMeshWhichTheClonesDraw)
{
    MmAnimation& shared = makePlayer(2);
    Render::Unit& unit = newUnit();
    shared.addInstance(unit, 0, object);
    ASSERT_TRUE(filesLoaded());
    shared.update(0.0f);
    ASSERT_TRUE(shared.slicesBuilt());
    const MmAnimation::Slice& slice = shared.slices()[0];
    ASSERT_TRUE(slice.mesh);
    ASSERT_EQ(slice.instances.size(), 1u);
    // Clone and slice unit both point at the slice's mesh, so skinning that one mesh serves every
    // clone in the slice.
    EXPECT_EQ(slice.instances[0].clone->mesh(), slice.mesh.get());
    EXPECT_EQ(slice.sliceUnit->mesh(), slice.mesh.get());
    EXPECT_NE(shared.slices()[1].mesh, slice.mesh) << "a mesh per slice";
    EXPECT_EQ(unit.mesh(), geometry().get()) << "the instance itself is left as it was";
    // The mesh is filled over several ticks, so its stream must not be inspected before it reports
    // ready.
    ASSERT_TRUE(tickUntil([&] { return slice.mesh->isReady(); }));
    EXPECT_EQ(slice.mesh->stream(0)->stride(), 16u);
    EXPECT_EQ(slice.mesh->parts(), geometry()->parts());

    // At 1 s of 2 the bone has turned 45° about y and stands one unit up; the vertex on the
    // bone no skeleton has stays in its bind pose.
    shared.update(1.0f);
    const auto positions = skinnedPositions(*slice.mesh->stream(0), 2);
    // Slice 0 started at 0 s and is now at 1 s. A point at radius 1 on the x axis turned by 45°
    // has x = cos 45° = 0.707 and z = -0.707, and the bone's height adds y = 1.
    EXPECT_NEAR(positions[0][0], std::sqrt(0.5f), 1e-3f);
    EXPECT_NEAR(positions[0][1], 1.0f, 1e-3f);
    EXPECT_NEAR(positions[0][2], -std::sqrt(0.5f), 1e-3f);
    EXPECT_EQ(positions[1], (std::array<float, 3>{2.0f, 0.0f, 0.0f}));
    // Slice 1 has no instance: neither sampled nor skinned.
    EXPECT_EQ(shared.slices()[1].pose->localTransform(1).rotation.v.y, 0.0f);
}

TEST_F(MmAnimationTest, ABoundRenderMeshIsHiddenAndItsClonesAreDrawnInItsBuckets)
{
    auto manager = Core::makeRef<Components::MotionManager>(device.get(), skinner.get());
    ASSERT_TRUE(tickUntil([&] { return manager->load(false); }));
    manager->bind(*renderable, turnId, skeletonId);
    ASSERT_TRUE(filesLoaded());
    manager->update(0.0f, true);
    MmAnimation* shared = manager->playerOf(renderable->unit(0));
    ASSERT_NE(shared, nullptr);
    ASSERT_TRUE(shared->slicesBuilt());

    std::vector<Core::RefPtr<Render::Batch>> batches;
    // Three batches with the expected one in the middle, so a unit sent to a neighbouring bucket
    // would show up.
    for (int i = 0; i < 3; ++i) {
        batches.push_back(device->create<Render::Batch>());
    }
    const std::vector<Render::Batch*> list = {batches[0].get(), batches[1].get(), batches[2].get()};
    // Both submits use the same batches. The renderable goes first, so batch 1 being empty here
    // proves that the unit found later came from the manager.
    renderable->submit(list);
    EXPECT_TRUE(batches[1]->isEmpty()) << "the render mesh is hidden";
    manager->submit(list);
    EXPECT_TRUE(batches[0]->isEmpty());
    EXPECT_TRUE(batches[2]->isEmpty());
    ASSERT_EQ(batches[1]->units().size(), 1u) << "bucket 1 of the unit";
    const Render::Unit* drawn = batches[1]->units()[0].get();
    EXPECT_NE(drawn, renderable->unit(0));
    EXPECT_EQ(drawn->mesh(), shared->slices()[0].mesh.get());
    manager->unbind(*renderable);
}

TEST_F(MmAnimationTest, InstancedSlicesGrowTheirBufferByAnEighthAndWriteWhatTheLoadedOneHolds)
{
    // The shader parameter and the matrix go onto unit 0 before the player is made from it, so
    // they are in place when the slices are built.
    Render::Unit& source = *renderable->unit(0);
    // The instanced shader (never loaded here) reads the world matrix per instance.
    const auto shader = device->create<Render::VertexShader>(addFile("instanced.vsh", {0}));
    ASSERT_TRUE(shader);
    source.stateSet()->add(
        Core::makeRef<Render::VertexInstanceShaderParameter>(device.get(), shader.get(), "g_World").get());
    source.stateSet()->add(Core::makeRef<Render::MatrixParameter>("g_World", kit::identity4()).get());
    MmAnimation& shared = makePlayer(1, true);
    ASSERT_TRUE(filesLoaded());
    shared.update(0.0f);
    ASSERT_TRUE(shared.slicesBuilt());
    const MmAnimation::Slice& slice = shared.slices()[0];
    // One world matrix per instance: 16 floats of 4 bytes are 64 bytes. With no instance yet the
    // capacity is still 8.
    EXPECT_EQ(slice.instanceStride, 64u);
    EXPECT_EQ(slice.instanceCapacity, 8u);
    ASSERT_TRUE(slice.pendingInstanceBuffer);
    // A new buffer waits as pending and takes its place as instanceBuffer during an update once it
    // has loaded. Ticking alone would never get there, so the predicate calls update as well.
    ASSERT_TRUE(tickUntil([&] {
        shared.update(0.0f);
        return slice.instanceBuffer && slice.mesh->streamCount() == 2;
    }));
    EXPECT_EQ(slice.instanceBuffer->size(), 8u * 64u);

    for (int i = 0; i < 20; ++i) {
        shared.addInstance(newUnit(static_cast<float>(i)), 0, object);
    }
    shared.update(0.0f);
    ASSERT_TRUE(slice.pendingInstanceBuffer);
    // Keeps the pending buffer by reference, since the slice empties that field when the buffer
    // takes over and its identity is compared afterwards.
    const Core::RefPtr<Render::VertexBuffer> grown = slice.pendingInstanceBuffer;
    EXPECT_FALSE(grown->isLoaded());
    // Twenty instances do not fit in the old buffer, which stays in use until the larger one has
    // loaded. Only 8 are drawn meanwhile, so the draw never reads past its end.
    EXPECT_EQ(slice.mesh->instanceCount(), 8u) << "what the loaded buffer holds";
    ASSERT_TRUE(tickUntil([&] {
        shared.update(0.0f);
        return !slice.pendingInstanceBuffer;
    }));
    EXPECT_EQ(slice.instanceBuffer, grown);
    // Integer division gives 20 + 2 = 22 places, or 1408 bytes, which leaves room for two more
    // instances before the next growth.
    EXPECT_EQ(grown->size(), 22u * 64u) << "20 + 20 / 8";
    EXPECT_EQ(slice.instanceCapacity, 22u);
    EXPECT_EQ(slice.mesh->instanceCount(), 20u);
    EXPECT_EQ(slice.mesh->instanceStream(), 1u);
    // Each instance's world matrix as its clone holds it, in the slice's order.
    auto* bytes = static_cast<const float*>(slice.instanceBuffer->lock(0, 0, Render::VertexBuffer::kLockReadOnly));
    ASSERT_NE(bytes, nullptr);
    std::vector<float> xs;
    std::vector<float> expected;
    for (std::size_t i = 0; i < 20; ++i) {
        // Each instance takes 16 floats and element 3 is its x, so instance 2 is read at float 35.
        xs.push_back(bytes[i * 16 + 3]);
        const auto* world = dynamic_cast<const Render::MatrixParameter*>(
            slice.instances[i].clone->stateSet()->find(intern("g_World")));
        ASSERT_NE(world, nullptr);
        expected.push_back(world->getValue()[3]);
    }
    slice.instanceBuffer->unlock();
    EXPECT_EQ(xs, expected);
    // The slice may keep its instances in another order than they were added, so the values are
    // sorted before the two ends of the range 0 to 19 are checked.
    std::vector<float> sorted = xs;
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(sorted.front(), 0.0f);
    EXPECT_EQ(sorted.back(), 19.0f);

    // Submitted as one unit for the slice.
    auto batch = device->create<Render::Batch>();
    const std::vector<Render::Batch*> list = {batch.get()};
    shared.submit(list);
    // Twenty instances give one submitted unit, the slice's own, and none of the clones.
    ASSERT_EQ(batch->units().size(), 1u);
    EXPECT_EQ(batch->units()[0].get(), slice.sliceUnit.get());
}

} // namespace
