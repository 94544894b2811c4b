// The building cursor: the ghost model of the placed building type for the town's region, tinted
// red or green by the placement's validity, rebuilt only when the type or the alternative model
// changes, and the flat-transform parameter on its position messages.
#include "ObjectFixture.h"

#include "client/Ui/Observation.h"
#include "client/View/Object/CursorComponent.h"
#include "components/EffectComponent.h"
#include "database/Towns/Town.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace {

using Client::CursorComponent;
using ObjectTest::intern;

// Nonzero on purpose: a placement outside a town looks in region 0, and the last lookup of the
// fallback test needs that list to be empty while this one is filled.
constexpr std::uint8_t kRegion = 2;

// Effects that log which systems were switched on or off ("0 off").
class RecordingEffects final : public Components::EffectInterface {
public:
    RecordingEffects() : EffectInterface("RecordingEffects") {}
    void onMessage(const Core::Message&) override {}
    void getSubscriptions(std::vector<std::uint32_t>&) override {}
    // Answers true even after a system was switched off, so the log is the only trace of a switch,
    // and a repeated "0 off" would show up as a second entry.
    bool isEmitting(std::uint32_t) const override { return true; }
    void setEffectEmitting(const char*, bool) override {}
    void playEffectAt(const char*, bool, const Parameters&) override {}
    // The one switch that is logged. Switching by name or all at once goes to the empty overrides
    // and would leave the log unchanged.
    void setEmitting(std::uint32_t index, bool on) override
    {
        log.push_back(std::to_string(index) + (on ? " on" : " off"));
    }
    void setActiveEmitters(const char*, std::int32_t) override {}
    void setAllEmitting(bool) override {}
    void advance(std::uint32_t, float) override {}
    void listEffects(std::vector<const char*>&) const override {}
    bool isRegistered() const override { return false; }
    void setRegistered(bool) override {}

    std::vector<std::string> log;
};

class CursorComponentTest : public ObjectTest::ObjectFixture {
protected:
    void SetUp() override
    {
        ObjectFixture::SetUp();
        // Two variants per building type, three decorations; named "b<type>_<variant>" and
        // "deco_<variant>" in the town's region only.
        Shared::BuildingData& buildings = rules->buildings;
        // Gives each type two slots, so type 5 starts at 10 and its variants sit at 10 and 11. The
        // last entry written here is replaced just below.
        for (std::size_t type = 0; type <= Shared::BuildingData::kTypes; ++type) {
            buildings.variantStart[type] = static_cast<std::uint16_t>(type * 2);
        }
        // 103, the number of variants pushed below: 100 for the buildings and 3 decorations, so
        // this last entry marks the end of the list.
        buildings.variantStart[Shared::BuildingData::kTypes] = 50 * 2 + 3;
        for (std::uint32_t type = 0; type < 50; ++type) {
            for (int variant = 0; variant < 2; ++variant) {
                // The push order must match the starts above: "b5_1" has to land at 5 * 2 + 1 =
                // 11.
                buildings.variants[kRegion].push_back(
                    {intern(("b" + std::to_string(type) + "_" + std::to_string(variant)).c_str())});
            }
        }
        // These follow the 100 building variants and take 100 to 102, which is where the start of
        // type 50 points.
        for (int variant = 0; variant < 3; ++variant) {
            buildings.variants[kRegion].push_back({intern(("deco_" + std::to_string(variant)).c_str())});
        }
        // Only names that a test expects to show a model get one; the rest of the variants exist
        // as names alone.
        for (const char* name : {"invalid", "b5_0", "b5_1", "b7_1", "deco_0"}) {
            addAsset(name, {"root", "body"});
        }
        assets->assets["b7_0"] = Core::makeRef<Components::Asset>(); // no model to build

        town = Core::makeRef<Database::Town>();
        town->region = kRegion;
        parts->stateMgr.observation().observeTown(town.get());

        object = registry->create(0x100);
        cursor = Core::makeRef<CursorComponent>(5, &client);
        object->addInterface(cursor.get());
    }
    // Lets go of the cursor and the town before the base fixture takes down what they were set up
    // on, the reverse of SetUp.
    void TearDown() override
    {
        cursor.reset();
        town.reset();
        ObjectFixture::TearDown();
    }

