// A screen's key routing and key maps, its tweens, and the drag and drop of list rows.
#include "GuiFixture.h"

#include "services/gui/Elements/GuiList.h"
#include "services/gui/Elements/GuiTextInput.h"
#include "services/gui/GuiFocusElement.h"

#include <gtest/gtest.h>

namespace GuiTest {
namespace {

using movie::Value;
using NGFxGUI::GuiAnimation;
using NGFxGUI::GuiFocusElement;
using NGFxGUI::GuiScreen;

// Notes the keys it is given.
class KeyElement : public GuiFocusElement {
public:
    // The result in takes stands for both press and release. False lets the screen go on to its
    // key map, true ends the search.
    KeyElement(const char* path, bool takes) : GuiFocusElement(path, 0, 3), takes(takes) {}
    bool onKeyDown(std::int32_t key) override
    {
        keys.push_back("down " + std::to_string(key));
        return takes;
    }
    bool onKeyUp(std::int32_t key) override
    {
        keys.push_back("up " + std::to_string(key));
        return takes;
    }
    bool takes;
    Lines keys;
};

class GuiScreenTest : public MovieFixture {
protected:
    // Each test starts with an active screen and an empty message queue. The screen's notes are
    // not cleared and still hold "show", so tests that compare them must clear them first.
    GuiScreenTest()
    {
        screen = add(Core::makeRef<NotingScreen>("_level0.screen"));
        movie->setScreen(screen);
        takeMessages();
    }

