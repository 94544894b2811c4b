// The render-mesh component on the recording device: world matrices of its units, the box it
// gives the visible component, batches by bucket mask, hiding, node writes and bone palettes,
// and the component built from a render mesh held in memory.
#include "components/Asset/Asset.h"
#include "components/Asset/RenderMeshData.h"
#include "components/Container.h"
#include "components/Messages.h"
#include "components/Object.h"
#include "components/RenderMeshComponent.h"
#include "components/VisibleComponents.h"
#include "core/RefPtr.h"
#include "core/StringDatabase.h"
#include "platform/animation/Transform.h"
#include "render/Batch.h"
#include "render/DeviceObjects/StateSet.h"
#include "render/MatrixParameter.h"
#include "render/Mesh.h"
#include "render/ResourceFixture.h"
#include "render/VectorParameter.h"
#include "render/Visibility/List.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace {

using Components::RenderMeshComponent;
using Components::RenderMeshData;
using Components::StoredMatrix;
using Visibility::Aabb;

// Yaw by 90 degrees (x goes to -z, z to x) and a translation, in the kit's row-vector form.
kit::Matrix4 yawQuarter(float x, float y, float z) { return {0, 0, -1, 0, 0, 1, 0, 0, 1, 0, 0, 0, x, y, z, 1}; }

// The translation stands in elements 12 to 14, the last row. With row vectors the left factor of a
// product acts first, so a node's place in the world is node × object.
kit::Matrix4 moved(float x, float y, float z) { return {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, x, y, z, 1}; }

// The translation of a row-vector matrix.
std::array<float, 3> translationOf(const kit::Matrix4& m) { return {m[12], m[13], m[14]}; }

// Fixture with one object that is turned as well as moved, so a swapped product or a forgotten
// object transform gives different numbers. The object takes a point (x, y, z) to (z + 100, y,
// -x); the expected positions in the tests follow from that.
class RenderMeshComponentTest : public RenderTest::ResourceFixture {
protected:
    void SetUp() override
    {
        ResourceFixture::SetUp();
        container = Core::makeRef<Components::Container>();
        list = Core::makeRef<Visibility::List>();
        object = container->create(1);
        // Turned a quarter about y and moved to x 100.
        object->setTransform(anim::Transform::fromMatrix(yawQuarter(100, 0, 0)));
        // One byte is enough, since the tests build the mesh data in memory. The file only
        // provides an id from which the fatal reports can find the name.
        meshFile = addFile("ship.mesh", {0});
    }
    void TearDown() override
    {
        // The container owns the object, so the plain object pointer is dead after this line.
        container.reset();
        list.reset();
        ResourceFixture::TearDown();
    }

    // Interned texts that are equal share one address. State sets are searched by such pointers,
    // and the name checks below compare addresses, not characters.
    static const char* intern(const char* text) { return Core::StringDatabase::instance()->intern(text); }

    // A box component with a box no test expects to see again.
    Components::VisibleAabbComponent& addVisible()
    {
        auto visible = Core::makeRef<Components::VisibleAabbComponent>(list.get(), kUntouched);
        object->addInterface(visible.get());
        return *visible;
    }

    // A unit of a mesh without vertex streams, or of one whose single stream has the box.
    Core::RefPtr<Render::Unit> makeUnit(const std::array<float, 8>* box = nullptr)
    {
        auto unit = device->create<Render::Unit>();
        auto mesh = device->create<Render::Mesh>();
        if (box != nullptr) {
            const auto buffer = device->createVertexBuffer("box", {0x0002}, 4, 0);
            // The bounds are set by hand as minimum and maximum of four floats each, so the box is
            // known without any vertex data being loaded.
            buffer->setBounds(*box);
            mesh->setStreamCount(1);
            mesh->setStream(0, buffer.get());
        }
        unit->setMesh(mesh.get());
        return unit;
    }