    // A reference to the proxy's own placement, so a test can change one field and the next
    // place() or frame() sees it with the others kept.
    Client::UiProxyConstruction::Placement& placement() { return parts->proxies.construction().placement(); }
    // Places building type 5 at (x, z), the normal model, valid or not.
    void placeAt(float x, float z, bool valid)
    {
        placement().active = true;
        placement().hasBuildingType = true;
        placement().buildingType = 5;
        placement().x = x;
        placement().z = z;
        // Mode 30 with snap 1 selects the normal model. The angle is not set here and keeps its
        // earlier value.
        placement().mode = 30;
        placement().snap = 1;
        placement().valid = valid;
    }
    void frame()
    {
        // The registry is given the running time, not the step, so the sum has to be kept between
        // frames.
        time += 0.1f;
        registry->update(time);
    }
    // The tint every unit of the current model holds, or none when a unit holds none.
    std::optional<std::array<float, 4>> tint() const
    {
        const Components::RenderableInterface* renderable = renderableOf(object);
        if (renderable == nullptr || renderable->unitCount() == 0) {
            return std::nullopt;
        }
        std::optional<std::array<float, 4>> seen;
        for (std::uint32_t i = 0; i < renderable->unitCount(); ++i) {
            const Render::VectorParameter* value = vectorOf(object, "g_selectionColor", i);
            // Units that disagree also give none: one red and one white unit must not pass for
            // either colour.
            if (value == nullptr || (seen && *seen != values(value->getValue()))) {
                return std::nullopt;
            }
            seen = values(value->getValue());
        }
        return seen;
    }

    Core::RefPtr<Database::Town> town;
    Components::Object* object = nullptr;
    Core::RefPtr<CursorComponent> cursor;
    float time = 0.0f;
};

TEST_F(CursorComponentTest, TheGhostIsRedOnAnInvalidSpotGreenOnAValidOneAndKeepsItsModel)
{
    EXPECT_EQ(cursor->logicType(), 4);
    EXPECT_STREQ(cursor->className(), "CursorComponent");
    EXPECT_STREQ(cursor->interfaceName(), "LogicInterface");
    EXPECT_EQ(cursor->connectionCount(), 2u) << "the timer and its position messages";

    placeAt(10.0f, 20.0f, false);
    // Takes over the placement at once, without a frame: model and position are there, while the
    // tint waits for the first update.
    cursor->place();
    EXPECT_EQ(assets->asked.back(), "b5_1") << "the normal model is variant 1";
    const Components::RenderableInterface* model = renderableOf(object);
    ASSERT_NE(model, nullptr);
    EXPECT_EQ(cursor->tint(), nullptr);
    EXPECT_EQ(object->transform().translation(), (anim::Vector4{10, 0, 20, 1}));

    // Added before the first frame because that is the tick that switches the particle system off;
    // later, the log would stay empty.
    auto effects = Core::makeRef<RecordingEffects>();
    object->addInterface(effects.get());
    frame(); // prepares: the units take the white tint, the first particle system goes quiet
    EXPECT_TRUE(cursor->tintApplied());
    EXPECT_EQ(effects->log, (std::vector<std::string>{"0 off"}));
    EXPECT_EQ(tint(), (std::array<float, 4>{1, 1, 1, 1}));
    frame();
    EXPECT_EQ(tint(), (std::array<float, 4>{1, 0, 0, 1})) << "red where it may not stand";
    EXPECT_EQ(effects->log.size(), 1u) << "only the preparing tick";

    // Taken before the move so that an unchanged count proves no asset was requested again.
    const std::size_t asked = assets->asked.size();
    placeAt(30.0f, -5.0f, true);
    // A quarter turn, half of pi: the x axis (1, 0, 0) becomes (0, 0, -1), hence the -1 checked
    // below, with a tolerance for rounding.
    placement().angle = 1.5707964f;
    frame();
    EXPECT_EQ(tint(), (std::array<float, 4>{0, 1, 0, 1})) << "green where it may";
    EXPECT_EQ(renderableOf(object), model) << "the same type keeps its model";
    EXPECT_EQ(assets->asked.size(), asked);
    EXPECT_EQ(object->transform().translation(), (anim::Vector4{30, 0, -5, 1}));
    EXPECT_NEAR(object->transform().axis(0).z, -1.0f, 1e-6f) << "turned a quarter about y";
    const Render::VectorParameter* flat = vectorOf(object, "i_CrippledTransform");
    ASSERT_NE(flat, nullptr) << "written on its position message";
    EXPECT_EQ(flat->getValue().x, 30.0f);

    // Another type: a new model, white again for one tick.
    placement().buildingType = 7;
    // Three frames follow a change of type: this one builds the model, the next prepares it in
    // white, the third tints it.
    frame();
    EXPECT_EQ(assets->asked.back(), "b7_1");
    EXPECT_NE(renderableOf(object), model);
    EXPECT_FALSE(cursor->tintApplied());
    frame();
    EXPECT_EQ(tint(), (std::array<float, 4>{1, 1, 1, 1}));
    frame();
    EXPECT_EQ(tint(), (std::array<float, 4>{0, 1, 0, 1}));
}

