// Attachments and locators: objects glued to nodes of their owner's mesh and following its render
// transforms, and the locator sets read from the reserved node-name prefixes.
#include "components/Attachments.h"
#include "components/Container.h"
#include "components/EffectSystem.h"
#include "components/Locator.h"
#include "components/Messages.h"
#include "components/Object.h"
#include "components/RenderMeshComponent.h"
#include "core/Hash.h"
#include "core/Messaging/MessagingFixture.h"
#include "support/RecordedReports.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Components::BaseAttachment;
using Components::Container;
using Components::Locator;
using Components::LocatorSet;
using Components::Object;
using Components::RenderMeshComponent;

// A pure translation; the axes stay those of a default transform. The fourth component is 1 for a
// position, where the axes have 0.
anim::Transform moved(float x, float y, float z)
{
    anim::Transform t;
    t.setTranslation({x, y, z, 1.0f});
    return t;
}

// A quarter turn about y: x goes to −z, z to x.
anim::Transform turned(float x, float y, float z)
{
    // The first three arguments are the images of the x, y and z axes, the fourth is the position.
    // A point (0, 3, 1) turns to (1, 3, 0) before the position is added.
    anim::Transform t({0.0f, 0.0f, -1.0f, 0.0f}, {0.0f, 1.0f, 0.0f, 0.0f}, {1.0f, 0.0f, 0.0f, 0.0f}, {x, y, z, 1.0f});
    return t;
}

// The fourth component is not compared. The tolerance leaves room for rounding where transforms
// are multiplied.
void expectNear(const anim::Vector4& a, const anim::Vector4& b)
{
    EXPECT_NEAR(a.x, b.x, 1e-5f);
    EXPECT_NEAR(a.y, b.y, 1e-5f);
    EXPECT_NEAR(a.z, b.z, 1e-5f);
}

// Gives each test a fresh container holding one owner with id 1. Tests add the renderable and the
// attachment component themselves, since some need an owner without a renderable.
class AttachmentsTest : public MessagingTest::MessagingFixture {
protected:
    void SetUp() override
    {
        // The container is made after the messaging set-up and released before its tear-down, so
        // that it exists only while messaging does.
        MessagingFixture::SetUp();
        container = Core::makeRef<Container>();
        owner = container->create(1);
    }
    void TearDown() override
    {
        // Attachment components hold their container: the view empties it before letting go.
        container->clear();
        container.reset();
        MessagingFixture::TearDown();
    }

    // The owner's renderable with nodes "root" at the origin and "mast" 2 up, 1 ahead.
    RenderMeshComponent* addRenderable()
    {
        // The local reference ends with this function. The returned raw pointer stays usable
        // because the owner keeps the component through addInterface.
        auto renderable = Core::makeRef<RenderMeshComponent>();
        // Matrices and names are matched by position, so "mast" is node 1, the index a later test
        // uses to move it.
        const std::vector<kit::Matrix4> matrices = {kit::identity4(), moved(0.0f, 2.0f, 1.0f).toMatrix()};
        const std::vector<const char*> names = {"root", "mast"};
        renderable->setNodes(matrices, names);
        owner->addInterface(renderable.get());
        return renderable.get();
    }
    BaseAttachment* addAttachments()
    {
        auto attachments = Core::makeRef<BaseAttachment>(container.get());
        owner->addInterface(attachments.get());
        return attachments.get();
    }

    Core::RefPtr<Container> container;
    Object* owner = nullptr;
};

// Without a renderable there are no nodes to look a name up in: the entry is kept, on node 0, but
// neither attaching nor a later move of the owner places the object.
TEST_F(AttachmentsTest, AnOwnerWithoutRenderableStoresTheEntryAndMovesNothing)
{
    BaseAttachment* attachments = addAttachments();
    EXPECT_FALSE(attachments->bindRenderable());
    Object* flag = container->create(100);
    flag->setTransform(moved(7.0f, 0.0f, 0.0f));
    attachments->attachObject(flag, "mast", 3, 0, moved(0.0f, 1.0f, 0.0f));
    ASSERT_EQ(attachments->attachmentCount(), 1u);
    EXPECT_EQ(attachments->entries()[0].node, 0);
    owner->setTransform(moved(10.0f, 0.0f, 0.0f));
    container->update(0.0f);
    // The owner has moved to 10 and the container has been updated, yet the flag is still where it
    // was put.
    EXPECT_EQ(flag->transform(), moved(7.0f, 0.0f, 0.0f));
}