    // Borrowed from the movie's element map, so it must not be used once the movie is gone.
    NotingScreen* screen;
};

TEST_F(GuiScreenTest, KeysGoToTheFocusedElementFirstThenToTheElementOfTheKeyMap)
{
    // The focused element declines its keys, which is what lets them travel on to the mapped
    // element. Had it taken them, the map would never be asked.
    auto* focused = add(Core::makeRef<KeyElement>("_level0.screen.ok", false));
    auto* mapped = add(Core::makeRef<KeyElement>("_level0.screen.cancel", true));
    screen->setFocus(focused);
    screen->mapKeyDown(38, "_level0.screen.ok");
    screen->mapKeyDown(38, "_level0.screen.cancel");
    // Presses and releases have separate maps, so the release needs its own binding.
    screen->mapKeyUp(38, "_level0.screen.cancel");
    screen->mapKeyDown(13, "");

    // The alias is resolved before anyone sees the key: 166 less 128 is 38, so the focused element
    // and the map both get 38. Code 169 stays as it is.
    EXPECT_TRUE(screen->onKeyPress(166)) << "166 is the up arrow";
    EXPECT_EQ(focused->keys, Lines{"down 38"});
    EXPECT_EQ(mapped->keys, Lines{"down 38"}) << "the later binding replaced the first";
    EXPECT_TRUE(screen->onKeyRelease(38));
    EXPECT_EQ(mapped->keys, (Lines{"down 38", "up 38"}));
    EXPECT_FALSE(screen->onKeyPress(13)) << "an empty path";
    EXPECT_FALSE(screen->onKeyPress(169)) << "no alias beyond 168";
    EXPECT_EQ(focused->keys.back(), "down 169");

    add(Core::makeRef<NGFxGUI::GuiTextInput>("_level0.screen.name", 7));
    // Opening the input also moves the focus to it, so the KeyElement on ok no longer gets the
    // keys that follow.
    call("_level0.screen.name.textfeld", {Value(17.0)});
    mapped->keys.clear();
    EXPECT_FALSE(screen->onKeyPress(38)) << "no key map while a text input is active";
    EXPECT_TRUE(mapped->keys.empty());
    EXPECT_TRUE(screen->cancelTextInput());
    EXPECT_EQ(screen->findFocusElement("_level0.screen.cancel"), mapped);
    EXPECT_EQ(screen->findFocusElement("_level0.nothing"), nullptr);
    // The second argument is the fallback, returned when the value is not a number. The name of
    // the clip is text, so it yields -1.
    EXPECT_DOUBLE_EQ(screen->getMovieNumber("_level0.screen.ok._y", -1.0), 700.0);
    EXPECT_DOUBLE_EQ(screen->getMovieNumber("_level0.screen.ok._name", -1.0), -1.0) << "not a number";
}

TEST_F(GuiScreenTest, WithoutAnActiveInputEnterAndEscapeAreNotTaken)
{
    EXPECT_FALSE(screen->confirmTextInput());
    EXPECT_FALSE(screen->cancelTextInput());
    // The screen is an element of the wrong type, so the call must leave the active input empty
    // instead of storing it.
    screen->setActiveTextInput(screen);
    EXPECT_EQ(screen->activeTextInput(), nullptr) << "only a text input becomes the active input";
}

TEST_F(GuiScreenTest, TweensRunTheirFramesLinearlyOrEasedAndReportTheirEnd)
{
    struct Case {
        std::int32_t frames;
        std::int32_t mode;
        int steps;
    };
    // Ten linear frames take ten steps of 10 each, while the eased tween gets there in five. Zero,
    // negative and very large frame counts all finish in a single step, at the exact end value.
    const Case cases[] = {{10, GuiAnimation::kLinear, 10},
                          {10, GuiAnimation::kEaseInOut, 5},
                          {0, GuiAnimation::kLinear, 1},
                          {200000000, GuiAnimation::kLinear, 1},
                          {-4, GuiAnimation::kEaseInOut, 1}};
    for (const Case& c : cases) {
        // The clip path is relative to the screen. After frames and mode come the id 9, the second
        // id 2, the match flags, and the start and end values.
        ASSERT_TRUE(screen->startAnimation("ok._alpha", c.frames, c.mode, 9, 2, 0, 0.0, 100.0));
        int steps = 0;
        // The limit of 20 keeps a tween that never ends from hanging the test; the step count then
        // fails instead.
        while (!screen->animations().empty() && steps < 20) {
            screen->updateAnimations();
            ++steps;
        }
        EXPECT_EQ(steps, c.steps) << c.frames << " frames, mode " << c.mode;
        EXPECT_DOUBLE_EQ(view().getVariable("_level0.screen.ok._alpha").toNumber(), 100.0);
        EXPECT_EQ(takeMessages(), Lines{"0x11701"});
    }

    // Going from 0 to 40 in 4 frames moves the clip by 10 a step, so the first step gives 10 and
    // the fourth ends the tween.
    screen->startAnimation("ok._x", 4, GuiAnimation::kLinear, 0, 0, 0, 0.0, 40.0);
    screen->updateAnimations();
    EXPECT_DOUBLE_EQ(view().getVariable("_level0.screen.ok._x").toNumber(), 10.0);
    screen->updateAnimations();
    screen->updateAnimations();
    screen->updateAnimations();
    EXPECT_TRUE(takeMessages().empty()) << "a tween of id 0 ends silently";
}

TEST_F(GuiScreenTest, EachFrameOfTheMovieStepsTheScreensTweensOnce)
{
    screen->startAnimation("ok._x", 4, GuiAnimation::kLinear, 5, 0, 0, 0.0, 40.0);
    // The tween counts frames, not seconds: one advance makes one step of 10, however short the
    // time passed in.
    movie->advance(0.016f);
    EXPECT_DOUBLE_EQ(view().getVariable("_level0.screen.ok._x").toNumber(), 10.0);
    for (int frame = 0; frame < 3; ++frame) {
        movie->advance(0.016f);
    }
    EXPECT_DOUBLE_EQ(view().getVariable("_level0.screen.ok._x").toNumber(), 40.0);
    EXPECT_TRUE(screen->animations().empty());
    EXPECT_EQ(takeMessages(), Lines{"0x11701"}) << "the end is reported once";
}

TEST_F(GuiScreenTest, ARestartedTweenGoesOnFromItsValueUnlessToldToStartAgain)
{
    screen->startAnimation("ok._x", 10, GuiAnimation::kLinear, 1, 7, 0, 0.0, 100.0);
    screen->updateAnimations();
    screen->updateAnimations();
    ASSERT_DOUBLE_EQ(screen->animations()[0].current, 20.0);
    // With kMatchPath the running tween is reused and the start value of 0 is ignored: it goes on
    // from 20, where two steps of 10 had brought it.
    screen->startAnimation("ok._x", 10, GuiAnimation::kLinear, 1, 7, GuiScreen::kMatchPath, 0.0, 0.0);
    ASSERT_EQ(screen->animations().size(), 1u);
    EXPECT_DOUBLE_EQ(screen->animations()[0].from, 20.0);
    screen->startAnimation("ok._x", 10, GuiAnimation::kLinear, 1, 7,
                           GuiScreen::kMatchPath | GuiScreen::kRestartFromStart, 50.0, 0.0);
    EXPECT_DOUBLE_EQ(screen->animations()[0].from, 50.0);
    screen->startAnimation("ok._y", 10, GuiAnimation::kLinear, 2, 8, GuiScreen::kMatchPath, 0.0, 0.0);
    // The path equals that of the tween before, but kMatchId compares only the id. No tween has id
    // 3, so a third one is added.
    screen->startAnimation("ok._y", 10, GuiAnimation::kLinear, 3, 9, GuiScreen::kMatchId, 0.0, 0.0);
    EXPECT_EQ(screen->animations().size(), 3u) << "no tween had the path or the id";
    // Second id 9 belongs to the third tween, which is overwritten in place and now has id 4 and
    // another path.
    screen->startAnimation("name._y", 10, GuiAnimation::kLinear, 4, 9, GuiScreen::kMatchSecondId, 0.0, 0.0);
    EXPECT_EQ(screen->animations().size(), 3u) << "the second id matched";
    EXPECT_EQ(screen->animations()[2].id, 4);

    // Removal fills the gap with the last tween, so the ids 1, 2, 4 become 4, 2. Indexes into the
    // list do not survive a stop.
    EXPECT_TRUE(screen->stopAnimation(1, -1));
    EXPECT_EQ(screen->animations().size(), 2u);
    EXPECT_EQ(screen->animations()[0].id, 4) << "the last tween took its place";
    // Either id is enough for a match. No tween has id 77, but second id 8 finds the tween with id
    // 2.
    EXPECT_TRUE(screen->stopAnimation(77, 8));
    EXPECT_FALSE(screen->stopAnimation(77, -1));
    EXPECT_EQ(screen->animations().size(), 1u);
}

class DragDropTest : public GuiScreenTest {
protected:
    // Sets by hand the layout values that the drag code reads from a list. RowElement may be used
    // here before its declaration, because member bodies are compiled once the class is complete.
    DragDropTest()
    {
        listA = add(Core::makeRef<NGFxGUI::GuiList>("_level0.screen.list_a", 20, nullptr, 10, 1, 0));
        listB = add(Core::makeRef<NGFxGUI::GuiList>("_level0.screen.list_b", 21, nullptr, 10, 1, 0));
        for (NGFxGUI::GuiList* list : {listA, listB}) {
            list->globalX = list->getElementDouble("_x", 0.0);
            list->globalY = list->getElementDouble("_y", 0.0);
            list->rows = 10;
            list->backgroundRows = 1;
            list->rowSpacing = 10.0;
            // The list finds its drag image by key, so this path must match the one under which
            // the image is registered below.
            list->dragImageKey = NGFxGUI::crc32("_level0.screen.drag_image");
            screen->addDragList(list);
        }
        // These values differ from 0 on purpose: the drops expect index 0, so a stale index that
        // was not recalculated would show.
        listA->dropIndex = 3;
        listB->dropIndex = 4;
        row = add(Core::makeRef<RowElement>("_level0.screen.list_a.list_item_0"));
        image = add(Core::makeRef<GuiFocusElement>("_level0.screen.drag_image"));
        screen->notes.clear();
    }

