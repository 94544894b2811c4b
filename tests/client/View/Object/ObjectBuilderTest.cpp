// The registry's builder: which components the creation flags and the asset give an object, where
// its culling entry goes and of which shape, the logic component placed once, the "object
// complete" message heard before the builder returns, and children with their transforms.
#include "ObjectFixture.h"

#include "client/View/Object/LogicInterface.h"
#include "client/View/Object/ObjectMessage.h"
#include "client/View/Object/Objects.h"
#include "components/BaseInterpolatorComponent.h"
#include "components/EffectComponent.h"
#include "components/MeshDataManager.h"
#include "components/SkeletonComponent.h"
#include "components/SoundComponent.h"
#include "components/VisibleComponents.h"
#include "core/Hash.h"
#include "platform/kit/ArrayStreamWriter.h"
#include "render/Visibility/Grid.h"
#include "render/Visibility/List.h"
#include "render/Visibility/MeshData.h"
#include "services/serialization/Archives/Binary/BinaryOutArchive.h"
#include "services/serialization/TypeLibrary.h"
#include "support/ReplacedInstance.h"

#include <gtest/gtest.h>

#include <tinyxml.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

namespace {

using Client::LogicInterface;
using Components::Object;
using ObjectTest::intern;

// A logic component that puts its object at a spot and notes what the object held when it heard
// that the object is complete.
class ProbeLogic final : public LogicInterface {
public:
    explicit ProbeLogic(anim::Vector4 spot = {0.0f, 0.0f, 0.0f, 1.0f}) : LogicInterface("ProbeLogic"), m_spot(spot) {}

    std::int32_t logicType() const override { return kBuilding; }
    // Counts its calls and replaces the owner's whole transform, so rotation and scale go back to
    // the default. It needs an owner, which means the builder has to add the component to the
    // object first.
    void place() override
    {
        ++placed;
        anim::Transform transform;
        transform.setTranslation(m_spot);
        owner()->setTransform(transform);
    }
    void getSubscriptions(std::vector<std::uint32_t>& ids) override
    {
        // The id contains the owner's message number, so subscriptions can be collected only once
        // the component belongs to an object. Another object's completion is not heard.
        ids.push_back(Client::ObjectMessage::objectCompleteId(owner()->messageNumber()));
    }
    void onMessage(const Core::Message&) override
    {
        ++completed;
        // Compared later with the final count: if they are equal, the builder added no further
        // component after it sent the message.
        interfacesWhenComplete = owner()->interfaceCount();
    }

    int placed = 0;
    int completed = 0;
    std::uint32_t interfacesWhenComplete = 0;

private:
    anim::Vector4 m_spot;
};

// Holds the registry under test and one asset for each condition the builder looks at: plain has
// meshes only, animated adds a motion graph, noisy adds a sound group, and meshless has no mesh
// group. The tests call init() themselves, because the choice between grid and flat list is made
// there.
class ObjectBuilderTest : public ObjectTest::ObjectFixture {
protected:
    void SetUp() override
    {
        // The picking triangles are stored objects: the library is there before the assets.
        library.emplace(Core::makeRef<Serialization::TypeLibrary>().get());
        ObjectFixture::SetUp();
        plain = addAsset("plain", {"root", "body"});
        animated = addAsset("animated", {"root", "body"});
        // The smallest motion graph that lets the builder make a skeleton: one node, which is also
        // the start, with one animation. The start has to match the node's name.
        Components::MotionGraph graph;
        graph.start = intern("idle");
        Components::MotionNode idle;
        idle.name = intern("idle");
        idle.animations.push_back({Core::hashString(0, "idle.anim"), 1.0f});
        graph.nodes.push_back(idle);
        animated->motionGraphs.push_back(graph);
        noisy = addAsset("noisy", {"root", "body"});
        noisy->soundGroups.push_back({intern("default"), {{intern("step"), intern("vl/step")}}, {}});
        meshless = Core::makeRef<Components::Asset>();
        objects = Core::makeRef<Client::Objects>();
    }
    // Undoes SetUp backwards: the registry is shut down while the fixture's services still exist,
    // and the type library goes last because the picking triangles are its stored objects.
    void TearDown() override
    {
        objects->shutdown();
        objects.reset();
        meshless.reset();
        ObjectFixture::TearDown();
        library.reset();
    }

