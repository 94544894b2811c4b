// The motion manager: the animation list made from its XML source and read back, the shipped
// list standing in front of the generated one, and the binding of a renderable's units to one
// shared player per animation and geometry.
#include "components/Container.h"
#include "components/MmAnimation.h"
#include "components/MotionManager.h"
#include "components/Object.h"
#include "components/RenderMeshComponent.h"
#include "core/Hash.h"
#include "core/RefPtr.h"
#include "core/Vfs/Buffer.h"
#include "core/Vfs/GenericManager.h"
#include "render/Mesh.h"
#include "render/ResourceFixture.h"
#include "render/Skinner.h"
#include "render/Unit.h"
#include "support/Bytes.h"
#include "support/ReplacedInstance.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace {

using Components::AnimationListEntry;
using Components::MotionManager;

// Fixture that swaps in a GenericManager of its own for each test and builds the motion manager
// late. A test first puts its list files into the tree and then calls loadedManager, because the
// manager reads what the tree holds at that time.
class MotionManagerTest : public RenderTest::ResourceFixture {
protected:
    void SetUp() override
    {
        ResourceFixture::SetUp();
        // Held in an optional so that the replacement begins here and ends in TearDown, inside the
        // life of the base fixture.
        generic.emplace(Core::makeRef<Core::GenericManager>().get());
        skinner = device->create<Render::Skinner>();
    }
    void TearDown() override
    {
        // The manager was given the skinner, so it goes first. The replaced instance is put back
        // only when both are gone.
        manager.reset();
        skinner.reset();
        generic.reset();
        ResourceFixture::TearDown();
    }

    // A manager over the tree as it stands, polled until its list is read.
    MotionManager& loadedManager()
    {
        manager = Core::makeRef<MotionManager>(device.get(), skinner.get());
        // load returns false until the list has been read, so it is polled while the device ticks.
        // If it never finishes, the expectation fails but the test still runs on with the manager.
        EXPECT_TRUE(tickUntil([&] { return manager->load(false); }));
        return *manager;
    }

    void addXml(const std::string& text) { addFileIn("ini", "animationlist.xml", text); }

    // Puts a file into a folder below the root and makes the folder on first use. The bytes are
    // copied into a buffer with their length, so binary content with zero bytes survives. An
    // ASSERT in here ends only this helper, not the calling test.
    void addFileIn(const std::string& folder, const std::string& name, const std::string& bytes)
    {
        Core::FsNode* directory = tree->root()->findChild(folder);
        if (directory == nullptr) {
            // adopt takes over the reference that new hands out. The link ends with this block,
            // and from then on the tree keeps the folder alive for the raw pointer used below.
            const auto made = Core::FsNode::Link::adopt(new Core::FsNode(nullptr, 0, true, folder.c_str()));
            ASSERT_TRUE(Core::FsNode::insertInto(made.get(), Core::FsNode::kInsertBehind, tree->root()));
            directory = made.get();
        }
        auto buffer = Core::makeRef<Core::ArrayBuffer<char>>(std::vector<char>(bytes.begin(), bytes.end()));
        const Core::FsNode::Link node =
            Core::FsMemoryProvider::createNode(buffer.get(), tree->memoryProvider(), name.c_str());
        tree->suspendNotifications();
        ASSERT_TRUE(Core::FsNode::insertInto(node.get(), Core::FsNode::kInsertBehind, directory));
        tree->resumeNotifications();
    }

    static AnimationListEntry entry(const char* name, float length, float distance, std::int32_t slices)
    {
        // Entries carry the hash of the name with seed 0, not the text, so lookups must hash in
        // the same way.
        return {Core::hashString(0, name), length, distance, slices};
    }

    std::optional<TestSupport::ReplacedInstance<Core::GenericManager>> generic;
    Core::RefPtr<Render::Skinner> skinner;
    Core::RefPtr<MotionManager> manager;
};