    static kit::Matrix4 worldOf(const Render::Unit& unit)
    {
        // The cast gives null both for a missing parameter and for one of another type. ASSERT
        // cannot be used in a function that returns a value, so the failure is recorded and a zero
        // matrix is returned to let the caller go on.
        const auto* world = dynamic_cast<const Render::MatrixParameter*>(
            unit.stateSet()->find(intern(RenderMeshComponent::kWorldName)));
        EXPECT_NE(world, nullptr);
        return world != nullptr ? world->getValue() : kit::Matrix4{};
    }

    // Returns null for a unit without a bone palette, which the tests use to tell skinned units
    // from plain ones.
    static const Render::VectorArrayParameter* paletteOf(const Render::Unit& unit)
    {
        return dynamic_cast<const Render::VectorArrayParameter*>(
            unit.stateSet()->find(intern(RenderMeshComponent::kSkeletonName)));
    }

    // Two nodes, the first placed by the second transform (so its transform index differs from
    // its position): "root" turned a quarter at x 1 drawing a "hull" geometry and a geometry of
    // a section without material, and its child "mast" at z 2 drawing a skinned "sail" whose
    // bones are mast, root and a name no node has.
    Components::AssetMeshGroup twoNodeGroup()
    {
        auto data = Core::makeRef<RenderMeshData>();
        RenderMeshData::MeshNode root;
        // The indices are crossed on purpose: node 0 uses transform 1 and node 1 uses transform 0.
        // Code that mixes up node and transform indices would place both nodes wrongly.
        root.transformIndex = 1;
        root.name = intern("root");
        root.geometries = {{device->create<Render::Mesh>()}, {device->create<Render::Mesh>()}};
        root.sectionNames = {intern("hull"), intern("nothing")};
        RenderMeshData::MeshNode mast;
        mast.transformIndex = 0;
        // Only the mast names a skin; the root keeps the default and its units get no palette.
        mast.skinIndex = 0;
        mast.name = intern("mast");
        mast.geometries = {{device->create<Render::Mesh>()}};
        mast.sectionNames = {intern("sail")};
        data->nodes = {root, mast};
        // Both transforms are relative to the parent. The mast's (0, 0, 2) turned by the root is
        // (2, 0, 0), and the root's own x 1 makes it (3, 0, 0).
        data->transforms = {StoredMatrix{moved(0, 0, 2)}, StoredMatrix{yawQuarter(1, 0, 0)}};
        // Indexed by node: -1 marks a root, and a parent has to come before its child, so the node
        // matrices can be worked out in one pass from front to back.
        data->parents = {-1, 0};
        RenderMeshData::MeshSkin skin;
        // With identity bind matrices a bone's palette entry is simply the matrix of its node, so
        // the expected values can be read off the node positions.
        skin.inverseBindMatrices.assign(3, StoredMatrix{kit::identity4()});
        skin.boneNames = {intern("mast"), intern("root"), intern("ghost")};
        data->skins = {skin};

        Components::AssetMeshGroup group;
        group.meshes.resize(2);
        group.meshes[0].meshData = Core::makeRef<RenderMeshData>(); // an earlier render mesh, not used
        group.meshes[1].meshData = data;
        group.meshes[1].file = meshFile;
        group.materials.resize(2);
        // The materials are listed in the opposite order to the nodes, so a unit gets the right
        // buckets only if its material is found by section name.
        group.materials[0].section = intern("sail");
        group.materials[0].shader = "";
        group.materials[0].buckets = 0b100;
        group.materials[1].section = intern("hull");
        group.materials[1].shader = "";
        group.materials[1].buckets = 0b1;
        return group;
    }

    // Stands for a box nobody has written. A test that still finds it knows that the component
    // sent the visible component nothing.
    static constexpr Aabb kUntouched{{-7, -7, -7, 0}, {7, 7, 7, 0}};

