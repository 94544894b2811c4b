// The decorations of scene objects: selection objects and icons under the registry's attachment
// ids, critters and flags on the locators of an asset (in one attachment), palette variants from
// the configured ranges, and the per-unit parameters "g_iconIndex" and "i_CrippledTransform".
#include "ObjectFixture.h"

#include "components/Attachments.h"
#include "render/MatrixParameter.h"

#include <gtest/gtest.h>

#include <set>

namespace {

using Client::ObjectDecorations;
using ObjectTest::intern;

// Gives the tests a parent whose nodes lie at known places: ROOT_NODE is 0, body 1 and icon_top 2.
// The registry's log in built shows the asset and flags of what was made, while the parent's
// attachment shows key, node and offset. The asset called invalid is what stands in for a name
// that has none.
class ObjectDecorationsTest : public ObjectTest::ObjectFixture {
protected:
    void SetUp() override
    {
        ObjectFixture::SetUp();
        addAsset("invalid");
        addAsset("icons");
        addAsset("selectioncircle0");
        addAsset("selectioncircle1");
        addAsset("directionarrow0");
        parent = addObject(7, addAsset("convoy", {"ROOT_NODE", "body", "icon_top"}));
    }

    Components::BaseAttachment* attachmentOf(const Components::Object* object) const
    {
        // Null until something has been attached; tests use that to show that nothing was.
        return dynamic_cast<Components::BaseAttachment*>(object->findInterface(intern("AttachmentsInterface")));
    }
    // The ids of the parent's attached objects under the key.
    std::vector<std::uint32_t> attachedIds(std::uint32_t key) const
    {
        std::vector<std::uint32_t> ids;
        // A parent without an attachment gives an empty list instead of failing.
        if (const Components::BaseAttachment* attachment = attachmentOf(parent)) {
            for (const auto& entry : attachment->entries()) {
                if (entry.key == key) {
                    ids.push_back(entry.object->id());
                }
            }
        }
        return ids;
    }
    // A building asset whose nodes hold the locators, its locator set built.
    void addLocatorAsset(const char* name, const std::vector<std::string>& nodes)
    {
        Components::Asset* asset = addAsset(name, nodes);
        const auto renderable = Components::createRenderMeshComponent(asset->meshGroups.front(), device.get());
        // The locators are read from the nodes of a renderable, so one is made just for this call.
        // Without the set, attachCritters finds nothing to attach.
        effects->createLocatorSet(name, *renderable);
    }
    void configureCritter(const char* name, std::uint32_t from, std::uint32_t to)
    {
        // Both ends of the range share one 32-bit value, the first in the low half and the last in
        // the high half: 2 to 5 is stored as 0x00050002. Either end must therefore fit in 16 bits.
        parts->config.crittersByName[name] = from | (to << 16);
    }