TEST_F(MotionManagerTest, TheListIsMadeFromItsXmlInDocumentOrder)
{
    addXml(R"(<AnimationList>
        <Note name="/animations/before.anim" length="1"/>
        <Animation name="/animations/walk.anim" length="2.3" distance="1.5"/>
        <Animation name="/animations/blink.anim" length="0.1"/>
        <Animation length="4"/>
        <Animation name="" length="4"/>
        <Extra name="/animations/run.anim" length="0.6" distance="2" slices="3"/>
        <Animation name="/animations/walk.anim" slices="0"/>
      </AnimationList>)");
    const MotionManager& motion = loadedManager();
    // Four of the seven elements survive: Note stands before the first Animation, and two
    // Animations have a missing or an empty name. A slices attribute wins over the length, so run
    // gets 3 where 0.6 × 4 would give 2, and slices="0" is raised to 1.
    const std::vector<AnimationListEntry> expected = {
        entry("/animations/walk.anim", 2.3f, 1.5f, 9),  // 2.3 × 4 truncated
        entry("/animations/blink.anim", 0.1f, 0.0f, 1), // 0.4 truncated is none: one slice
        entry("/animations/run.anim", 0.6f, 2.0f, 3),   // another element name after the first Animation
        entry("/animations/walk.anim", 0.0f, 0.0f, 1),  // duplicates kept; a slice at least
    };
    EXPECT_EQ(motion.entries(), expected);
    // The index finds the first of two entries of one name.
    ASSERT_NE(motion.entry(Core::hashString(0, "/animations/walk.anim")), nullptr);
    // 9 is the first walk entry; the later duplicate has 1 slice.
    EXPECT_EQ(motion.entry(Core::hashString(0, "/animations/walk.anim"))->slices, 9);
    EXPECT_EQ(motion.entry(Core::hashString(0, "/animations/none.anim")), nullptr);
}

TEST_F(MotionManagerTest, WithoutListAndXmlTheGeneratedListIsEmpty)
{
    const MotionManager& motion = loadedManager();
    EXPECT_TRUE(motion.entries().empty());
    // With no source the build still returns a buffer, only one of zero bytes, which readList
    // accepts as an empty list.
    const Core::RefPtr<Core::Buffer> generated = Components::AnimationListHandle::build();
    ASSERT_TRUE(generated);
    EXPECT_EQ(generated->size(), 0u);
}

TEST_F(MotionManagerTest, AShippedListIsReadAsItIsAndOldEntriesTakeTheirSlicesFromTheirLength)
{
    // An entry of version 0 (no slices), then one of version 1.
    TestSupport::Bytes list;
    // The list starts with a version byte and a 32-bit count, and each entry has a version byte of
    // its own, so old and new entries can be mixed. Version 0 entries end after the distance.
    // Their slices come from the length: 2.6 × 4 = 10.4, cut to 10.
    list.u8(0).u32(2);
    list.u8(0).u32(Core::hashString(0, "/a.anim")).f32(2.6f).f32(1.0f);
    list.u8(1).u32(Core::hashString(0, "/b.anim")).f32(1.0f).f32(0.0f).u32(7);
    addFileIn("ini", "animationlist.dat", std::string(list.get().begin(), list.get().end()));
    addXml(R"(<List><Animation name="/c.anim" length="1"/></List>)"); // not read: the shipped list stands
    const MotionManager& motion = loadedManager();
    EXPECT_EQ(motion.entries(),
              (std::vector<AnimationListEntry>{entry("/a.anim", 2.6f, 1.0f, 10), entry("/b.anim", 1.0f, 0.0f, 7)}));
}

using MotionManagerDeathTest = MotionManagerTest;