    Core::RefPtr<Components::Container> container;
    Core::RefPtr<Visibility::List> list;
    Components::Object* object = nullptr;
    std::uint32_t meshFile = 0;
};

// Counts the messages it hears.
struct Counter {
    void onMessage(const Core::Message&) { ++count; }
    int count = 0;
};

TEST_F(RenderMeshComponentTest, WithoutNodeMatricesEveryUnitIsPlacedByTheObjectAndTheVisibleHearsNothing)
{
    Components::VisibleAabbComponent& visible = addVisible();
    auto component = Core::makeRef<RenderMeshComponent>();
    auto plain = makeUnit();
    // A unit holding a "g_World" that is no matrix gets a matrix in its place; one holding a
    // matrix keeps that very parameter.
    plain->stateSet()->add(Core::makeRef<Render::VectorParameter>("g_World", Render::Vector4{1, 2, 3, 4}).get());
    auto held = makeUnit();
    // Kept in a variable so that its address can be compared after the update: the value must
    // change while the parameter object stays the same.
    const auto heldWorld = Core::makeRef<Render::MatrixParameter>("g_World", moved(5, 5, 5));
    held->stateSet()->add(heldWorld.get());
    component->addUnit(0, 0, plain.get(), "g_World");
    // Node index 3 is accepted although the component has no nodes at all.
    component->addUnit(0, 3, held.get(), "g_World");
    object->addInterface(component.get());
    container->update(0.0f);

    EXPECT_STREQ(component->interfaceName(), "RenderableInterface");
    EXPECT_STREQ(component->className(), "RenderMeshComponent");
    EXPECT_EQ(worldOf(*plain), yawQuarter(100, 0, 0));
    EXPECT_EQ(worldOf(*held), yawQuarter(100, 0, 0)) << "a node index without nodes places by the object alone";
    EXPECT_EQ(held->stateSet()->find(intern("g_World")), heldWorld.get());
    EXPECT_EQ(visible.localBounds(), kUntouched) << "neither nodes nor vertex streams: nothing to tell";
}

TEST_F(RenderMeshComponentTest, NodeMatricesAndVertexStreamsDecideTheVisiblesBox)
{
    const std::array<float, 8> streamBox{-1, -2, -3, 0, 1, 2, 3, 0};
    struct Case {
        const char* what;
        bool nodes;
        bool stream;
        Aabb expected;
    };
    const Case cases[] = {
        {"nodes, no stream yet: the default box", true, false, {{-0.5f, -0.5f, -0.5f, 0}, {0.5f, 0.5f, 0.5f, 0}}},
        // The stream's box widened by the node's position (4, 0, 0) as a point (w 1).
        {"nodes and a stream", true, true, {{-1, -2, -3, 0}, {4, 2, 3, 1}}},
        {"a stream without nodes", false, true, {{-1, -2, -3, 0}, {1, 2, 3, 1}}},
    };
    // Each case starts with a fresh visible component and render-mesh component on the same
    // object, so no box is carried over from the case before.
    for (const Case& each : cases) {
        SCOPED_TRACE(each.what);
        Components::VisibleAabbComponent& visible = addVisible();
        auto component = Core::makeRef<RenderMeshComponent>();
        if (each.nodes) {
            const kit::Matrix4 node = moved(4, 0, 0);
            const char* name = "n";
            // Passes spans of one element over the two locals, so the component gets a single node
            // called "n".
            component->setNodes({&node, 1}, {&name, 1});
        }
        auto unit = makeUnit(each.stream ? &streamBox : nullptr);
        component->addUnit(0, 0, unit.get(), "g_World");
        object->addInterface(component.get());
        // Writes back the transform the object already has. The write itself is what counts here,
        // as the position does not change.
        object->setTransform(object->transform());
        container->update(0.0f);
        // With nodes and a stream the maximum x grows from 1 to 4, since the node at x 4 lies
        // outside the box, while the minimum stays at -1. Without nodes the stream's own extent is
        // kept.
        EXPECT_EQ(visible.localBounds(), each.expected);
        // The object finds interfaces by name and every case uses the same one, so the component
        // is taken off before the next case adds its own.
        object->removeInterface(component->interfaceName());
    }
}

