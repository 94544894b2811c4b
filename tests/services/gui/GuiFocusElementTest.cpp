// Focus, key actions and keyboard navigation, presses, releases and the auto repeat of focus
// elements, and the messages that report them.
#include "GuiFixture.h"

#include "services/gui/GuiFocusElement.h"

#include <gtest/gtest.h>

namespace GuiTest {
namespace {

using NGFxGUI::GuiFocusElement;
using NGFxGUI::GuiMessage;

// A focus element that counts its clicks (press with post) and visual presses.
class CountingElement : public GuiFocusElement {
public:
    CountingElement(const char* path, std::int32_t id) : GuiFocusElement(path, 0, id) {}
    // Replaces the inherited press without calling it, so a press here only raises a counter and
    // posts nothing. That is why the message lists expected below hold no entry for a click.
    void press(bool post) override { ++(post ? clicks : visualPresses); }
    int clicks = 0;
    int visualPresses = 0;
};

class GuiFocusElementTest : public MovieFixture {
protected:
    GuiFocusElementTest()
    {
        screen = add(Core::makeRef<NotingScreen>("_level0.screen"));
        movie->setScreen(screen);
        ok = add(Core::makeRef<CountingElement>("_level0.screen.ok", 5));
        cancel = add(Core::makeRef<CountingElement>("_level0.screen.cancel", 6));
        name = add(Core::makeRef<CountingElement>("_level0.screen.name", 7));
        // Drops whatever the setup posted, so that each test starts with an empty list of
        // messages.
        takeMessages();
    }

