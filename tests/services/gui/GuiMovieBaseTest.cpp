// A GUI movie: its element map, the movie's calls to the system by code, loading, closing, the
// active screen and the input it passes on.
#include "GuiFixture.h"

#include "services/gui/Elements/GuiTextInput.h"
#include "services/gui/GuiFocusElement.h"

#include <gtest/gtest.h>

namespace GuiTest {
namespace {

using movie::Value;
using NGFxGUI::crc32;
using NGFxGUI::GuiFocusElement;

// Notes the movie's mouse calls that reach it.
class MouseElement : public GuiFocusElement {
public:
    // The answer in handles decides where a mouse event ends: with false, Callback offers the same
    // press or release to the active screen as well. The 0 and 1 passed to the base stay the same
    // for each MouseElement, so tests tell elements apart by path only.
    MouseElement(const char* path, bool handles) : GuiFocusElement(path, 0, 1), handles(handles) {}
    bool onMouseDown(std::int32_t button, double x, double y, bool flag) override
    {
        // Coordinates are cut to whole numbers so that a note can be compared as text. The flag
        // shows only when it is set, so a missing " flag" in an expected line also checks that it
        // was false.
        notes.push_back("down " + std::to_string(button) + " " + std::to_string(static_cast<int>(x)) + " " +
                        std::to_string(static_cast<int>(y)) + (flag ? " flag" : ""));
        return handles;
    }
    bool onMouseUp(std::int32_t button, double, double) override
    {
        // The position is left out of the note, so a test on releases checks the button and the
        // receiver but not the scaling.
        notes.push_back("up " + std::to_string(button));
        return handles;
    }
    void onMouseMove(double x, double y, double value) override
    {
        notes.push_back("move " + std::to_string(static_cast<int>(x)) + " " + std::to_string(static_cast<int>(y)) +
                        " " + std::to_string(static_cast<int>(value)));
    }
    bool onMouseWheel(double delta) override
    {
        // The wheel is taken whatever handles says. The tests read the note, not the result.
        notes.push_back("wheel " + std::to_string(static_cast<int>(delta)));
        return true;
    }
    void onElementCall20(const char* a, float b, const char* c) override
    {
        // Both strings go straight into a std::string, so they must not be null. A call that lacks
        // them has to arrive with empty strings, which the expected note "20  -1 " relies on.
        notes.push_back(std::string("20 ") + a + " " + std::to_string(static_cast<int>(b)) + " " + c);
    }
    void onElementCall22(std::int32_t a, std::int32_t b) override
    {
        notes.push_back("22 " + std::to_string(a) + " " + std::to_string(b));
    }
    bool handles;
    Lines notes;
};

// A screen that notes the mouse calls it gets.
class MouseScreen : public NotingScreen {
public:
    using NotingScreen::NotingScreen;
    bool onMouseDown(std::int32_t button, double, double, bool flag) override
    {
        // Only the button and flag are noted here; the scaled position is checked on the element's
        // note instead.
        notes.push_back("screen down " + std::to_string(button) + (flag ? " flag" : ""));
        return false;
    }
    bool onMouseUp(std::int32_t button, double, double) override
    {
        notes.push_back("screen up " + std::to_string(button));
        return false;
    }
    bool onKeyPress(std::int32_t key) override
    {
        // A press answers true and a release false, so a caller that passes the screen's result on
        // can be told from one that returns a fixed value.
        notes.push_back("press " + std::to_string(key));
        return true;
    }
    bool onKeyRelease(std::int32_t key) override
    {
        notes.push_back("release " + std::to_string(key));
        return false;
    }
};

// Adds nothing to the fixture. Google Test builds a new object for each test, so elements
// registered in one test are gone in the next.
class GuiMovieBaseTest : public MovieFixture {};

// Registers under an explicit key, which lets the test force a clash between two elements whose
// own paths differ.
TEST_F(GuiMovieBaseTest, ASecondElementUnderATakenKeyIsReportedAndRefused)
{
    const auto first = Core::makeRef<GuiFocusElement>("_level0.screen.ok");
    EXPECT_EQ(movie->addElement(first.get(), first->key()), first.get());
    EXPECT_EQ(first->movie(), movie.get());
    // Adding the same pointer again is no clash: the call returns the element and, as the next
    // check shows, reports nothing.
    EXPECT_EQ(movie->addElement(first.get(), first->key()), first.get()) << "the same element again";
    EXPECT_TRUE(reports.lines().empty());

    // The second element has its own path but is offered under the first one's key. A refusal must
    // leave the map alone and must not set the element's movie pointer.
    const auto second = Core::makeRef<GuiFocusElement>("_level0.screen.cancel");
    EXPECT_EQ(movie->addElement(second.get(), first->key()), nullptr);
    EXPECT_EQ(movie->findElement(first->key()), first.get()) << "the first stays";
    EXPECT_EQ(second->movie(), nullptr);
    // This has to be an ASSERT, because the next check reads entry 0 and would run past the end of
    // an empty list.
    ASSERT_EQ(reports.lines().size(), 1u);
    // The quoted path is that of the element already in the map, not that of the refused one.
    // Searching for the text, instead of comparing whole lines, allows for anything the report
    // adds around it.
    EXPECT_NE(reports.lines()[0].find("Report from 'NGFxGUI::GuiMovieBase::addElement' : Attempt to add element "
                                      "\"_level0.screen.ok\" to movie clip again with different pointer!\n"),
              std::string::npos)
        << reports.lines()[0];
    EXPECT_EQ(movie->addElement(nullptr, 1), nullptr);

    const auto byPath = Core::makeRef<GuiFocusElement>("_level0.screen.cancel");
    // The path is free here because the refused element with the same path never entered the map.
    // The key comes from the path by crc32, and the 7 ends up as the clip's mouse mask.
    movie->addElementByPath("_level0.screen.cancel", byPath.get(), true, 7);
    EXPECT_EQ(movie->findElement(crc32("_level0.screen.cancel")), byPath.get());
    EXPECT_EQ(view().findNode("_level0.screen.cancel")->mouseMask, 7) << "with its mouse handler";
}

TEST_F(GuiMovieBaseTest, CodeOneMakesAPlainFocusElementForAClassWithoutFactoryOnlyOnce)
{
    // The first argument is the code, the second the class name. No factory exists for
    // TradeScreen, so the movie falls back to a plain focus element with id 0 and tooltip id 0.
    call("_level0.screen.cancel", {Value(1.0), Value(u"TradeScreen")});
    GuiFocusElement* made =
        NGFxGUI::guiCast<GuiFocusElement>(movie->findElement(crc32("_level0.screen.cancel")));
    ASSERT_NE(made, nullptr);
    EXPECT_STREQ(made->typeName(), "GuiFocusElement");
    EXPECT_EQ(made->elementId(), 0);
    EXPECT_EQ(made->getTooltipId(), 0);
    EXPECT_TRUE(made->clip().isDisplayObject()) << "registered and bound";
    // The count of 1 means that made is a borrowed pointer, valid only as long as the element
    // stays in the map.
    EXPECT_EQ(made->referenceCount(), 1u) << "the map's reference is the only one";

    // A different class name is used on purpose: the path alone decides whether an element exists,
    // so the pointer must stay the same.
    call("_level0.screen.cancel", {Value(1.0), Value(u"OtherScreen")});
    EXPECT_EQ(movie->findElement(crc32("_level0.screen.cancel")), made) << "a registered path makes nothing";
    // Code 1 needs a string as its second argument. Neither a missing value nor the number 3
    // counts as a class name, so both calls leave the map unchanged.
    call("_level0.screen.ok", {Value(1.0)});
    call("_level0.screen.ok", {Value(1.0), Value(3.0)});
    EXPECT_EQ(movie->findElement(crc32("_level0.screen.ok")), nullptr) << "no class name";

    // The movie's first frame does the same for every clip with a class.
    view().advance(0.01f);
    // The ok clip is registered now although both earlier calls for it made nothing, so a failed
    // attempt does not block a later one.
    EXPECT_NE(movie->findElement(crc32("_level0.screen")), nullptr);
    EXPECT_NE(movie->findElement(crc32("_level0.screen.ok")), nullptr);
    EXPECT_NE(movie->findElement(crc32("_level0.second")), nullptr);
}

TEST_F(GuiMovieBaseTest, MouseCodesFindTheElementOfAHitMaskOrTextFieldPathAndFallBackToTheScreen)
{
    auto* screen = add(Core::makeRef<MouseScreen>("_level0.screen"));
    movie->setScreen(screen);
    // The two elements differ in their answer: ok declines, so its presses also reach the screen,
    // while name takes them and the screen must stay silent.
    auto* ok = add(Core::makeRef<MouseElement>("_level0.screen.ok", false));
    auto* name = add(Core::makeRef<MouseElement>("_level0.screen.name", true));
    // With a scale of 0.5 the movie divides press positions by it, so 100, 50 from the clip
    // arrives as 200, 100. Moves are passed on unscaled, as the case with 10, 20 shows.
    movie->applyScale(0.5);
    // Making the screen active has already put a "show" into its notes, which would spoil the
    // comparisons.
    screen->notes.clear();

    struct Case {
        const char* path;
        std::vector<Value> args;
        Lines element;
        Lines screen;
    };
    // A press carries code 6, an unused value, the button, x, y and an optional flag. A move
    // without its y is dropped, and a wheel finds no focused element here. For code 22 the 7.9 is
    // cut to 7 and the missing number becomes 0. A code given as text, or no arguments at all,
    // does nothing.
    const std::vector<Case> cases = {
        {"_level0.screen.ok.button_set.hitmask", {Value(6.0), Value(), Value(1.0), Value(100.0), Value(50.0), Value(true)},
         {"down 1 200 100 flag"}, {"screen down 1 flag"}},
        {"_level0.screen.ok.button_set.hitmask", {Value(7.0), Value(), Value(1.0), Value(100.0), Value(50.0)},
         {"up 1"}, {"screen up 1"}},
        {"_level0.screen.name.textfeld", {Value(6.0), Value(), Value(2.0), Value(10.0), Value(10.0)},
         {"down 2 20 20"}, {}},
        {"null", {Value(6.0), Value(), Value(1.0), Value(0.0), Value(0.0)}, {}, {"screen down 1"}},
        {"_level0.screen.ok", {Value(8.0), Value(), Value(3.0), Value(10.0), Value(20.0)}, {"move 10 20 3"}, {}},
        {"_level0.screen.ok", {Value(8.0), Value(), Value(3.0), Value(10.0)}, {}, {}},
        {"_level0.screen.name", {Value(11.0), Value(), Value(0.0), Value(0.0), Value(0.0), Value(-2.0)}, {}, {}},
        {"null", {Value(11.0), Value(), Value(0.0), Value(0.0), Value(0.0), Value(-2.0)}, {}, {}},
        {"_level0.screen.ok", {Value(20.0), Value(u"a"), Value(4.0), Value(u"c")}, {"20 a 4 c"}, {}},
        {"_level0.screen.ok", {Value(20.0)}, {"20  -1 "}, {}},
        {"_level0.screen.ok", {Value(22.0), Value(7.9)}, {"22 7 0"}, {}},
        {"_level0.screen.ok", {Value(u"6")}, {}, {}},
        {"_level0.screen.ok", {}, {}, {}},
    };
    for (const Case& c : cases) {
        ok->notes.clear();
        name->notes.clear();
        screen->notes.clear();
        // Callback is called directly to control the argument count. For the last case the count
        // is 0, so the array must not be read at all.
        movie->Callback(c.path, c.args.data(), static_cast<std::uint32_t>(c.args.size()));
        // The notes of both elements are joined, so a note from the wrong element shows up as a
        // mismatch too. In each case at most one of them is expected to have notes.
        Lines element = ok->notes;
        element.insert(element.end(), name->notes.begin(), name->notes.end());
        EXPECT_EQ(element, c.element) << c.path << " " << c.args.size();
        EXPECT_EQ(screen->notes, c.screen) << c.path << " " << c.args.size();
    }
    EXPECT_FALSE(movie->buttonFlag()) << "cleared by the mouse-up";
}

TEST_F(GuiMovieBaseTest, TheWheelGoesToTheFocusedElementAndNotForTheNullPath)
{
    auto* screen = add(Core::makeRef<NotingScreen>("_level0.screen"));
    movie->setScreen(screen);
    auto* ok = add(Core::makeRef<MouseElement>("_level0.screen.ok", false));
    // The wheel follows the screen's focus, not the path of the call. Without this line the second
    // call would reach no element, as in the mouse cases above.
    screen->setFocus(ok);
    call("null", {Value(11.0), Value(), Value(0.0), Value(0.0), Value(0.0), Value(3.0)});
    EXPECT_EQ(ok->notes, Lines{}) << "a wheel on \"null\" is ignored";
    // The path names the screen and not ok, which proves that the path only has to differ from
    // "null". The delta is the sixth argument.
    call("_level0.screen", {Value(11.0), Value(), Value(0.0), Value(0.0), Value(0.0), Value(3.0)});
    EXPECT_EQ(ok->notes, Lines{"wheel 3"});
}

TEST_F(GuiMovieBaseTest, FocusCodesMoveTheScreensFocusAndCodesZeroAndTwentyFourAreReported)
{
    auto* screen = add(Core::makeRef<NotingScreen>("_level0.screen"));
    auto* ok = add(Core::makeRef<GuiFocusElement>("_level0.screen.ok", 0, 5));
    auto* cancel = add(Core::makeRef<GuiFocusElement>("_level0.screen.cancel", 0, 6));
    // A roll-over before any screen is active is lost. It leaves no message either, since the list
    // below holds only one "5:1".
    call("_level0.screen.ok", {Value(9.0)});
    EXPECT_EQ(screen->focusedElement(), nullptr) << "no active screen yet";
    movie->setScreen(screen);
    call("_level0.screen.ok", {Value(9.0)});
    call("_level0.screen.cancel", {Value(9.0)});
    EXPECT_EQ(screen->focusedElement(), cancel);
    call("_level0.screen.ok", {Value(10.0)});
    EXPECT_EQ(screen->focusedElement(), cancel) << "only the focused element's roll-out clears";
    call("_level0.screen.cancel", {Value(14.0)});
    EXPECT_EQ(screen->focusedElement(), nullptr);
    // Each entry reads element id, then event. Moving the focus from ok to cancel gives "5:4"
    // before "6:1", so the old element loses the focus first. Event 13 is not part of a plain
    // focus change: element 5 gains and loses the focus without it.
    EXPECT_EQ(takeMessages(), (Lines{"5:1", "5:4", "6:1", "6:13", "6:4"}));
    EXPECT_FALSE(ok->isFocused());

    call("_level0.screen", {Value(0.0)});
    // The fraction is cut off, so 24.9 is handled and reported as code 24.
    call("_level0.screen", {Value(24.9)});
    ASSERT_EQ(reports.lines().size(), 2u);
    EXPECT_NE(reports.lines()[0].find("Report from 'NGFxGUI::GuiMovieBase::Callback' : GuiMovieBase::Callback "
                                      "Unhandled Code:0"),
              std::string::npos);
    EXPECT_NE(reports.lines()[1].find("Unhandled Code:24"), std::string::npos);
}

TEST_F(GuiMovieBaseTest, TextCodesActivateAndEndTheInputOfTheFieldsElement)
{
    auto* screen = add(Core::makeRef<NotingScreen>("_level0.screen"));
    movie->setScreen(screen);
    auto* input = add(Core::makeRef<NGFxGUI::GuiTextInput>("_level0.screen.name", 7));
    auto* ok = add(Core::makeRef<GuiFocusElement>("_level0.screen.ok", 0, 5));
    screen->setFocus(ok);
    // The path is that of the text field inside the element. Code 17 drops the last part to find
    // the input, takes the focus from ok and makes the movie the keyboard owner.
    call("_level0.screen.name.textfeld", {Value(17.0)});
    EXPECT_EQ(screen->focusedElement(), input);
    EXPECT_EQ(screen->activeTextInput(), input);
    EXPECT_EQ(player->keyboardOwner, movie.get());
    EXPECT_FALSE(ok->isFocused());

    // No element is registered under the full field path, so this code finds nothing and leaves
    // the input untouched.
    call("_level0.screen.name.textfeld", {Value(12.0)});
    EXPECT_FALSE(input->isPressed()) << "code 12 looks for the element of the whole path";
    call("_level0.screen.name.textfeld", {Value(18.0)});
    EXPECT_EQ(screen->focusedElement(), nullptr);
    EXPECT_EQ(screen->activeTextInput(), nullptr);
    EXPECT_EQ(player->keyboardOwner, nullptr);

    // The input is opened again so that the next call has something to end.
    call("_level0.screen.name.textfeld", {Value(17.0)});
    call("_level0.screen.unknown.textfeld", {Value(18.0)});
    EXPECT_EQ(screen->activeTextInput(), nullptr) << "an unknown field ends the input too";
    EXPECT_EQ(player->keyboardOwner, nullptr);
}

TEST_F(GuiMovieBaseTest, LoadingBindsEveryScreenUntilOneFailsAndAppliesTheScale)
{
    // The scale must be set before onLoaded(), which reads it. The clip's _xscale is in percent,
    // so 0.75 becomes 75.
    player->uiScale = 0.75;
    auto* first = add(Core::makeRef<NotingScreen>("_level0.screen"));
    auto* failing = add(Core::makeRef<NotingScreen>("_level0.second", false));
    auto* third = add(Core::makeRef<NotingScreen>("_level0.third"));
    // An ordinary element in the map must neither be asked to bind nor stop the walk over the
    // screens.
    add(Core::makeRef<GuiFocusElement>("_level0.screen.ok"));
    // The movie visits its elements in key order, not in the order they were added. Sorting the
    // screens the same way keeps the test independent of the actual crc32 values.
    const auto keyOrder = [](const NGFxGUI::GuiElement* a, const NGFxGUI::GuiElement* b) { return a->key() < b->key(); };
    std::vector<NotingScreen*> screens{first, failing, third};
    std::sort(screens.begin(), screens.end(), keyOrder);

    // One failing screen makes the whole load fail, yet the scale is applied all the same, as the
    // next two checks show.
    EXPECT_FALSE(movie->onLoaded());
    EXPECT_DOUBLE_EQ(view().getVariable("_level0._xscale").toNumber(), 75.0);
    EXPECT_DOUBLE_EQ(movie->scale(), 0.75);
    bool failed = false;
    for (NotingScreen* screen : screens) {
        EXPECT_EQ(screen->notes, failed ? Lines{} : Lines{"bind"}) << screen->getPath();
        // Updated after the check, because the failing screen itself is still asked to bind. If it
        // sorts second, the expected notes are bind, bind and none.
        failed = failed || !screen->binds;
    }
}

TEST_F(GuiMovieBaseTest, TwoScreensInOneMovieHideAndShowEachOther)
{
    auto* first = add(Core::makeRef<NotingScreen>("_level0.screen"));
    auto* second = add(Core::makeRef<NotingScreen>("_level0.second"));
    EXPECT_EQ(view().labelOf("_level0.screen"), "Init") << "a screen starts at its frame \"Init\"";
    EXPECT_FALSE(second->isVisible());
    movie->setScreen(first);
    // Setting the screen that is already active must do nothing, so "show" is noted once.
    movie->setScreen(first);
    EXPECT_EQ(first->notes, Lines{"show"});
    movie->setScreen(second);
    EXPECT_EQ(first->notes, (Lines{"show", "hide"}));
    EXPECT_EQ(second->notes, Lines{"show"});
    EXPECT_TRUE(second->isVisible());
    EXPECT_TRUE(view().getVariable("_level0.second._visible").toBool());
    // Hiding is left to the screen's own hide step, so code that looks at the clip's _visible
    // cannot tell which screen is active.
    EXPECT_TRUE(view().getVariable("_level0.screen._visible").toBool()) << "the hidden screen's clip stays visible";
    EXPECT_EQ(movie->activeScreen(), second);
}

TEST_F(GuiMovieBaseTest, ClosingReleasesTheFocusTheInputAndEveryClipOnce)
{
    auto* screen = add(Core::makeRef<NotingScreen>("_level0.screen"));
    movie->setScreen(screen);
    auto* input = add(Core::makeRef<NGFxGUI::GuiTextInput>("_level0.screen.name", 7));
    call("_level0.screen.name.textfeld", {Value(17.0)});
    // Drops the messages from opening the input, so that only those caused by closing are compared
    // later.
    takeMessages();
    movie->close();
    EXPECT_TRUE(movie->isClosed());
    EXPECT_EQ(screen->focusedElement(), nullptr);
    EXPECT_EQ(screen->activeTextInput(), nullptr);
    EXPECT_EQ(player->keyboardOwner, nullptr);
    // The input and the screen are still read after close(), so closing must let go of their clips
    // without destroying the elements.
    EXPECT_TRUE(input->isReleased());
    EXPECT_TRUE(input->clip().isUndefined());
    EXPECT_TRUE(screen->isReleased());
    EXPECT_EQ(takeMessages(), (Lines{"7:4", "7:33"})) << "the active input is deactivated";
    // A second close must find nothing left to release and so send no further message.
    movie->close();
    EXPECT_TRUE(takeMessages().empty());
    EXPECT_TRUE(screen->notes == Lines{"show"}) << "closing plays no hide";
}

TEST_F(GuiMovieBaseTest, KeysGoToTheScreenOrWithAnActiveInputIntoTheInstance)
{
    auto* screen = add(Core::makeRef<MouseScreen>("_level0.screen"));
    EXPECT_FALSE(movie->handleKeyEvent({movie::KeyEvent::kKeyDown, 65}, true)) << "no active screen";
    movie->setScreen(screen);
    screen->notes.clear();
    // With true as the second argument the key goes to the active screen, and the screen's own
    // answer comes back: true for the press, false for the release.
    EXPECT_TRUE(movie->handleKeyEvent({movie::KeyEvent::kKeyDown, 65}, true));
    EXPECT_FALSE(movie->handleKeyEvent({movie::KeyEvent::kKeyUp, 65}, true));
    EXPECT_EQ(screen->notes, (Lines{"press 65", "release 65"}));
    EXPECT_FALSE(movie->handleKeyEvent({movie::KeyEvent::kKeyDown, 8}, false)) << "no input: not for the instance";

    add(Core::makeRef<NGFxGUI::GuiTextInput>("_level0.screen.name", 7));
    // The instance needs its own text selection on the field. Code 17 tells only the movie about
    // the input, while typed characters go where the instance's selection is.
    view().invoke("Selection.setFocus", {Value(u"_level0.screen.name.textfeld")});
    call("_level0.screen.name.textfeld", {Value(17.0)});
    movie->handleCharEvent(u'a');
    movie->handleCharEvent(u'b');
    // Key 8 is the backspace. With an active input it goes into the instance and removes the b,
    // leaving "a".
    EXPECT_TRUE(movie->handleKeyEvent({movie::KeyEvent::kKeyDown, 8}, false));
    EXPECT_EQ(view().getVariable("_level0.screen.name.textfeld.text"), Value(u"a"));
    // Clears the earlier Selection.setFocus call from the log, so that only the one made by Enter
    // remains.
    view().clearCallLog();
    EXPECT_TRUE(movie->handleCharEvent(13)) << "Enter confirms";
    EXPECT_EQ(view().callLog(), Lines{"Selection.setFocus(null)"});
    // The confirmed input is no longer active, so the next character is not taken.
    EXPECT_FALSE(movie->handleCharEvent(u'x'));
}

TEST_F(GuiMovieBaseTest, TheFirstMouseEventResetsThePadAndTheQueueCarriesActivation)
{
    EXPECT_DOUBLE_EQ(view().getVariable("_level0.__system_CurrentPad").toNumber(), -1.0);
    movie::MouseEvent event;
    // A default event is enough: its arrival, not its content, moves the pad from -1 to 0.
    movie->handleMouseEvent(event);
    EXPECT_DOUBLE_EQ(view().getVariable("_level0.__system_CurrentPad").toNumber(), 0.0);
    movie->deactivate();
    movie->activate();
    // The messages are read after both calls, so this checks that the queue keeps one for each
    // call and in order.
    EXPECT_EQ(takeMessages(), (Lines{"0x12301", "0x12401"}));
    EXPECT_TRUE(movie->setVisible(false));
    EXPECT_FALSE(movie->isVisible());
}

} // namespace
} // namespace GuiTest