TEST_F(RenderMeshComponentTest, TheBucketMaskChoosesTheBatches)
{
    std::vector<Core::RefPtr<Render::Batch>> held;
    std::vector<Render::Batch*> batches;
    for (int i = 0; i < 4; ++i) {
        held.push_back(device->create<Render::Batch>());
        batches.push_back(held.back().get());
    }
    struct Case {
        std::uint32_t mask;
        std::vector<std::size_t> batches;
    };
    // Bit n of the mask stands for batch n, so 0b101 chooses batches 0 and 2. A mask of 0 means
    // every batch, not none. Bits 4 and 5 have no batch in a list of four and are passed over.
    const Case cases[] = {{0b101, {0, 2}}, {0, {0, 1, 2, 3}}, {0b1000, {3}}, {0b110000, {}}};
    for (const Case& each : cases) {
        SCOPED_TRACE(each.mask);
        auto component = Core::makeRef<RenderMeshComponent>();
        auto unit = makeUnit();
        component->addUnit(each.mask, 0, unit.get(), "g_World");
        EXPECT_EQ(component->unitBuckets(0), each.mask);
        component->submit(batches);
        std::vector<std::size_t> holding;
        for (std::size_t i = 0; i < batches.size(); ++i) {
            if (!batches[i]->units().empty()) {
                // Compares the whole list, so a unit submitted twice to one batch would fail too.
                EXPECT_EQ(batches[i]->units(), (std::vector<Core::RefPtr<Render::Unit>>{unit}));
                holding.push_back(i);
            }
            // The batches are shared by all cases and must be emptied, or the next case would
            // count units left over from this one.
            batches[i]->clear();
        }
        EXPECT_EQ(holding, each.batches);
    }
}

TEST_F(RenderMeshComponentTest, ANodeWritePlacesItsUnitsAtOnceAndPostsOneChangeMessage)
{
    auto component = Core::makeRef<RenderMeshComponent>();
    const std::array<kit::Matrix4, 2> nodes{kit::identity4(), moved(0, 1, 0)};
    const std::array<const char*, 2> names{"a", "b"};
    component->setNodes(nodes, names);
    auto unit = makeUnit();
    component->addUnit(0, 1, unit.get(), "g_World");
    object->addInterface(component.get());
    // This update runs before the counter is connected, so messages caused by the set-up are not
    // counted.
    container->update(0.0f);
    Counter transformsChanged;
    // The message id is made from the object's own message number, so the counter listens to the
    // changes of this object.
    const auto connection =
        container->queue()->connect(Components::MsgRenderableTransformsChanged::idFor(object->messageNumber()),
                                    &transformsChanged, &Counter::onMessage);

    // Two effects with different timing are checked: the unit's world matrix is written inside the
    // call, whereas the change message waits in the queue until it is dispatched.
    component->setNodeMatrix(1, moved(0, 0, 2));
    // Node × object: (0, 0, 2) turned a quarter is (2, 0, 0), then moved to x 100.
    EXPECT_EQ(translationOf(worldOf(*unit)), (std::array<float, 3>{102, 0, 0})) << "before any dispatch";
    container->queue()->dispatchAll();
    EXPECT_EQ(transformsChanged.count, 1);

    const anim::QsTransform scaled{{0, 3, 0, 0}, {}, {2, 2, 2, 1}};
    // A node can also be written as translation, rotation and scale. It is stored as a matrix, so
    // reading it back must give the same result as toMatrix.
    component->setNodeQsTransform(1, scaled);
    EXPECT_EQ(component->nodeMatrix(1), scaled.toMatrix());
    const std::array<kit::Matrix4, 2> both{moved(1, 0, 0), moved(0, 0, -1)};
    // The first argument is the node to start at, so two matrices from 0 on replace both nodes.
    // The unit hangs on node 1 at z -1, which the object takes to x 100 - 1 = 99.
    component->setNodeMatrices(0, both);
    EXPECT_EQ(component->nodeMatrix(0), moved(1, 0, 0));
    EXPECT_EQ(translationOf(worldOf(*unit)), (std::array<float, 3>{99, 0, 0}));
    container->queue()->dispatchAll();
    // The single write, the scaled write and the write of two nodes count one each, 1 + 1 + 1. A
    // range therefore posts one message however many nodes it covers.
    EXPECT_EQ(transformsChanged.count, 3) << "one message per write";
}