    Components::Object* parent = nullptr;
};

TEST_F(ObjectDecorationsTest, ASecondSelectionOfAKindReplacesTheFirst)
{
    Components::Object* first = registry->attachSelection(parent, 48, {0.0f, 1.0f, 0.0f, 6.0f});
    ASSERT_NE(first, nullptr);
    // The id is noted now because the second selection takes the first object out of the registry,
    // after which first must not be used.
    const std::uint32_t firstId = first->id();
    Components::Object* second = registry->attachSelection(parent, 48, {1.0f, 0.0f, 0.0f, 6.0f});
    ASSERT_NE(second, nullptr);

    EXPECT_EQ(attachedIds(48), (std::vector<std::uint32_t>{second->id()}));
    EXPECT_EQ(registry->find(firstId), nullptr) << "the first circle left the registry";
    EXPECT_EQ(registry->built.back().asset, assets->assets["selectioncircle0"].get());
    EXPECT_EQ(registry->built.back().flags, 0x43u);
    // Tint only: the palette value stays the colour component's own.
    EXPECT_EQ(values(colourOf(second)->value()), (std::array<float, 4>{1, 0, 0, 1}));
    // The new entry is the last one, as the old circle's entry was removed.
    const auto& entry = attachmentOf(parent)->entries().back();
    EXPECT_EQ(entry.flags, Components::BaseAttachment::kIgnoreOwnerRotation);
    EXPECT_EQ(entry.node, 0) << "ROOT_NODE";
}

TEST_F(ObjectDecorationsTest, EachSelectionKindHasItsAssetAndOffset)
{
    struct Case {
        std::uint32_t kind;
        const char* asset;
        float scale;
    };
    // The scale widens x and z alone, so a circle of kind 52 or 53 is twice as wide but no taller.
    // Kinds are also the attachment keys, so different kinds can hang on the parent together.
    for (const Case& c : {Case{47, "selectioncircle0", 1.0f}, Case{49, "selectioncircle0", 1.0f},
                          Case{50, "directionarrow0", 1.0f}, Case{51, "selectioncircle0", 1.0f},
                          Case{52, "selectioncircle1", 2.0f}, Case{53, "selectioncircle1", 2.0f}}) {
        SCOPED_TRACE(c.kind);
        ASSERT_NE(registry->attachSelection(parent, c.kind, {1, 1, 1, 1}), nullptr);
        EXPECT_EQ(registry->built.back().asset, assets->assets[c.asset].get());
        anim::Transform offset;
        ASSERT_TRUE(attachmentOf(parent)->offsetByKey(c.kind, offset));
        EXPECT_EQ(offset.axis(0).x, c.scale);
        EXPECT_EQ(offset.axis(1).y, 1.0f);
        EXPECT_EQ(offset.axis(2).z, c.scale);
    }
    // A kind outside the known ones and a missing parent both give null, not an object with a
    // default asset.
    EXPECT_EQ(registry->attachSelection(parent, 46, {1, 1, 1, 1}), nullptr);
    EXPECT_EQ(registry->attachSelection(nullptr, 48, {1, 1, 1, 1}), nullptr);
}

TEST_F(ObjectDecorationsTest, IconsAndSelectionsShareTheAttachmentIdsInCallOrder)
{
    EXPECT_EQ(registry->nextAttachmentId, 0x80000001u);
    std::vector<std::uint32_t> ids;
    ids.push_back(registry->attachIcons(parent, 3, 0)->id());
    ids.push_back(registry->attachIcons(parent, 4, 0)->id());
    ids.push_back(registry->attachSelection(parent, 48, {1, 1, 1, 1})->id());
    ids.push_back(registry->attachIcons(parent, 5, 0)->id());
    EXPECT_EQ(ids, (std::vector<std::uint32_t>{0x80000001u, 0x80000003u, 0x80000005u, 0x80000007u}));

    // A child the builder cannot make still uses up its id.
    registry->refuse = true;
    EXPECT_EQ(registry->attachIcons(parent, 6, 0), nullptr);
    EXPECT_EQ(registry->attachSelection(parent, 48, {1, 1, 1, 1}), nullptr);
    // The old circle survives because the new one has to exist before the old is detached; a
    // refused child changes nothing on the parent.
    EXPECT_EQ(attachedIds(48), (std::vector<std::uint32_t>{0x80000005u})) << "the old circle stays";
    // Four objects used the ids ending in 1, 3, 5 and 7, and the two refused ones 9 and B, which
    // leaves D as the next.
    EXPECT_EQ(registry->nextAttachmentId, 0x8000000Du);
    EXPECT_EQ(registry->attachIcons(nullptr, 6, 0), nullptr);
    EXPECT_EQ(registry->nextAttachmentId, 0x8000000Du) << "no parent, no id";
}

TEST_F(ObjectDecorationsTest, IconsHangAtTheirNodeUnderTheirIndexWithTheirSlotValue)
{
    struct Case {
        std::uint32_t index;
        std::uint8_t n;
        float s;
    };
    // The last argument of attachIcons is turned into the second component of g_iconIndex: 0, 1, 2
    // and 3 give 0, -2, 2 and -6. The first component is the index itself, which also serves as
    // the attachment key.
    for (const Case& c : {Case{9, 0, 0.0f}, Case{10, 1, -2.0f}, Case{11, 2, 2.0f}, Case{12, 3, -6.0f}}) {
        SCOPED_TRACE(c.index);
        Components::Object* icon = registry->attachIcons(parent, c.index, c.n);
        ASSERT_NE(icon, nullptr);
        EXPECT_EQ(registry->built.back().asset, assets->assets["icons"].get());
        EXPECT_EQ(registry->built.back().flags, 0x43u);
        EXPECT_EQ(attachedIds(c.index), (std::vector<std::uint32_t>{icon->id()}));
        EXPECT_EQ(attachmentOf(parent)->entries().back().node, 2) << "icon_top";
        const Render::VectorParameter* value = vectorOf(icon, "g_iconIndex");
        ASSERT_NE(value, nullptr);
        EXPECT_EQ(values(value->getValue()), (std::array<float, 4>{static_cast<float>(c.index), c.s, 0, 1}));
    }
    ObjectDecorations::detachChildren(parent, 10);
    EXPECT_TRUE(attachedIds(10).empty());
    EXPECT_EQ(attachedIds(11).size(), 1u);
    // An object that has no attachment must be accepted too; detaching there has nothing to do.
    ObjectDecorations::detachChildren(addObject(8, assets->assets["icons"].get()), 11);
}

TEST_F(ObjectDecorationsTest, CrittersTakeTheirConfiguredPaletteRangeAndTheRestSixtyThree)
{
    // Node 0 is the body, nodes 1 to 8 are cows, 9 is the hen and 10 the flag. Critters therefore
    // sit at node i + 1, and the flag's node yields none.
    addLocatorAsset("farm", {"body", "critter_cow_1", "critter_cow_2", "critter_cow_3", "critter_cow_4",
                             "critter_cow_5", "critter_cow_6", "critter_cow_7", "critter_cow_8", "critter_hen_1",
                             "spawn_flagblue_1"});
    addAsset("cow");
    configureCritter("cow", 2, 5);
    Components::Object* building = addObject(100, assets->assets["farm"].get());
    registry->attachCritters("farm", building);

    const Components::BaseAttachment* attachment = attachmentOf(building);
    ASSERT_NE(attachment, nullptr);
    ASSERT_EQ(attachment->attachmentCount(), 9u) << "the flag's spawn point is no critter";
    std::set<float> cows;
    for (std::size_t i = 0; i < attachment->entries().size(); ++i) {
        const auto& entry = attachment->entries()[i];
        EXPECT_EQ(entry.key, 0u);
        EXPECT_EQ(entry.node, static_cast<std::int32_t>(i + 1));
        // The building's message number fills the upper half of the id and a count from 1 the
        // lower, so the first critter gets number * 65536 + 1. This keeps the children of
        // different buildings apart.
        EXPECT_EQ(entry.object->id(), building->messageNumber() * 65536u + i + 1);
        const float palette = colourOf(entry.object.get())->value().w;
        // The first eight entries are the cows with the range 2 to 5; the ninth is the hen, which
        // has no range and gets 63.
        if (i < 8) {
            EXPECT_GE(palette, 2.0f);
            EXPECT_LE(palette, 5.0f);
            cows.insert(palette);
        } else {
            EXPECT_EQ(palette, 63.0f) << "an unconfigured critter";
        }
    }
    // The set keeps distinct values only. Eight draws from four possible values are expected to
    // give at least two different ones.
    EXPECT_GT(cows.size(), 1u) << "the values vary";
    ASSERT_EQ(registry->built.size(), 9u);
    EXPECT_EQ(registry->built[0].flags, 0x24Eu);
    EXPECT_EQ(registry->built[0].asset, assets->assets["cow"].get());
    EXPECT_EQ(registry->built[8].asset, assets->assets["invalid"].get()) << "no asset of that name";
    // Each critter is turned about y by its own angle.
    anim::Transform a;
    anim::Transform b;
    ASSERT_TRUE(attachment->offsetByObject(attachment->entries()[0].object.get(), a));
    ASSERT_TRUE(attachment->offsetByObject(attachment->entries()[1].object.get(), b));
    // A turn about y leaves the y axis alone, while the x axes of two critters differ.
    EXPECT_NEAR(a.axis(1).y, 1.0f, 1e-6f);
    EXPECT_NE(a.axis(0).x, b.axis(0).x);

    // No locator set: nothing at all.
    Components::Object* bare = addObject(101, assets->assets["cow"].get());
    registry->attachCritters("cow", bare);
    EXPECT_EQ(attachmentOf(bare), nullptr);
}

TEST_F(ObjectDecorationsTest, FlagsJoinTheCrittersInTheOneAttachment)
{
    addLocatorAsset("house", {"body", "critter_cat_1", "spawn_flagred_1", "spawn_torch_1", "spawn_flagblue_2"});
    Components::Object* building = addObject(100, assets->assets["house"].get());
    registry->attachCritters("house", building);
    // Noted before the flags are added, to show that attachFlags adds to the existing attachment
    // instead of replacing it.
    const std::uint32_t cat = attachmentOf(building)->entries()[0].object->id();
    registry->attachFlags("house", building, 8, false);

    const Components::BaseAttachment* attachment = attachmentOf(building);
    ASSERT_EQ(attachment->attachmentCount(), 3u) << "the critter and two flags; the torch is no flag";
    EXPECT_EQ(attachment->entries()[0].object->id(), cat);
    EXPECT_NE(registry->find(cat), nullptr) << "the critter stays in the registry";
    for (std::size_t i = 1; i < 3; ++i) {
        const Components::Object* flag = attachment->entries()[i].object.get();
        // The critter holds number 1, so the flags get 2 and 3. They count what is attached, not
        // nodes, so the torch between them leaves no gap.
        EXPECT_EQ(flag->id(), building->messageNumber() * 65536u + i + 1) << "ids go on after the critter's";
        EXPECT_EQ(colourOf(flag)->value().w, 8.0f);
    }
    // The log starts with the critter, so 1 and 2 are the flags. 0x4E is the critters' 0x24E
    // without the skeleton bit 0x200.
    EXPECT_EQ(registry->built[1].flags, 0x4Eu);
    EXPECT_EQ(registry->built[2].asset, assets->assets["invalid"].get());
    EXPECT_EQ(assets->asked.back(), "flagblue");

    Components::Object* ship = addObject(101, assets->assets["house"].get());
    // The last argument adds bit 0x1 and turns 0x4E into 0x4F. With no critters attached before,
    // the ship ends up with its two flags.
    registry->attachFlags("house", ship, 24, true);
    EXPECT_EQ(registry->built.back().flags, 0x4Fu) << "on the flat list";
    EXPECT_EQ(attachmentOf(ship)->attachmentCount(), 2u);
}

TEST_F(ObjectDecorationsTest, PaletteVariantsDrawFromTheConfiguredRange)
{
    Components::Object* object = addObject(100, assets->assets["icons"].get());
    struct Case {
        const char* name;
        std::uint32_t from;
        std::uint32_t to;
    };
    // A range written backwards holds its first value.
    for (const Case& c : {Case{"rat", 4, 4}, Case{"pig", 0, 1}, Case{"odd", 9, 3}}) {
        SCOPED_TRACE(c.name);
        configureCritter(c.name, c.from, c.to);
        for (int i = 0; i < 20; ++i) {
            registry->applyPaletteVariant(intern(c.name), object);
            const float value = colourOf(object)->value().w;
            EXPECT_GE(value, static_cast<float>(c.from));
            EXPECT_LE(value, static_cast<float>(std::max(c.from, c.to)));
        }
    }
    registry->applyPaletteVariant(intern("nobody"), object);
    // A name without a range gets 63 as well, and the colour part stays white.
    EXPECT_EQ(values(colourOf(object)->value()), (std::array<float, 4>{1, 1, 1, 63}));
}

TEST_F(ObjectDecorationsTest, TheFlatTransformIsTheGroundPositionAndTheHeading)
{
    // The unit's node stands one unit along the object's x axis.
    Components::Asset* tower = addAsset("tower", {"root", "body"});
    std::uint32_t id = 100;
    struct Case {
        const char* what;
        anim::Vector4 xAxis;
        anim::Vector4 zAxis;
        std::array<float, 4> world;  // from the unit's "g_World"
        std::array<float, 4> object; // from the object's transform
    };
    // The node adds the x axis to the position, so (10, 20) with x along -z becomes (10, 19). The
    // heading is the x axis laid on the ground and brought to length 1, written z first: (0, 3, 4)
    // drops its 3 and gives (1, 0). An x axis straight up leaves nothing, so the heading is (0,
    // 0).
    const Case cases[] = {
        {"x along -z", {0, 0, -1, 0}, {1, 0, 0, 0}, {10, 19, -1, 0}, {10, 20, -1, 0}},
        {"identity", {1, 0, 0, 0}, {0, 0, 1, 0}, {11, 20, 0, 1}, {10, 20, 0, 1}},
        {"x along y: no heading", {0, 1, 0, 0}, {0, 0, 1, 0}, {10, 20, 0, 0}, {10, 20, 0, 0}},
        {"scaled and tilted", {0, 3, 4, 0}, {0, 0, 1, 0}, {10, 24, 1, 0}, {10, 20, 1, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Components::Object* object = addObject(id++, tower);
        // The y axis is the cross product of z and x in that order, which gives +y for the
        // identity.
        object->setTransform(anim::Transform(c.xAxis, anim::cross3(c.zAxis, c.xAxis), c.zAxis, {10, 2, 20, 1}));
        // The unit's g_World must take in the new transform before the flat transform is read from
        // it.
        registry->update(0.0f);
        ObjectDecorations::updateFlatTransform(object);
        const Render::VectorParameter* value = vectorOf(object, "i_CrippledTransform");
        ASSERT_NE(value, nullptr);
        EXPECT_EQ(values(value->getValue()), c.world);

        // Without g_World the object's own transform is used, which lacks the node's offset: x is
        // 10 instead of 11 for the identity.
        renderableOf(object)->unit(0)->stateSet()->remove(intern("g_World"));
        ObjectDecorations::updateFlatTransform(object);
        EXPECT_EQ(values(vectorOf(object, "i_CrippledTransform")->getValue()), c.object);
    }
    // An object with no renderable and a null pointer must both be accepted; the test is passed if
    // the calls return.
    ObjectDecorations::updateFlatTransform(registry->create(id));
    ObjectDecorations::updateFlatTransform(nullptr);
}

} // namespace