// Follows three objects through two owner positions, so that first placement and later following
// can be told apart: a plain one, one that ignores the owner's rotation and one with an unknown
// node name.
TEST_F(AttachmentsTest, AttachedObjectsArePlacedAtOnceAndFollowTheOwnersRenderTransforms)
{
    RenderMeshComponent* renderable = addRenderable();
    BaseAttachment* attachments = addAttachments();
    ASSERT_TRUE(attachments->bindRenderable());
    // The owner is placed and updated before anything is attached, so the first placement already
    // has a turned owner to work from.
    owner->setTransform(turned(10.0f, 0.0f, 0.0f));
    container->update(0.0f);

    Object* flag = container->create(100);
    // The offset (0, 1, 0) and the node (0, 2, 1) add up to (0, 3, 1). The quarter turn makes it
    // (1, 3, 0), and the owner at x = 10 gives (11, 3, 0).
    attachments->attachObject(flag, "mast", 1, 0, moved(0.0f, 1.0f, 0.0f));
    // Offset, then the node (0, 2, 1), then the owner's quarter turn and move.
    expectNear(flag->transform().translation(), {11.0f, 3.0f, 0.0f, 1.0f});
    expectNear(flag->transform().axis(0), {0.0f, 0.0f, -1.0f, 0.0f});

    // Flag bit 0: the node's offset turns with the owner only in position; the object keeps its
    // own orientation. Its first placement still turns with the owner.
    Object* icon = container->create(101);
    attachments->attachObject(icon, "mast", 2, BaseAttachment::kIgnoreOwnerRotation, anim::Transform());
    expectNear(icon->transform().axis(0), {0.0f, 0.0f, -1.0f, 0.0f});

    // Unknown node: hangs on node 0, not moved until the next transforms message.
    Object* crate = container->create(102);
    attachments->attachObject(crate, "nothing", 3, 0, moved(1.0f, 0.0f, 0.0f));
    EXPECT_EQ(attachments->entries()[2].node, 0);
    EXPECT_EQ(crate->transform(), anim::Transform());

    owner->setTransform(turned(20.0f, 0.0f, 0.0f));
    container->update(0.1f);
    // The same turned (1, 3, 0), now added to the owner at x = 20.
    expectNear(flag->transform().translation(), {21.0f, 3.0f, 0.0f, 1.0f});
    // The node's (0, 2, 1) is added to the owner's position as it is; turned with the owner it
    // would have given (21, 2, 0).
    expectNear(icon->transform().translation(), {20.0f, 2.0f, 1.0f, 1.0f});
    // The x axis points along x again, although the first placement had turned it to -z.
    expectNear(icon->transform().axis(0), {1.0f, 0.0f, 0.0f, 0.0f});
    // Node 0 is at the origin, so only the offset (1, 0, 0) counts; the turn makes it (0, 0, -1).
    expectNear(crate->transform().translation(), {20.0f, 0.0f, -1.0f, 1.0f});

    // A new offset takes effect at the next transforms message, here a node's change.
    attachments->setOffsetByKey(1, moved(0.0f, 5.0f, 0.0f));
    // Still the old position, because setting an offset does not place the object by itself.
    expectNear(flag->transform().translation(), {21.0f, 3.0f, 0.0f, 1.0f});
    // Takes the 1 ahead away from the mast. With the new offset the sum is (0, 7, 0), which the
    // turn leaves alone, giving (20, 7, 0). Had only the offset been taken up, x would be 21.
    renderable->setNodeMatrix(1, moved(0.0f, 2.0f, 0.0f).toMatrix());
    container->update(0.2f);
    expectNear(flag->transform().translation(), {20.0f, 7.0f, 0.0f, 1.0f});
}

// The keys are made in the order 5, 6, 5, so that the entry moved into the freed place has the key
// being removed. A loop that stepped on after each removal would miss it.
TEST_F(AttachmentsTest, DetachingByKeyRemovesEveryEntryOfTheKeyAndItsObjects)
{
    BaseAttachment* attachments = addAttachments();
    Object* a = attachments->createAttached("root", 5, 0, anim::Transform());
    Object* b = attachments->createAttached("root", 6, 0, anim::Transform());
    Object* c = attachments->createAttached("root", 5, 0, anim::Transform());
    ASSERT_NE(a, nullptr);
    // The ids are noted beforehand because the removed objects must not be reached through their
    // pointers afterwards.
    const std::uint32_t keep = b->id();
    const std::uint32_t first = a->id();
    const std::uint32_t last = c->id();
    // The owner and the three attached objects.
    ASSERT_EQ(container->size(), 4u);

    // Removing the first moves the last (also key 5) into its place: it is examined next.
    attachments->detachByKey(5);
    EXPECT_EQ(attachments->attachmentCount(), 1u);
    EXPECT_EQ(container->find(first), nullptr);
    EXPECT_EQ(container->find(last), nullptr);
    ASSERT_NE(container->find(keep), nullptr);

    // Detaching by object also takes the object out of the container, which leaves the owner alone
    // in it.
    attachments->detachObject(container->find(keep));
    EXPECT_EQ(attachments->attachmentCount(), 0u);
    EXPECT_EQ(container->size(), 1u);
}