TEST_F(RenderMeshComponentTest, TheComponentBuiltFromARenderMeshPlacesEachUnitByItsOwnNode)
{
    const Components::AssetMeshGroup group = twoNodeGroup();
    const auto component = Components::createRenderMeshComponent(group, device.get());
    ASSERT_TRUE(component);
    ASSERT_EQ(component->nodeCount(), 2u);
    // Compares the interned pointers, so the component has to hand out the pooled name and not a
    // copy of the text.
    EXPECT_EQ(component->nodeName(1), intern("mast"));
    EXPECT_EQ(component->findNode("mast"), 1u);
    // A caller cannot tell a missing name from the first node by this result.
    EXPECT_EQ(component->findNode("ghost"), 0u) << "an unknown name is the first node";
    // The mast stands at z 2 of the root, which is turned a quarter at x 1: (3, 0, 0).
    EXPECT_EQ(translationOf(component->nodeMatrix(1)), (std::array<float, 3>{3, 0, 0}));

    ASSERT_EQ(component->unitCount(), 2u) << "the section without material is not drawn";
    // The units follow the order of the nodes and not of the materials: the hull with bucket bit 0
    // comes first, although the sail's material is listed first.
    EXPECT_EQ(component->unitBuckets(0), 0b1u);
    EXPECT_EQ(component->unitNodeIndex(0), 0);
    EXPECT_EQ(component->unitBuckets(1), 0b100u);
    EXPECT_EQ(component->unitNodeIndex(1), 1) << "the node's own index, not its transform index";
    // The unit draws the very mesh object of the render mesh data.
    EXPECT_EQ(component->unit(1)->mesh(), group.meshes[1].meshData->nodes[1].geometries[0].mesh.get());

    object->addInterface(component.get());
    container->update(0.0f);
    // Node × object: the mast's (3, 0, 0) turned a quarter is (0, 0, -3), then moved to x 100.
    EXPECT_EQ(translationOf(worldOf(*component->unit(1))), (std::array<float, 3>{100, 0, -3}));
    // The root stands at (1, 0, 0). Turned a quarter that is (0, 0, -1), and the object's x 100 is
    // added.
    EXPECT_EQ(translationOf(worldOf(*component->unit(0))), (std::array<float, 3>{100, 0, -1}));
}