    NotingScreen* screen;
    CountingElement* ok;
    CountingElement* cancel;
    CountingElement* name;
};

TEST_F(GuiFocusElementTest, GainingAndLosingTheFocusIsReported)
{
    // The element id stands in the upper 16 bits and message 1 gives 0x0101 in the lower ones. The
    // recorded lines below write the same pair as "id:message".
    EXPECT_EQ(GuiMessage::messageId(5, 1), 0x00050101u);
    ok->focus();
    ok->focus();
    ok->unfocus();
    EXPECT_EQ(takeMessages(), (Lines{"5:1", "5:1", "5:4"})) << "gaining is reported also when focused already";
    EXPECT_FALSE(ok->isFocused());
}

TEST_F(GuiFocusElementTest, NavigationKeysMoveTheFocusPastElementsThatTakeNone)
{
    screen->setFocus(ok);
    ok->addEventName(39, "_level0.screen.cancel");
    ok->addEventName(40, "_level0.screen.none");
    ok->addEventName(38, "_level0.screen");
    takeMessages();

    // The entry for key 40 names a path without an element. The key still counts as handled
    // because it has an entry, unlike key 41 at the end of the test.
    EXPECT_TRUE(ok->onKeyDown(40));
    EXPECT_EQ(screen->focusedElement(), ok) << "a target that does not exist leaves the focus";
    EXPECT_TRUE(ok->onKeyDown(38));
    EXPECT_EQ(screen->focusedElement(), ok) << "a screen never takes the focus";
    EXPECT_TRUE(takeMessages().empty());

    EXPECT_TRUE(ok->onKeyDown(39));
    EXPECT_EQ(screen->focusedElement(), cancel);
    EXPECT_EQ(takeMessages(), (Lines{"5:4", "6:1"}));

    // The disabled target passes the focus on along its own entry for the same key.
    screen->setFocus(ok);
    cancel->setEnabled(false, false, true);
    cancel->addEventName(39, "_level0.screen.name");
    // Key 39 leads from ok to cancel, which cannot take the focus, and cancel's own entry for 39
    // leads on to name.
    EXPECT_TRUE(ok->onKeyDown(39));
    EXPECT_EQ(screen->focusedElement(), name);
    EXPECT_EQ(ok->lastKey(), 39);

    // Two disabled elements naming each other: the search ends after 100 steps.
    screen->setFocus(ok);
    name->setDisabled(false, true);
    name->addEventName(39, "_level0.screen.cancel");
    // The search alternates between the two: odd steps reach cancel and even steps reach name, so
    // step 100 ends on name although it is disabled.
    EXPECT_TRUE(ok->onKeyDown(39));
    EXPECT_EQ(screen->focusedElement(), name) << "the element found at the hundredth step";
    EXPECT_FALSE(ok->onKeyDown(41)) << "a key without a name";
}

TEST_F(GuiFocusElementTest, TheActionKeyTriggersAnEnabledElementAndDoesNothingOnADisabledOne)
{
    ok->addEventName(13, GuiFocusElement::kActionName);
    EXPECT_TRUE(ok->onKeyDown(13));
    EXPECT_EQ(ok->visualPresses, 1);
    EXPECT_TRUE(ok->onKeyUp(13));
    EXPECT_EQ(takeMessages(), (Lines{"5:14", "5:15"}));
    // The last key was 13, whose entry is the action name, so the movie's action posts message 2.
    // Once the element is disabled, the same call posts message 3 instead.
    ok->fireAction();
    EXPECT_EQ(takeMessages(), (Lines{"5:2"})) << "the action of the action key";

    ok->setEnabled(false, true, true);
    EXPECT_TRUE(ok->onKeyDown(13));
    EXPECT_EQ(ok->visualPresses, 1);
    EXPECT_TRUE(takeMessages().empty()) << "a disabled element answers and posts nothing";
    ok->fireAction();
    EXPECT_EQ(takeMessages(), (Lines{"5:3"}));
    EXPECT_FALSE(ok->onKeyUp(39));
}

TEST_F(GuiFocusElementTest, AReleaseClicksAndTheMoviesActionForTheSameClickDoesNothing)
{
    ok->addEventName(13, GuiFocusElement::kActionName);
    ok->setLastKey(13);
    // The movie reports through calls with a number: 12 presses, 13 releases and 4 is its action
    // for the click. The release has already clicked, so 4 must add neither a second click nor a
    // message.
    call("_level0.screen.ok", {movie::Value(12.0)});
    EXPECT_TRUE(ok->isPressed());
    call("_level0.screen.ok", {movie::Value(13.0)});
    call("_level0.screen.ok", {movie::Value(4.0)});
    EXPECT_EQ(takeMessages(), (Lines{"5:11", "5:12"}));
    EXPECT_EQ(ok->clicks, 1);
    EXPECT_FALSE(ok->isPressed());
    EXPECT_FALSE(ok->isPressPending());

    cancel->setEnabled(true, false, true);
    cancel->onPress(true);
    cancel->onReleaseOutside();
    EXPECT_EQ(takeMessages(), (Lines{"6:27", "6:13"})) << "pressed with the movie's button flag";
    cancel->onPress(false);
    cancel->onRelease();
    EXPECT_EQ(cancel->clicks, 0) << "an element that takes no focus does not click";
}

TEST_F(GuiFocusElementTest, AHeldRepeatElementClicksFirstAfterThreeTenthsOfASecondThenFaster)
{
    ok->setRepeat(true);
    ok->onPress(false);
    // The holder is shared by all elements, so cancel's press below must not take it over while ok
    // is held.
    EXPECT_EQ(GuiFocusElement::repeatHolder(), ok);
    cancel->setRepeat(true);
    cancel->onPress(false);
    EXPECT_EQ(GuiFocusElement::repeatHolder(), ok) << "one element repeats at a time";
    cancel->onReleaseOutside();

    std::vector<int> clickSteps;
    for (int step = 1; step <= 100; ++step) {
        ok->update(0.01f);
        cancel->update(0.01f);
        // Notes the step of each new click, and with 0.01 s a step, step 30 stands for 0.3 s.
        // Float sums may fall just short of the limit, hence 30 or 31 is accepted.
        if (ok->clicks > static_cast<int>(clickSteps.size())) {
            clickSteps.push_back(step);
        }
    }
    ASSERT_GE(clickSteps.size(), 3u);
    EXPECT_GE(clickSteps[0], 30);
    EXPECT_LE(clickSteps[0], 31) << "the first click after 0.3 s";
    EXPECT_LT(clickSteps[2] - clickSteps[1], clickSteps[1] - clickSteps[0]) << "then faster";
    const int clicks = ok->clicks;
    takeMessages();
    // A release normally clicks, as an earlier test shows, but here the repeats have already done
    // so.
    ok->onRelease();
    EXPECT_EQ(takeMessages(), (Lines{"5:12"}));
    EXPECT_EQ(ok->clicks, clicks) << "no extra click after repeats";
    EXPECT_EQ(GuiFocusElement::repeatHolder(), nullptr);
    EXPECT_EQ(cancel->clicks, 0);
}

TEST_F(GuiFocusElementTest, AnElementHoldingTheRepeatEndsItWhenDestroyed)
{
    // Kept in a local reference instead of going through add(), so that reset() destroys the
    // element while it still holds the repeat.
    auto held = Core::makeRef<CountingElement>("_level0.held", 9);
    held->setRepeat(true);
    held->onPress(false);
    EXPECT_EQ(GuiFocusElement::repeatHolder(), held.get());
    held.reset();
    EXPECT_EQ(GuiFocusElement::repeatHolder(), nullptr);
}

} // namespace
} // namespace GuiTest