    // What the object holds, in table order: interface names, the visible and puppeteer kinds
    // told apart.
    static std::vector<std::string> held(const Object* object)
    {
        std::vector<std::string> names;
        for (std::uint32_t i = 0; i < object->interfaceCount(); ++i) {
            const Components::Component* component = object->interfaceAt(i);
            // The dynamic type is asked because the interface name alone would not tell a box from
            // a mesh, nor a shared skeleton from an own one.
            if (dynamic_cast<const Components::VisibleAabbComponent*>(component) != nullptr) {
                names.emplace_back("box");
            } else if (dynamic_cast<const Components::VisibleMeshComponent*>(component) != nullptr) {
                names.emplace_back("mesh");
            } else if (dynamic_cast<const Components::SharedSkeletonComponent*>(component) != nullptr) {
                names.emplace_back("shared skeleton");
            } else if (dynamic_cast<const Components::SkeletonComponent*>(component) != nullptr) {
                names.emplace_back("own skeleton");
            } else {
                names.emplace_back(component->interfaceName());
            }
        }
        // Sorted, so a case can list its components without knowing their places in the object's
        // table.
        std::sort(names.begin(), names.end());
        return names;
    }
    static Components::VisibleInterface* visibleOf(const Object* object)
    {
        // Gives null for an object without a culling entry. The callers use the result unchecked,
        // so their objects must be built with flag 0x2.
        return dynamic_cast<Components::VisibleInterface*>(object->findInterface(intern("VisibleInterface")));
    }

    // A picking mesh beside the plain asset's render mesh, its triangles loaded or not.
    Components::Asset* addPickedAsset(const char* name, bool loaded, std::size_t renderMeshes = 1)
    {
        Components::Asset* asset = addAsset(name, {"root", "body"});
        // The asset starts with one render mesh, so the default adds no copy. With renderMeshes 2
        // there is one copy, and the picking mesh added below makes three.
        for (std::size_t i = 1; i < renderMeshes; ++i) {
            asset->meshGroups.front().meshes.push_back(asset->meshGroups.front().meshes.front());
        }
        Components::AssetMesh picking;
        picking.kind = Components::AssetMesh::PickingMesh;
        if (loaded) {
            auto triangle = Core::makeRef<Visibility::MeshData>();
            // Nine floats at a stride of 12 bytes are three corners of three floats each, which
            // form one triangle.
            triangle->setPositions({0, 0, 0, 4, 0, 0, 0, 4, 0}, 12);
            triangle->setIndices({0, 1, 2});
            std::vector<std::uint8_t> bytes;
            {
                // The inner block ends the archive and the stream before the bytes are copied into
                // a file below.
                kit::ArrayStreamWriter stream(bytes);
                Serialization::BinaryOutArchive out(stream);
                Serialization::TypeLibrary::instance()->saveConstruct(out, triangle.get());
            }
            const std::uint32_t file =
                addFile(std::string(name) + ".pick", std::vector<char>(bytes.begin(), bytes.end()));
            // The file has to be registered before the resource is asked for by its id. Loading
            // finishes some ticks after the request, so the wait makes sure that the builder finds
            // the triangles ready. Without loaded, the mesh keeps an empty pickResource.
            picking.pickResource = Components::MeshDataManager::instance()->getResource(file);
            EXPECT_TRUE(picking.pickResource && picking.pickResource->requestLoad());
            EXPECT_TRUE(tickUntil([&] { return picking.pickResource->isLoaded(); }));
        }
        asset->meshGroups.front().meshes.push_back(picking);
        return asset;
    }