TEST_F(RenderMeshComponentTest, BonePalettesFollowTheNodesOnTheTimerWhileShown)
{
    const Components::AssetMeshGroup group = twoNodeGroup();
    const auto component = Components::createRenderMeshComponent(group, device.get());
    ASSERT_TRUE(component);
    ASSERT_EQ(component->skinCount(), 1u);
    // The skin names mast, root and ghost. They resolve to nodes 1 and 0, and the unknown ghost
    // falls back to node 0.
    EXPECT_EQ(component->skin(0).boneNodes, (std::vector<std::int32_t>{1, 0, 0}));
    // The same pointer is read again after each update below, because the component rewrites the
    // values inside one palette object and the unit keeps it.
    const Render::VectorArrayParameter* palette = paletteOf(*component->unit(1));
    ASSERT_NE(palette, nullptr);
    EXPECT_EQ(palette, component->skin(0).palette.get());
    EXPECT_EQ(paletteOf(*component->unit(0)), nullptr) << "the hull is not skinned";
    // Three vectors of four floats for each of the three bones make 9 vectors of 16 bytes, 144
    // bytes in all. Bone b starts at vector 3b, so vector 6 is the first one of the third bone.
    ASSERT_EQ(palette->count(), 9u);
    EXPECT_EQ(palette->getDataSize(), 9u * 16u);
    // In object space the mast is turned a quarter at (3, 0, 0): its x' is z + 3.
    const auto vector = [&](std::size_t i) {
        const Render::Vector4& v = palette->values()[i];
        return std::array<float, 4>{v.x, v.y, v.z, v.w};
    };
    // Each vector is multiplied with (x, y, z, 1) to give one output coordinate. (0, 0, 1, 3)
    // reads x' = z + 3, and vector 2 reads z' = -x. The palette is already filled before the
    // component has an object.
    EXPECT_EQ(vector(0), (std::array<float, 4>{0, 0, 1, 3}));
    EXPECT_EQ(vector(2), (std::array<float, 4>{-1, 0, 0, 0}));
    EXPECT_EQ(vector(6), (std::array<float, 4>{0, 0, 1, 1})) << "the unknown bone follows the root";

    object->addInterface(component.get());
    EXPECT_EQ(component->connectionCount(), 2u) << "the timer and its position messages";
    container->update(0.0f);
    // With the object: turned half around, the mast at (100, 0, -3).
    EXPECT_EQ(vector(0), (std::array<float, 4>{-1, 0, 0, 100}));
    EXPECT_EQ(vector(2), (std::array<float, 4>{0, 0, -1, -3}));
    // Each write to the palette has to be closed again by the end of the update.
    EXPECT_FALSE(palette->isBeingWritten());

    std::vector<Core::RefPtr<Render::Batch>> held{device->create<Render::Batch>(), device->create<Render::Batch>(),
                                                  device->create<Render::Batch>()};
    const std::vector<Render::Batch*> batches{held[0].get(), held[1].get(), held[2].get()};
    // Hiding gives up the timer subscription but keeps the one for position messages, so the
    // connection count falls from 2 to 1.
    component->setHidden(true);
    EXPECT_TRUE(component->isHidden());
    EXPECT_EQ(component->connectionCount(), 1u) << "no timer while hidden";
    component->submit(batches);
    for (Render::Batch* batch : batches) {
        EXPECT_TRUE(batch->isEmpty());
    }
    // The node itself does change while the component is hidden; only the palette is left alone.
    // The new position therefore has to appear after it is shown again.
    component->setNodeMatrix(1, moved(0, 5, 0));
    container->update(1.0f);
    EXPECT_EQ(vector(0), (std::array<float, 4>{-1, 0, 0, 100})) << "a hidden palette stays";

    component->setHidden(false);
    EXPECT_EQ(component->connectionCount(), 2u) << "subscribed again";
    container->update(2.0f);
    // Vector 1 gives the height, y' = y + 5. This is the node write made while hidden, taken up by
    // the first timer update after showing.
    EXPECT_EQ(vector(1), (std::array<float, 4>{0, 1, 0, 5}));
    component->submit(batches);
    // The hull's mask 0b1 leads to batch 0 and the sail's mask 0b100 to batch 2.
    EXPECT_EQ(held[0]->units().size(), 1u);
    EXPECT_EQ(held[2]->units().size(), 1u);
}