// Two entries share key 5, which shows the difference between reading by key, which gives the
// first entry, and writing by key, which changes them all.
TEST_F(AttachmentsTest, OffsetsAreFoundByKeyOrObjectAndAnAbsentOneLeavesTheOutput)
{
    BaseAttachment* attachments = addAttachments();
    Object* a = attachments->createAttached("root", 5, 0, moved(1.0f, 0.0f, 0.0f));
    attachments->createAttached("root", 5, 0, moved(2.0f, 0.0f, 0.0f));

    // A value no entry has, so that any write to the output by a failed lookup would show.
    anim::Transform out = moved(9.0f, 9.0f, 9.0f);
    EXPECT_FALSE(attachments->offsetByKey(4, out));
    EXPECT_EQ(out, moved(9.0f, 9.0f, 9.0f));
    // The owner is a valid object but is not attached to itself, so the lookup by object has to
    // fail.
    EXPECT_FALSE(attachments->offsetByObject(owner, out));
    EXPECT_EQ(out, moved(9.0f, 9.0f, 9.0f));
    ASSERT_TRUE(attachments->offsetByKey(5, out));
    EXPECT_EQ(out, moved(1.0f, 0.0f, 0.0f)) << "the first entry of the key";

    attachments->setOffsetByKey(5, moved(3.0f, 0.0f, 0.0f));
    // Read from the entry list, because offsetByKey would only show the first of the two.
    EXPECT_EQ(attachments->entries()[1].offset, moved(3.0f, 0.0f, 0.0f)) << "every entry of the key";
    attachments->setOffsetByObject(a, moved(4.0f, 0.0f, 0.0f));
    ASSERT_TRUE(attachments->offsetByObject(a, out));
    EXPECT_EQ(out, moved(4.0f, 0.0f, 0.0f));
}

// Uses a second object as owner, so the ids checked belong to its own range and not to that of the
// fixture's owner.
TEST_F(AttachmentsTest, AttachedIdsLieInTheOwnersRangeAndGoWithTheComponent)
{
    Object* other = container->create(2);
    auto attachments = Core::makeRef<BaseAttachment>(container.get());
    other->addInterface(attachments.get());
    // Each owner's range starts at its message number times 65536, with the counter added from 1.
    // A message number of 2, for example, would give 131072 as base and 131073 as the first id.
    const std::uint32_t base = other->messageNumber() * 65536u;
    EXPECT_EQ(attachments->nextObjectId(), base + 1);
    EXPECT_EQ(attachments->nextObjectId(), base + 2);
    Object* made = attachments->createAttached("root", 1, 0, anim::Transform());
    // The two ids asked for above are used up although no object was made with them, so the first
    // attached object gets the third.
    EXPECT_EQ(made->id(), base + 3);
    attachments->createAttached("root", 1, 0, anim::Transform());
    // The two owners and the two attached objects.
    EXPECT_EQ(container->size(), 4u);

    Components::Component* raw = attachments.get();
    // The test gives up its own reference first, so that removeInterface can end the component.
    // The raw pointer is good only until then and serves just to ask for the interface name.
    attachments.reset();
    ASSERT_TRUE(other->removeInterface(raw->interfaceName()));
    EXPECT_EQ(container->size(), 2u) << "the component's end removes its objects";
}

class LocatorTest : public MessagingTest::MessagingFixture {
protected:
    // Puts node i at x = i, so a locator's translation tells which node it came from.
    Core::RefPtr<RenderMeshComponent> renderable(const std::vector<const char*>& names)
    {
        auto made = Core::makeRef<RenderMeshComponent>();
        std::vector<kit::Matrix4> matrices;
        for (std::size_t i = 0; i < names.size(); ++i) {
            matrices.push_back(moved(static_cast<float>(i), 0.0f, 0.0f).toMatrix());
        }
        made->setNodes(matrices, names);
        return made;
    }
};