TEST_F(MotionManagerDeathTest, TheWrittenListReadsBackAndDamagedListsAreFatal)
{
    // In this style the death test runs the test program again for the child process instead of
    // going on from a plain fork, which matters when other threads exist.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const std::vector<AnimationListEntry> entries = {entry("/x.anim", 1.5f, 3.0f, 6), entry("/y.anim", 0.0f, 0.0f, 1)};
    std::vector<std::uint8_t> bytes;
    MotionManager::writeList(bytes, entries);
    // Version byte and count take 5 bytes. Each entry takes 1 + 4 + 4 + 4 + 4 = 17, so two entries
    // make 39 bytes in all.
    EXPECT_EQ(bytes.size(), 1u + 4u + 2u * 17u);
    EXPECT_EQ(MotionManager::readList(bytes.data(), bytes.size()), entries);
    EXPECT_TRUE(MotionManager::readList(bytes.data(), 0).empty()) << "no bytes: an empty list";

    // Three bytes short, the last entry breaks off inside its slice count. A partial list is not
    // returned; reading it ends the program.
    const std::vector<std::uint8_t> cut(bytes.begin(), bytes.end() - 3);
    EXPECT_DEATH(MotionManager::readList(cut.data(), cut.size()), "loadBinary failed");
    TestSupport::Bytes huge;
    // The count claims 268,435,456 entries with a single byte behind it, so the reader has to fail
    // on the missing data and cannot rely on the count.
    huge.u8(0).u32(0x10000000).u8(1);
    EXPECT_DEATH(MotionManager::readList(huge.get().data(), huge.size()), "loadBinary failed");
}

TEST_F(MotionManagerTest, BindingMovesTheUnitsToOneSharedPlayerPerAnimationAndGeometry)
{
    const MotionManager& loaded = loadedManager();
    // The list is empty, so the binding below works for animations that have no entry in it.
    ASSERT_TRUE(loaded.entries().empty());
    auto container = Core::makeRef<Components::Container>();
    Components::Object* object = container->create(1);
    auto renderable = Core::makeRef<Components::RenderMeshComponent>();
    // Two units drawing one geometry, a third drawing another.
    const auto shared = device->create<Render::Mesh>();
    const auto other = device->create<Render::Mesh>();
    std::vector<Core::RefPtr<Render::Unit>> units;
    for (Render::Mesh* mesh : {shared.get(), shared.get(), other.get()}) {
        units.push_back(device->create<Render::Unit>());
        units.back()->setMesh(mesh);
        renderable->addUnit(1, 0, units.back().get(), "g_World");
    }
    object->addInterface(renderable.get());

    const std::uint32_t walk = Core::hashString(0, "/animations/walk.anim");
    manager->bind(*renderable, walk, 7);
    EXPECT_TRUE(renderable->isHidden()) << "the players draw the object now";
    // Three units make two players: one for walk with the shared mesh and one for walk with the
    // other mesh.
    EXPECT_EQ(manager->playerCount(), 2u);
    ASSERT_NE(manager->playerOf(units[0].get()), nullptr);
    EXPECT_EQ(manager->playerOf(units[0].get()), manager->playerOf(units[1].get()));
    EXPECT_NE(manager->playerOf(units[0].get()), manager->playerOf(units[2].get()));
    EXPECT_EQ(manager->playerOf(units[0].get())->instanceCount(), 2u);

    // Bound again to another animation: the units leave their players first.
    const std::uint32_t run = Core::hashString(0, "/animations/run.anim");
    // The plain pointer stays usable after the second bind because the manager keeps players that
    // have lost their instances. That is also why the count rises from 2 to 4.
    Components::MmAnimation* walking = manager->playerOf(units[0].get());
    manager->bind(*renderable, run, 7);
    EXPECT_EQ(walking->instanceCount(), 0u);
    EXPECT_EQ(manager->playerCount(), 4u);
    EXPECT_EQ(manager->playerOf(units[0].get())->instanceCount(), 2u);
    // Asking with the second unit finds the player already made for its geometry and adds no new
    // one.
    EXPECT_EQ(manager->getPlayer(run, *renderable, *units[1], 7), manager->playerOf(units[0].get()));

    // The result tells whether anything was bound, so the second call returns false without harm.
    EXPECT_TRUE(manager->unbind(*renderable));
    EXPECT_FALSE(renderable->isHidden());
    EXPECT_EQ(manager->playerOf(units[0].get()), nullptr);
    EXPECT_FALSE(manager->unbind(*renderable)) << "nothing is bound any more";
    container->clear();
}

} // namespace