    class RowElement : public GuiFocusElement {
    public:
        // The kind marks the element as a list row, which sets it apart from other focus elements
        // such as the drag image.
        explicit RowElement(const char* path) : GuiFocusElement(path, 0, 30) { setKind(kKindListRow); }
    };

    // Presses the row, drags it to the point and drops it there (in _level0's coordinates).
    void dragRowTo(double x, double y)
    {
        // The focus is set anew for each drag, as the press itself names no element.
        screen->setFocus(row);
        screen->onMouseDown(1, 510.0, 115.0, false);
        // The first move stays on the pressed point, so the drag begins without shifting the
        // image. The last argument 1.0 stands for the held left button.
        screen->onMouseMove(510.0, 115.0, 1.0);
        screen->onMouseMove(x, y, 1.0);
        screen->onMouseUp(1, x, y);
    }

    NGFxGUI::GuiList* listA;
    NGFxGUI::GuiList* listB;
    GuiFocusElement* row;
    GuiFocusElement* image;
};

TEST_F(DragDropTest, ARowDroppedCallsTheHookOfItsDropOnlyWhenTheListsFlagsAllowIt)
{
    struct Case {
        std::uint32_t flags;
        double x;
        double y;
        Lines notes;
    };
    // The lists hold no records: the drop index their indicator finds under the mouse is 0.
    const Case cases[] = {
        {0x08, 550.0, 150.0, {"dropInList 0"}},
        {0x10 | 0x20, 550.0, 150.0, {}},
        {0x10, 100.0, 150.0, {"dropOutside"}},
        {0x08 | 0x20, 100.0, 150.0, {}},
        {0x20, 800.0, 150.0, {"dropOnOtherList 0"}},
        {0x08, 800.0, 150.0, {}},
        // Below the list's rows less its background row: outside.
        {0x10, 550.0, 395.0, {"dropOutside"}},
    };
    for (const Case& c : cases) {
        listA->flags = c.flags;
        screen->notes.clear();
        dragRowTo(c.x, c.y);
        // The drag starts whatever the flags say; they are weighed only at the drop.
        Lines expected{"dragStart _level0.screen.list_a.list_item_0"};
        expected.insert(expected.end(), c.notes.begin(), c.notes.end());
        EXPECT_EQ(screen->notes, expected) << std::hex << c.flags << " at " << c.x << ", " << c.y;
    }
}

TEST_F(DragDropTest, TheDragImageFollowsTheMouseAndGoesAwayAtTheDrop)
{
    listA->flags = 0x08;
    screen->setFocus(row);
    screen->onMouseDown(1, 510.0, 115.0, false);
    screen->onMouseMove(510.0, 115.0, 1.0);
    // The image starts where the row is: row (0, 10) in the list at (500, 100).
    EXPECT_DOUBLE_EQ(image->getElementDouble("_x", -1.0), 500.0);
    EXPECT_DOUBLE_EQ(image->getElementDouble("_y", -1.0), 110.0);
    EXPECT_TRUE(image->getElementBool("_visible"));
    EXPECT_DOUBLE_EQ(row->getElementDouble("_alpha", -1.0), 50.0);
    // The image keeps its distance to the mouse: moving from 510, 115 to 530, 215 adds 20 and 100
    // to its start at 500, 110.
    screen->onMouseMove(530.0, 215.0, 1.0);
    EXPECT_DOUBLE_EQ(image->getElementDouble("_x", -1.0), 520.0);
    EXPECT_DOUBLE_EQ(image->getElementDouble("_y", -1.0), 210.0);
    screen->onMouseMove(600.0, 215.0, 2.0);
    EXPECT_DOUBLE_EQ(image->getElementDouble("_x", -1.0), 520.0) << "only the left button drags";
    // The drop undoes the drag's changes: the image is parked at -200, 0 and hidden, and the row
    // returns from half to full opacity.
    screen->onMouseUp(1, 530.0, 215.0);
    EXPECT_DOUBLE_EQ(image->getElementDouble("_x", 0.0), -200.0);
    EXPECT_DOUBLE_EQ(image->getElementDouble("_y", -1.0), 0.0);
    EXPECT_FALSE(image->getElementBool("_visible"));
    EXPECT_DOUBLE_EQ(row->getElementDouble("_alpha", -1.0), 100.0);
    EXPECT_FALSE(view().getVariable("_level0.screen.list_a.marker._visible").toBool()) << "the marker is hidden";

    screen->notes.clear();
    // Only the press differs from a normal drag. The moves still report the left button, so it is
    // the press that has to arm the drag.
    screen->onMouseDown(2, 510.0, 115.0, false);
    screen->onMouseMove(510.0, 115.0, 1.0);
    screen->onMouseMove(550.0, 150.0, 1.0);
    screen->onMouseUp(1, 550.0, 150.0);
    EXPECT_TRUE(screen->notes.empty()) << "a right-button press starts no drag";
}

} // namespace
} // namespace GuiTest