    Components::Asset* plain = nullptr;
    Components::Asset* animated = nullptr;
    Components::Asset* noisy = nullptr;
    Core::RefPtr<Components::Asset> meshless;
    Core::RefPtr<Client::Objects> objects;
    // Optional, so that it can be set up before the base fixture and released after it, at moments
    // the test class chooses.
    std::optional<TestSupport::ReplacedInstance<Serialization::TypeLibrary>> library;
};

TEST_F(ObjectBuilderTest, EachFlagAsksForItsComponentWhereTheAssetAllowsIt)
{
    objects->init(&client, false);
    const std::string renderable = "RenderableInterface";
    struct Case {
        const char* what;
        std::uint32_t flags;
        Components::Asset* asset;
        std::vector<std::string> expected;
    };
    // The flags are single bits that add up: 0x17E is 0x100 + 0x40 + 0x20 + 0x10 + 0x8 + 0x4 +
    // 0x2. On the animated asset that gives no sound, as it has no sound group, and just the own
    // skeleton although 0x20 asks for a shared one. Without a mesh, the interpolator and the
    // culling box are what remains.
    const std::vector<Case> cases = {
        {"nothing asked", 0x0, plain, {renderable}},
        {"visible", 0x2, plain, {renderable, "box"}},
        {"sound", 0x4, noisy, {renderable, "SoundInterface"}},
        {"sound without a sound group", 0x4, plain, {renderable}},
        {"effects", 0x8, plain, {renderable, "EffectInterface"}},
        {"interpolator", 0x10, plain, {renderable, "AnimatedInterface"}},
        {"shared skeleton", 0x20, animated, {renderable, "shared skeleton"}},
        {"shared skeleton without a motion graph", 0x20, plain, {renderable}},
        {"colour", 0x40, plain, {renderable, "ColorInterface"}},
        {"own skeleton", 0x100, animated, {renderable, "own skeleton"}},
        {"own skeleton without a motion graph", 0x100, plain, {renderable}},
        {"second shared skeleton", 0x200, animated, {renderable, "shared skeleton"}},
        {"both skeleton kinds: own wins the slot", 0x120, animated, {renderable, "own skeleton"}},
        {"everything", 0x17E, animated,
         {renderable, "AnimatedInterface", "ColorInterface", "EffectInterface", "box", "own skeleton"}},
        {"no mesh: only the visible", 0x17E, meshless.get(), {"AnimatedInterface", "box"}},
        {"no asset at all", 0x17E, nullptr, {"AnimatedInterface", "box"}},
    };
    std::uint32_t id = 100;
    for (const Case& each : cases) {
        SCOPED_TRACE(each.what);
        Object* object = objects->createFromAsset(++id, each.asset, nullptr, each.flags, nullptr);
        ASSERT_NE(object, nullptr);
        EXPECT_EQ(object->id(), id);
        std::vector<std::string> expected = each.expected;
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(held(object), expected);
        EXPECT_EQ(objects->find(id), object);
    }
}

TEST_F(ObjectBuilderTest, TheCullingEntryGoesToTheGridUnlessTheFlatListIsAsked)
{
    struct Case {
        bool grid;
        std::uint32_t flags;
        bool inList;
    };
    // Bit 0x1 asks for the flat list and matters only when there is a grid: with one, 0x2 goes to
    // the grid and 0x3 to the list; without one, both go to the list.
    for (const Case& each : {Case{false, 0x2, true}, Case{false, 0x3, true}, Case{true, 0x2, false},
                             Case{true, 0x3, true}}) {
        SCOPED_TRACE(testing::Message() << "grid " << each.grid << " flags " << each.flags);
        objects->init(&client, each.grid);
        Object* object = objects->createFromAsset(7, plain, nullptr, each.flags, nullptr);
        const Visibility::Visible* entry = visibleOf(object)->visible();
        // Both branches are cast to the common base, since a conditional expression needs one type
        // for a list and a grid pointer.
        const Visibility::Base* expected = each.inList ? static_cast<const Visibility::Base*>(objects->list())
                                                       : static_cast<const Visibility::Base*>(objects->grid());
        EXPECT_EQ(entry->owner(), expected);
        // Shut down in each round, so that the next can choose grid or list anew and use id 7
        // again.
        objects->shutdown();
    }
}

TEST_F(ObjectBuilderTest, PickingTrianglesMakeAMeshEntryOnlyForTwoMeshesWithLoadedPickData)
{
    objects->init(&client, false);
    // Two corners of four floats each, the lowest and then the highest, where the fourth value is
    // unused padding of 0.
    const float box[8] = {-2.0f, 0.0f, -3.0f, 0.0f, 2.0f, 5.0f, 3.0f, 0.0f};
    struct Case {
        const char* what;
        Components::Asset* asset;
        const float* box;
        const char* expected;
    };
    // A mesh entry needs three things at once: exactly two meshes, loaded picking triangles and no
    // box from the caller. The later cases each break one of them and fall back to a box. The
    // order counts, as the checks after the loop find objects by position.
    const std::vector<Case> cases = {
        {"render and loaded picking mesh", addPickedAsset("picked", true), nullptr, "mesh"},
        {"a given box wins", addPickedAsset("boxed", true), box, "box"},
        {"pick data not loaded", addPickedAsset("unloaded", false), nullptr, "box"},
        {"three meshes", addPickedAsset("three", true, 2), nullptr, "box"},
        {"one mesh", plain, nullptr, "box"},
    };
    std::uint32_t id = 0;
    for (const Case& each : cases) {
        SCOPED_TRACE(each.what);
        Object* object = objects->createFromAsset(++id, each.asset, nullptr, 0x2, each.box);
        const std::vector<std::string> names = held(object);
        EXPECT_NE(std::find(names.begin(), names.end(), each.expected), names.end());
    }

    // Ids start at 1, so 2 is the case with the given box and 5 the asset with one mesh, whose box
    // reaches from -1 to 1 on each axis.
    const Visibility::Aabb given = visibleOf(objects->find(2))->localBounds();
    EXPECT_EQ(given, (Visibility::Aabb{{-2.0f, 0.0f, -3.0f, 0.0f}, {2.0f, 5.0f, 3.0f, 0.0f}}));
    const Visibility::Aabb fallback = visibleOf(objects->find(5))->localBounds();
    EXPECT_EQ(fallback, (Visibility::Aabb{{-1.0f, -1.0f, -1.0f, 0.0f}, {1.0f, 1.0f, 1.0f, 0.0f}}));
}

TEST_F(ObjectBuilderTest, TheLogicIsPlacedOnceAndHearsTheObjectCompleteBeforeTheBuilderReturns)
{
    objects->init(&client, false);
    // The three flag sets cover an object with no skeleton (0x42), with a shared one (0x62) and
    // with its own (0x142). Their values differ, so they serve as ids too.
    for (const std::uint32_t flags : {0x42u, 0x62u, 0x142u}) {
        SCOPED_TRACE(flags);
        // A fresh probe in each round, so its counters start from zero.
        auto logic = Core::makeRef<ProbeLogic>(anim::Vector4{5.0f, 0.0f, 7.0f, 1.0f});
        Object* object = objects->createFromAsset(flags, animated, logic.get(), flags, nullptr);
        EXPECT_EQ(LogicInterface::of(object), logic.get());
        EXPECT_EQ(logic->placed, 1);
        EXPECT_EQ(logic->completed, 1) << "subscribed once, told once";
        EXPECT_EQ(logic->interfacesWhenComplete, object->interfaceCount());
        // The flat transform follows the placed position (the unit's node lies one further
        // along x): (x, z, heading z, heading x).
        const Render::VectorParameter* flat = vectorOf(object, "i_CrippledTransform");
        ASSERT_NE(flat, nullptr);
        EXPECT_EQ(values(flat->getValue()), (std::array<float, 4>{6.0f, 7.0f, 0.0f, 1.0f}));
    }
}

TEST_F(ObjectBuilderTest, ThePlacedObjectsBoxIsFiledWhereItStands)
{
    objects->init(&client, true);
    // The spot is far from the origin, so an entry filed before the logic moved the object would
    // be missed by the first ray and found by the second.
    auto logic = Core::makeRef<ProbeLogic>(anim::Vector4{1500.0f, 0.0f, -1500.0f, 1.0f});
    Object* object = objects->createFromAsset(9, plain, logic.get(), 0x2, nullptr);
    // A ray down onto the placed spot finds it; one onto the origin does not.
    Visibility::Hits hits;
    objects->grid()->rayQuery({1500.0f, 50.0f, -1500.0f, 1.0f}, {1500.0f, -5.0f, -1500.0f, 1.0f}, hits, true);
    ASSERT_EQ(hits.size(), 1u);
    EXPECT_EQ(hits.front().userData, object);
    // Emptied, so that the hit from the first ray cannot be taken for one of the second.
    hits.clear();
    objects->grid()->rayQuery({0.0f, 50.0f, 0.0f, 1.0f}, {0.0f, -5.0f, 0.0f, 1.0f}, hits, true);
    EXPECT_TRUE(hits.empty());
}

TEST_F(ObjectBuilderTest, LocatorsAreBuiltUnlessTheCallerBuildsThemItself)
{
    objects->init(&client, false);
    TiXmlElement element("Asset");
    element.SetAttribute("name", "ship");
    auto ship = Core::makeRef<Components::Asset>();
    // Parsing gives the asset its name, under which the locator set is looked up below. The meshes
    // are borrowed from the plain asset, as the element describes none.
    ASSERT_TRUE(ship->parse(&element));
    ship->meshGroups = plain->meshGroups;
    // The object with 0x80 has to come first: the set built for the second one stays under the
    // asset's name, and the first check would then fail.
    objects->createFromAsset(1, ship.get(), nullptr, 0x80, nullptr);
    EXPECT_EQ(effects->locatorSet("ship"), nullptr);
    objects->createFromAsset(2, ship.get(), nullptr, 0x0, nullptr);
    EXPECT_NE(effects->locatorSet("ship"), nullptr);
}

TEST_F(ObjectBuilderTest, AChildTakesItsIdFlagsAndTransform)
{
    objects->init(&client, false);
    anim::Transform transform;
    transform.setTranslation({3.0f, 4.0f, 5.0f, 1.0f});
    // 0x43 combines 0x40 for the colour, 0x2 for the culling entry and 0x1 for the flat list; the
    // last two lines check these effects.
    Object* child = objects->createChild(0x43, plain, transform, 0x1234);
    ASSERT_NE(child, nullptr);
    EXPECT_EQ(child->id(), 0x1234u);
    EXPECT_EQ(child->transform().translation().x, 3.0f);
    EXPECT_EQ(child->transform().translation().z, 5.0f);
    EXPECT_NE(colourOf(child), nullptr);
    EXPECT_EQ(visibleOf(child)->visible()->owner(), objects->list());
}

TEST_F(ObjectBuilderTest, TheRegistryServesAsTheDecorationsHost)
{
    objects->init(&client, false);
    Client::ObjectDecorations& decorations = *objects;
    EXPECT_EQ(decorations.client(), &client);
    // Attachment ids go up by two and share one counter with attachIcons: two are taken here, so
    // the icon below gets 0x80000005.
    EXPECT_EQ(decorations.takeAttachmentId(), 0x80000001u);
    EXPECT_EQ(decorations.takeAttachmentId(), 0x80000003u);
    // The icons' asset is found by this name, so it must exist before attachIcons is called.
    addAsset("icons", {"root", "body"});
    Object* parent = objects->createFromAsset(1, plain, nullptr, 0x2, nullptr);
    Object* icon = decorations.attachIcons(parent, 3, 1);
    ASSERT_NE(icon, nullptr);
    EXPECT_EQ(icon->id(), 0x80000005u);
    EXPECT_EQ(objects->find(0x80000005u), icon) << "children live in the registry";
}

} // namespace