TEST_F(CursorComponentTest, TheAlternativeModelFollowsTheModeAndTheSnap)
{
    placeAt(0.0f, 0.0f, true);
    struct Case {
        std::int32_t mode;
        std::int32_t snap;
        bool alternate;
    };
    // The cursor starts with the alternative model of its type: a change of the condition
    // rebuilds, once.
    for (const Case& c : {Case{20, 1, false}, Case{10, 1, true}, Case{19, 0, false}, Case{19, 2, true}}) {
        SCOPED_TRACE(c.mode * 10 + c.snap);
        placement().mode = c.mode;
        placement().snap = c.snap;
        const std::size_t asked = assets->asked.size();
        cursor->place();
        EXPECT_EQ(cursor->alternate(), c.alternate);
        ASSERT_EQ(assets->asked.size(), asked + 1);
        EXPECT_EQ(assets->asked.back(), c.alternate ? "b5_0" : "b5_1");
    }
    // The alternative model of type 7 cannot be built: the ghost has no model until it changes.
    placement().buildingType = 7;
    // Snap is still 2 from the last row, so the alternative model stays selected and only the type
    // changes.
    placement().mode = 10;
    cursor->place();
    EXPECT_EQ(assets->asked.back(), "b7_0");
    EXPECT_EQ(renderableOf(object), nullptr);
    EXPECT_EQ(object->findInterface(intern("PuppeteerInterface")), nullptr);
    // With a model, one frame would already set tintApplied; two show that it stays unset without
    // one.
    frame();
    frame();
    EXPECT_FALSE(cursor->tintApplied());
}

TEST_F(CursorComponentTest, WithoutABuildingTypeTheDecorationOfTheVariantShowsAndAboveItNothingValid)
{
    placeAt(0.0f, 0.0f, true);
    // The type 5 set by placeAt stays in the placement but is ignored: the cursor uses 50, whose
    // first entry, 100, is "deco_0".
    placement().hasBuildingType = false;
    cursor->place();
    EXPECT_EQ(cursor->buildingType(), 50);
    EXPECT_EQ(assets->asked.back(), "deco_0");
    EXPECT_NE(renderableOf(object), nullptr);

    placement().hasBuildingType = true;
    placement().buildingType = 51;
    cursor->place();
    EXPECT_EQ(assets->asked.back(), "invalid");
    EXPECT_NE(renderableOf(object), nullptr) << "the fallback model";

    // Outside a town the region is 0, whose list is empty here.
    parts->stateMgr.observation().observeTown(nullptr);
    // The type changes along with the town because a rebuild needs a changed type or alternative
    // model. In region 2 this type would give "b5_1".
    placement().buildingType = 5;
    cursor->place();
    EXPECT_EQ(assets->asked.back(), "invalid");
}

TEST_F(CursorComponentTest, AnInactivePlacementLeavesTheCursorAlone)
{
    placeAt(10.0f, 20.0f, true);
    cursor->place();
    placement().active = false;
    // Position and type both change while the placement is inactive, so a cursor that still read
    // it would move to 99 or switch to type 7.
    placement().x = 99.0f;
    placement().buildingType = 7;
    // The first frame prepares the model in white; the second is the one that would turn it green
    // if the placement were active.
    frame();
    frame();
    EXPECT_EQ(object->transform().translation(), (anim::Vector4{10, 0, 20, 1}));
    EXPECT_EQ(cursor->buildingType(), 5);
    EXPECT_EQ(tint(), (std::array<float, 4>{1, 1, 1, 1})) << "prepared, never retinted";
}

} // namespace
