// The selection colour: the tint and palette value its "g_selectionColor" parameter carries to
// every render unit of its object, its reset, and the registry's object-level colour operations.
#include "ObjectFixture.h"

#include <gtest/gtest.h>

namespace {

using ObjectTest::intern;

// Drives one object with two render units and checks what its SelectionColor leaves on them. A
// change of tint or palette value updates the colour's own value and then the units' state sets,
// which the helpers read back as revisions and as held parameters. The tint sits in the first
// three values and the palette value in the fourth, and a reset treats the two differently. The
// last tests cover objects without units or without a colour, and the static operations that look
// the colour up from an object.
class SelectionColorTest : public ObjectTest::ObjectFixture {
protected:
    void SetUp() override
    {
        ObjectFixture::SetUp();
        // Two bodies give two render units, the number held() relies on with its fixed indices 0
        // and 1.
        object = addObject(1, addAsset("ship", {"body0", "body1"}));
        colour = colourOf(object);
        ASSERT_NE(colour, nullptr);
    }

    // The revision of each unit's state set: it changes whenever a parameter is set or removed.
    std::vector<std::int32_t> revisions() const
    {
        std::vector<std::int32_t> result;
        const Components::RenderableInterface* renderable = renderableOf(object);
        for (std::uint32_t i = 0; i < renderable->unitCount(); ++i) {
            result.push_back(renderable->unit(i)->stateSet()->revision());
        }
        return result;
    }
    // The parameter each unit holds, null where it holds none.
    std::vector<const Render::VectorParameter*> held() const
    {
        return {vectorOf(object, "g_selectionColor", 0), vectorOf(object, "g_selectionColor", 1)};
    }

    Components::Object* object = nullptr;
    Client::SelectionColor* colour = nullptr;
};

TEST_F(SelectionColorTest, TheTintChangesTheFirstThreeValuesAndReachesEveryUnit)
{
    EXPECT_STREQ(colour->interfaceName(), "ColorInterface");
    EXPECT_STREQ(colour->className(), "SelectionColor");
    EXPECT_EQ(values(colour->value()), (std::array<float, 4>{1, 1, 1, 1}));
    EXPECT_EQ(held(), (std::vector<const Render::VectorParameter*>{nullptr, nullptr})) << "nothing until a change";

    colour->setPaletteValue(4.0f);
    colour->setColour({0.5f, 0.5f, 0.5f, 9.0f});
    EXPECT_EQ(values(colour->value()), (std::array<float, 4>{0.5f, 0.5f, 0.5f, 4.0f})) << "the palette value stays";
    // Comparing pointers shows that both units hold the colour's own parameter object and not
    // copies of it.
    EXPECT_EQ(held(), (std::vector<const Render::VectorParameter*>{colour->parameter(), colour->parameter()}));
    EXPECT_EQ(colour->parameter()->getName(), intern("g_selectionColor"));
}

TEST_F(SelectionColorTest, AnUnchangedPaletteValueTouchesNoUnit)
{
    const std::vector<std::int32_t> before = revisions();
    colour->setPaletteValue(3.0f);
    const std::vector<std::int32_t> once = revisions();
    EXPECT_NE(once, before);
    colour->setPaletteValue(3.0f);
    EXPECT_EQ(revisions(), once) << "the same value again is not applied";
    EXPECT_EQ(colour->value().w, 3.0f);
    // One is the value a fresh colour starts with, yet it differs from the current 3 and so has to
    // be applied like any other change.
    colour->setPaletteValue(1.0f);
    EXPECT_NE(revisions(), once);
}

TEST_F(SelectionColorTest, ResetKeepsAPaletteValueOtherThanOneAndOtherwiseTakesTheParameterAway)
{
    colour->setPaletteValue(7.0f);
    colour->setColour({0.0f, 1.0f, 0.0f, 0.0f});
    // The reset turns the tint white but leaves the 7 alone. As the four values then still differ
    // from all ones, the parameter must stay on the units.
    colour->resetColour();
    EXPECT_EQ(values(colour->value()), (std::array<float, 4>{1, 1, 1, 7}));
    ASSERT_NE(held()[1], nullptr);
    EXPECT_EQ(values(held()[1]->getValue()), (std::array<float, 4>{1, 1, 1, 7}));

    colour->setPaletteValue(1.0f);
    colour->setColour({0.2f, 0.3f, 0.4f, 0.0f});
    colour->resetColour();
    EXPECT_EQ(held(), (std::vector<const Render::VectorParameter*>{nullptr, nullptr}))
        << "the units draw with the shader's default";
    EXPECT_EQ(values(colour->value()), (std::array<float, 4>{1, 1, 1, 1}));
}

TEST_F(SelectionColorTest, WithoutRenderUnitsTheColourIsKeptButNothingIsApplied)
{
    Components::Object* bare = registry->create(2);
    auto lone = Core::makeRef<Client::SelectionColor>();
    bare->addInterface(lone.get());
    lone->setColour({0.5f, 0.25f, 0.0f, 0.0f});
    lone->resetColour();
    lone->setPaletteValue(2.0f);
    // The white tint comes from the reset, the 2 from the call after it: both work on the stored
    // value without a unit to apply it to.
    EXPECT_EQ(values(lone->value()), (std::array<float, 4>{1, 1, 1, 2}));
}

TEST_F(SelectionColorTest, TheObjectOperationsReachTheColourAndSkipObjectsWithoutOne)
{
    Client::ObjectDecorations::setObjectColour(object, {0.5f, 0.5f, 0.5f, 9.0f}, false);
    EXPECT_EQ(values(colour->value()), (std::array<float, 4>{0.5f, 0.5f, 0.5f, 1.0f})) << "tint only";
    // The last argument decides whether the fourth value is taken as the palette value: the same 9
    // was ignored above and is stored here.
    Client::ObjectDecorations::setObjectColour(object, {0.25f, 0.25f, 0.25f, 9.0f}, true);
    EXPECT_EQ(values(colour->value()), (std::array<float, 4>{0.25f, 0.25f, 0.25f, 9.0f}));
    Client::ObjectDecorations::setObjectPaletteValue(object, 5.0f);
    Client::ObjectDecorations::resetObjectColour(object);
    EXPECT_EQ(values(colour->value()), (std::array<float, 4>{1, 1, 1, 5}));

    Components::Object* plain = addObject(3, addAsset("crate"), false);
    Client::ObjectDecorations::setObjectColour(plain, {0.5f, 0.5f, 0.5f, 9.0f}, true);
    Client::ObjectDecorations::setObjectPaletteValue(plain, 5.0f);
    Client::ObjectDecorations::resetObjectColour(plain);
    // A null object has no result to look at; the call just has to return.
    Client::ObjectDecorations::setObjectColour(nullptr, {0.5f, 0.5f, 0.5f, 9.0f}, true);
    EXPECT_EQ(vectorOf(plain, "g_selectionColor"), nullptr);
}

} // namespace