// "hull" has no reserved prefix and gives no locator, so from there on locator and node indices
// differ by one.
TEST_F(LocatorTest, ReservedPrefixesGiveLocatorsInNodeOrder)
{
    auto effects = Core::makeRef<Components::EffectSystem>();
    effects->createLocatorSet("house", *renderable({"fx_ps_smoke01", "hull", "fx_ps_smoke02", "asset_lamp"}));
    const LocatorSet* set = effects->locatorSet("house");
    ASSERT_NE(set, nullptr);
    // Compares addresses, not characters: the key has to be the interned string itself.
    EXPECT_EQ(set->key(), strings().intern("house"));
    ASSERT_EQ(set->locators().size(), 3u);
    const auto& l = set->locators();
    // The kind is the hash of the prefix with its last underscore, not of the whole node name.
    EXPECT_EQ(l[0]->kind(), Core::hashString(0, "fx_ps_"));
    EXPECT_STREQ(l[0]->name(), "smoke");
    EXPECT_EQ(l[0]->name(), strings().intern("smoke"));
    EXPECT_STREQ(l[0]->nodeName(), "fx_ps_smoke01");
    expectNear(l[0]->transform().translation(), {0.0f, 0.0f, 0.0f, 1.0f});
    EXPECT_EQ(l[1]->kind(), Core::hashString(0, "fx_ps_"));
    EXPECT_STREQ(l[1]->name(), "smoke");
    // The second locator comes from node 2, hence x = 2.
    expectNear(l[1]->transform().translation(), {2.0f, 0.0f, 0.0f, 1.0f});
    EXPECT_EQ(l[2]->kind(), Core::hashString(0, "asset_"));
    EXPECT_STREQ(l[2]->name(), "lamp");
    EXPECT_STREQ(l[2]->nodeName(), "asset_lamp");

    // Built once per asset name.
    effects->createLocatorSet("house", *renderable({"asset_barrel"}));
    // The same set as before, so the second call with other nodes neither replaced it nor added to
    // it.
    EXPECT_EQ(effects->locatorSet("house"), set);
    EXPECT_EQ(effects->locatorSet("ship"), nullptr);
}

// Runs single node names through a set and checks whether a locator results, and with which kind
// and name.
TEST_F(LocatorTest, NamesAreTakenFromTheNodeNamesParts)
{
    struct Case {
        const char* node;
        const char* prefix; // null: no locator
        const char* name;
    };
    // In the effect rows digits are left out and a third part is dropped: "a1_b2_c3" becomes
    // "a_b". In the other rows the name ends at the next underscore and digits stay, as in
    // "flag01". A bare prefix gives an empty name. Capitals or an incomplete prefix such as
    // "assets" give no locator.
    const Case cases[] = {
        {"fx_ps_fire_big2", "fx_ps_", "fire_big"},  {"fx_pe_smoke01", "fx_pe_", "smoke"},
        {"fx_ps_a1_b2_c3", "fx_ps_", "a_b"},         {"fx_ps_", "fx_ps_", ""},
        {"asset_barrel_3", "asset_", "barrel"},      {"critter_cat_1", "critter_", "cat"},
        {"spawn_flag01_x", "spawn_", "flag01"},      {"FX_PS_smoke", nullptr, nullptr},
        {"fx_smoke", nullptr, nullptr},              {"assets", nullptr, nullptr},
    };
    for (const Case& c : cases) {
        // A new set for each case, so that the locator under test is always the one at index 0.
        LocatorSet set("a");
        const bool added = set.addNode(c.node, kit::identity4());
        // Fatal, because the checks below hash the prefix and must not run with a null one.
        ASSERT_EQ(added, c.prefix != nullptr) << c.node;
        if (added) {
            EXPECT_EQ(set.locators()[0]->kind(), Core::hashString(0, c.prefix)) << c.node;
            EXPECT_STREQ(set.locators()[0]->name(), c.name) << c.node;
        }
    }
}

TEST_F(LocatorTest, NamesLongerThanTheFormatAreRefusedNotCut)
{
    // Set up before the names are added, so that the report made on refusal is recorded.
    TestSupport::RecordedReports reports;
    LocatorSet set("ship");
    // The prefix has 6 characters, so 57 more make 63, the longest accepted name; the next one
    // below has 64.
    const std::string longest = "asset_" + std::string(57, 'b');
    EXPECT_TRUE(set.addNode(longest.c_str(), kit::identity4())) << "63 characters fit";
    const std::string longer = "asset_" + std::string(58, 'b');
    EXPECT_FALSE(set.addNode(longer.c_str(), kit::identity4()));
    // The refused name leaves no shortened locator behind.
    EXPECT_EQ(set.locators().size(), 1u);
    EXPECT_TRUE(TestSupport::RecordedReports::said("Locator node name too long (64 characters) in asset 'ship'"));
}

} // namespace