TEST_F(RenderMeshComponentTest, CopiedUnitsStandAtTheNamedNodeOfTheObject)
{
    auto source = Core::makeRef<RenderMeshComponent>();
    auto first = makeUnit();
    auto second = makeUnit();
    source->addUnit(0b10, 0, first.get(), "g_World");
    source->addUnit(0b1, 0, second.get(), "g_World");

    auto component = Core::makeRef<RenderMeshComponent>();
    const std::array<kit::Matrix4, 2> nodes{kit::identity4(), moved(0, 0, 4)};
    const std::array<const char*, 2> names{"deck", "flag"};
    component->setNodes(nodes, names);
    object->addInterface(component.get());
    // The copied units keep their bucket masks but not their node index: they had node 0 in the
    // source and now get the index of "flag", which is 1.
    component->copyUnits("flag", *source);
    ASSERT_EQ(component->unitCount(), 2u);
    // The unit is shared by both components and not duplicated, so a world matrix written by one
    // is seen through the other.
    EXPECT_EQ(component->unit(1), second.get());
    EXPECT_EQ(component->unitBuckets(0), 0b10u);
    EXPECT_EQ(component->unitNodeIndex(1), 1);
    // The flag stands at z 4, which the object takes to x 104. No update has run, so copying onto
    // a placed object writes the world matrix at once.
    EXPECT_EQ(translationOf(worldOf(*first)), (std::array<float, 3>{104, 0, 0}));

    component->copyUnits("nowhere", *source);
    // Copying adds to the units already there. Units 2 and 3 come from this second call, so index
    // 3 is its last one.
    EXPECT_EQ(component->unitNodeIndex(3), 0) << "an unknown node name is the first node";
}

TEST_F(RenderMeshComponentTest, ABrokenIndexOfTheRenderMeshIsAFatalReportNamingTheFile)
{
    struct Case {
        const char* what;
        void (*breakIt)(RenderMeshData&);
    };
    // Each case breaks one rule of a group that is otherwise sound. Transform index 2 and skin
    // index 1 lie just past the end of their lists. Parent 1 is in range, but it comes after its
    // child, node 0. The two removed names leave lists of unequal length.
    const Case cases[] = {
        {"node transform index out of range", [](RenderMeshData& data) { data.nodes[1].transformIndex = 2; }},
        {"node skin index out of range", [](RenderMeshData& data) { data.nodes[1].skinIndex = 1; }},
        {"node parent out of range or after its child", [](RenderMeshData& data) { data.parents[0] = 1; }},
        {"section names do not match the geometries",
         [](RenderMeshData& data) { data.nodes[0].sectionNames.pop_back(); }},
        {"bone names do not match the bind matrices", [](RenderMeshData& data) { data.skins[0].boneNames.pop_back(); }},
    };
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    for (const Case& each : cases) {
        SCOPED_TRACE(each.what);
        // Built anew for every case, because breakIt changes the mesh data and the damage would
        // otherwise add up.
        const Components::AssetMeshGroup group = twoNodeGroup();
        each.breakIt(*group.meshes[1].meshData);
        // The report must hold both the file's name, found through the id stored with the mesh,
        // and the text for this one rule, so a case cannot pass on the failure of another check.
        EXPECT_DEATH(Components::createRenderMeshComponent(group, device.get()),
                     std::string("render mesh '/ship.mesh' broken: ") + each.what);
    }
}

TEST_F(RenderMeshComponentTest, AGroupWithoutARenderMeshReadGivesNoComponent)
{
    Components::AssetMeshGroup group = twoNodeGroup();
    // The last render mesh of the group is the one that counts. If its data has not been read the
    // result is empty, and no earlier mesh steps in for it.
    group.meshes[1].meshData.reset();
    EXPECT_FALSE(Components::createRenderMeshComponent(group, device.get())) << "the last render mesh is unread";
    // Once it is a picking mesh the entry is passed over, and the search ends at the first mesh.
    // That one has data without any nodes, which is enough for a component with a node count of 0.
    group.meshes[1].kind = Components::AssetMesh::PickingMesh;
    const auto earlier = Components::createRenderMeshComponent(group, device.get());
    ASSERT_TRUE(earlier) << "the earlier render mesh is the last one now";
    EXPECT_EQ(earlier->nodeCount(), 0u);
}

} // namespace
