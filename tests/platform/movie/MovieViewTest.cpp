// A movie view: variables and members on paths, built-in methods, the first frame's calls, mouse,
// key and character events with the callbacks a movie's scripts make, and hit tests.
#include "MovieFiles.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace MovieTest {
namespace {

using movie::MouseEvent;
using movie::Value;
using Lines = std::vector<std::string>;

// Drives a movie view the way a host does and checks what comes back. Input goes in as mouse, key
// and character events, as variable writes or as calls on dotted paths; results are read from
// paths and nodes, or from the recorder, which gets the calls made by the movie as text lines.
// Frame steps and their reports need advance(), while input events report at once. take() hands
// over the recorded lines and empties the recorder, so tests call it after set-up to compare only
// what follows.
class MovieViewTest : public ::testing::Test {
protected:
    // The recorder is passed in the body because calls is declared after view and exists only once
    // both members are built.
    MovieViewTest() { view.setExternalInterface(&calls); }

    // Sends one event through the view's own entry point. Button 0 is the left one and 1 the right
    // one; the callbacks count them from one, so they show up as 1 and 2.
    void mouse(int type, float x, float y, int button = 0, float wheel = 0.0f)
    {
        MouseEvent event;
        event.type = type;
        event.x = x;
        event.y = y;
        event.button = button;
        event.wheelDelta = wheel;
        view.handleMouseEvent(event);
    }
    void key(int code, int type = movie::KeyEvent::kKeyDown) { view.handleKeyEvent({type, code}); }
    void type(std::u16string_view text)
    {
        // Each character is an event of its own, so a field applies its limits one character at a
        // time and may take the start of a text and drop the rest.
        for (const char16_t c : text) {
            view.handleCharEvent(c);
        }
    }

    // The fixture is built anew for each test, so a moved clip or a changed text in one test can't
    // reach another.
    movie::MovieView view{readFixture("menu.swf")};
    RecordedCalls calls;
};

TEST_F(MovieViewTest, VariablesAndMembersAreReadAndWrittenOnDottedPaths)
{
    struct Read {
        const char* path;
        Value expected;
    };
    // A missing name gives an undefined value, and so does going further down from it, so a long
    // path needs no check at each step. The last row shows that _root is not another name for
    // _level0 here.
    const Read reads[] = {
        {"_level0.menu._x", Value(100.0)},
        {"_level0.menu.ok._width", Value(200.0)},
        {"_level0.menu.ok._visible", Value(true)},
        {"_level0.hidden._visible", Value(false)},
        {"_level0.menu.title.text", Value(u"Merchant House")},
        {"_level0.menu.title.text.length", Value(14.0)},
        {"_level0.menu.title.textColor", Value(16777215.0)},
        {"_level0.menu.name.textfeld.type", Value(u"input")},
        {"_level0.menu.name.textfeld.maxChars", Value(8.0)},
        {"_level0.menu.ok._parent._name", Value(u"menu")},
        {"_level0.menu._audioTracks.length", Value(3.0)},
        {"_level0.menu.emblem.source", Value(u"img://3d/emblem")},
        {"_level0.menu.nothing", Value()},
        {"_level0.menu.nothing.deeper", Value()},
        {"_root.menu._x", Value()},
    };
    for (const Read& read : reads) {
        EXPECT_EQ(view.getVariable(read.path), read.expected) << read.path;
    }
    EXPECT_TRUE(view.getVariable("_level0.menu.ok").isDisplayObject());
    EXPECT_EQ(view.getVariable("_level0.menu._audioTracks").arrayAt(0), Value(u"English"));

    EXPECT_TRUE(view.setVariable("_level0.g_iDebugLevel", Value(0.0)));
    EXPECT_EQ(view.getVariable("_level0.g_iDebugLevel"), Value(0.0));
    // Scale is in percent of the placed size: 200 wide at 50 gives 100. Writing the width
    // afterwards replaces that result directly, so it reads 300 and not 150.
    EXPECT_TRUE(view.setVariable("_level0.menu.ok._xscale", Value(50.0)));
    EXPECT_EQ(view.getVariable("_level0.menu.ok._width"), Value(100.0)) << "the width is scaled";
    EXPECT_TRUE(view.setVariable("_level0.menu.ok._width", Value(300.0)));
    EXPECT_EQ(view.getVariable("_level0.menu.ok._width"), Value(300.0));
    // An out-of-range alpha is accepted and clamped: the write returns true and 250 is read back
    // as 100. Only the writes further down are refused.
    EXPECT_TRUE(view.setVariable("_level0.menu._alpha", Value(250.0)));
    EXPECT_EQ(view.getVariable("_level0.menu._alpha"), Value(100.0)) << "alpha stays within 0 to 100";
    EXPECT_TRUE(view.setVariable("_level0.menu.title.shadowBlurX", Value(4.0)));
    EXPECT_EQ(view.getVariable("_level0.menu.title.shadowBlurX"), Value(4.0));

    EXPECT_FALSE(view.setVariable("_level0.nothing.x", Value(1.0))) << "no holder";
    EXPECT_FALSE(view.setVariable("_level0.menu.title.textWidth", Value(1.0))) << "read only";
    EXPECT_FALSE(view.setVariable("_level0.menu._x", Value(u"far"))) << "a position is a number";
    // The root can be written through but not replaced by a value.
    EXPECT_FALSE(view.setVariable("_level0", Value(1.0)));
}

TEST_F(MovieViewTest, TextFieldsTakePlainAndHtmlTextAndMeasureWithFixedMetrics)
{
    Value title = view.getVariable("_level0.menu.title");
    ASSERT_TRUE(title.isObject());
    // The fixed metrics give each character half the font size: 14 characters at size 24 are 168
    // wide. One line is 1.2 times the size high, here 28.8.
    EXPECT_EQ(title.getMember("textWidth"), Value(14 * 24 * 0.5));
    EXPECT_EQ(title.getMember("textHeight"), Value(24 * 1.2));

    // The markup is dropped and the entity decoded before measuring, which leaves the five
    // characters of "A & B": 5 * 10 * 0.5 = 25.
    ASSERT_TRUE(title.setMember("htmlText", Value(u"<font size='10'><p align='left'>A &amp; B</p></font>")));
    EXPECT_EQ(title.getMember("text"), Value(u"A & B"));
    EXPECT_EQ(title.getMember("textWidth"), Value(5 * 10 * 0.5)) << "the font tag's size measures";

    // A number is turned into text without a decimal part, and plain text replaces the earlier
    // markup too, so both members then read the same.
    ASSERT_TRUE(title.setMember("text", Value(42.0)));
    EXPECT_EQ(title.getMember("text"), Value(u"42"));
    EXPECT_EQ(title.getMember("htmlText"), Value(u"42"));

    Value format;
    // The size is 24 again although the font tag said 10: a tag in the HTML counts for that text
    // and leaves the field's own format alone.
    ASSERT_TRUE(title.invoke("getNewTextFormat", {}, &format));
    EXPECT_EQ(format.getMember("size"), Value(24.0));
    EXPECT_EQ(format.getMember("align"), Value(u"left"));
    format.setMember("align", Value(u"center"));
    format.setMember("size", Value(30.0));
    const Value args[] = {format};
    // The changed format takes effect only when it is handed back to the field. It then applies to
    // the text already there as well, so "42" measures 2 * 30 * 0.5 = 30.
    ASSERT_TRUE(title.invoke("setNewTextFormat", args));
    Value again;
    title.invoke("getTextFormat", {}, &again);
    EXPECT_EQ(again.getMember("align"), Value(u"center"));
    EXPECT_EQ(title.getMember("textWidth"), Value(2 * 30 * 0.5));
    EXPECT_FALSE(title.invoke("gotoAndStop", {})) << "a text field has no frames";
}

TEST_F(MovieViewTest, BuiltInMethodsChangeFramesAndRegisterHandlersAndEveryCallIsLogged)
{
    // A frame is given by label or by number, and numbers count from one. The call succeeds even
    // when the label is unknown, so its result doesn't tell whether the clip moved; the label has
    // to be read for that.
    EXPECT_TRUE(view.invoke("_level0.menu.gotoAndStop", {Value(u"Focus")}));
    EXPECT_EQ(view.labelOf("_level0.menu"), "Focus");
    EXPECT_TRUE(view.invoke("_level0.menu.gotoAndPlay", {Value(2.0)}));
    EXPECT_EQ(view.labelOf("_level0.menu"), "Normal");
    EXPECT_TRUE(view.findNode("_level0.menu")->playing);
    EXPECT_TRUE(view.invoke("_level0.menu.gotoAndStop", {Value(u"Missing")}));
    EXPECT_EQ(view.labelOf("_level0.menu"), "Normal") << "an unknown label changes nothing";
    EXPECT_TRUE(view.invoke("_level0.menu.gotoAndStop", {Value(99.0)}));
    EXPECT_EQ(view.labelOf("_level0.menu"), "Focus") << "a number past the end is the last frame";

    Value x;
    // A name without a path is one of the view's global functions, which take the clip's path as
    // an argument. The answer adds up the parents' positions: the menu's 100 and the button's 20
    // give 120.
    EXPECT_TRUE(view.invoke("getGlobalXPos", {Value(u"_level0.menu.ok")}, &x));
    EXPECT_EQ(x, Value(120.0));
    EXPECT_TRUE(view.invoke("addMovieClipMouseHandler", {Value(u"_level0.menu.ok"), Value(13.0)}));
    EXPECT_EQ(view.findNode("_level0.menu.ok")->mouseMask, 13);
    // An unknown method on a clip that exists and an unknown global function both return false.
    EXPECT_FALSE(view.invoke("_level0.menu.ok.fly", {}));
    EXPECT_FALSE(view.invoke("noSuchFunction", {Value::null()}));

    // The log keeps the order of the calls and includes the two that failed. Strings are quoted
    // and whole numbers have no decimals, so 99.0 is written as 99.
    EXPECT_EQ(view.callLog(), (Lines{"_level0.menu.gotoAndStop(\"Focus\")", "_level0.menu.gotoAndPlay(2)",
                                     "_level0.menu.gotoAndStop(\"Missing\")", "_level0.menu.gotoAndStop(99)",
                                     "getGlobalXPos(\"_level0.menu.ok\")",
                                     "addMovieClipMouseHandler(\"_level0.menu.ok\", 13)", "_level0.menu.ok.fly()",
                                     "noSuchFunction(null)"}));
}

// A button with a face per state and an icon that shows a picture per frame, and a clip whose
// timeline plays through two frames to a stop frame that asks for the state refresh.
constexpr const char* kFramedMovie = R"(<movie frameRate="10">
  <clip name="button" color="#7A4E24">
    <frame label="Normal" stop="1"/>
    <frame label="Press" stop="1"><set color="#5A3414" border="#000000"/><set target="mark" visible="0"/></frame>
    <frame label="Release" stop="1" report="5"/>
    <clip name="mark" color="#FFFFFF" width="4" height="4"/>
    <clip name="icon"><frame label="holz" stop="1"/><frame label="fisch" stop="1"><set target="pic" src="fisch.png" x="3"/></frame>
      <image name="pic" src="holz.png" width="48" height="48"/>
    </clip>
    <text name="caption" text="plain"/>
  </clip>
  <clip name="anim"><frame label="a"/><frame/><frame label="c" stop="1" report="5"><set target="t" text="&lt;$ID_GUI_OK&gt;"/></frame>
    <text name="t" text="start"/>
  </clip>
  <clip name="loop"><frame label="one"/><frame label="two"/></clip>
</movie>)";

class FramedViewTest : public ::testing::Test {
protected:
    FramedViewTest() { view.setExternalInterface(&calls); }
    // The node is used without a null check, so the path must exist in the movie.
    std::string source(const char* path) const { return view.findNode(path)->source; }

    movie::MovieView view{readText(kFramedMovie)};
    RecordedCalls calls;
};

TEST_F(FramedViewTest, AFrameShowsWhatItChangesAndEveryOtherFrameShowsItAsPlaced)
{
    // The same node pointer is used across the frame changes below, so going to a frame has to
    // alter the node in place and not build a new one.
    const auto button = view.findNode("_level0.button");
    EXPECT_EQ(button->colour, 0x7A4E24u);
    view.invoke("_level0.button.gotoAndStop", {Value(u"Press")});
    EXPECT_EQ(button->colour, 0x5A3414u);
    EXPECT_EQ(button->border, 0x000000u);
    EXPECT_FALSE(view.findNode("_level0.button.mark")->visible);
    // Number 1 is the first frame, "Normal", which sets nothing itself. What "Press" changed must
    // therefore be undone on leaving it, on the button and on its child "mark" alike.
    view.invoke("_level0.button.gotoAndStop", {Value(1.0)});
    EXPECT_EQ(button->colour, 0x7A4E24u) << "back to the colour the file gives";
    // The file gives no border, so going back means having none at all, which differs from the
    // black border, 0x000000, of "Press".
    EXPECT_FALSE(button->border.has_value());
    EXPECT_TRUE(view.findNode("_level0.button.mark")->visible);

    EXPECT_EQ(source("_level0.button.icon.pic"), "holz.png");
    view.invoke("_level0.button.icon.gotoAndStop", {Value(u"fisch")});
    EXPECT_EQ(source("_level0.button.icon.pic"), "fisch.png");
    // The frame sets the position together with the picture, and both go back with "holz": x is 3
    // and then 0 again.
    EXPECT_EQ(view.getVariable("_level0.button.icon.pic._x"), Value(3.0));
    view.invoke("_level0.button.icon.gotoAndStop", {Value(u"holz")});
    EXPECT_EQ(source("_level0.button.icon.pic"), "holz.png");
    EXPECT_EQ(view.getVariable("_level0.button.icon.pic._x"), Value(0.0));
    // What no frame changes stays as the system set it.
    view.setVariable("_level0.button.caption.text", Value(u"Buy"));
    view.invoke("_level0.button.gotoAndStop", {Value(u"Press")});
    EXPECT_EQ(view.getVariable("_level0.button.caption.text"), Value(u"Buy"));
}

TEST_F(FramedViewTest, APlayingClipStepsAtTheFrameRateStopsAtAStopFrameAndReportsOnceAtTheNextAdvance)
{
    // The first advance sends calls of its own; they are taken here so that the checks below see
    // only the timeline's.
    view.advance(0.01f);
    calls.take();
    view.invoke("_level0.anim.gotoAndPlay", {Value(u"a")});
    // At 10 frames a second a step takes 0.1 seconds. The time of both half steps is added up, so
    // the second one completes the step.
    view.advance(0.05f);
    EXPECT_EQ(view.findNode("_level0.anim")->frame, 0u) << "half a frame";
    view.advance(0.05f);
    // The node's index counts from zero, unlike the frame numbers given to gotoAndStop, so 1 is
    // the second frame.
    EXPECT_EQ(view.findNode("_level0.anim")->frame, 1u);
    EXPECT_EQ(view.labelOf("_level0.anim"), "a") << "a frame without a label is its label's";
    EXPECT_TRUE(calls.take().empty());
    // This step reaches the third frame, which stops the clip, sets the text and reports, all
    // within this one advance.
    view.advance(0.1f);
    EXPECT_EQ(view.labelOf("_level0.anim"), "c");
    EXPECT_FALSE(view.findNode("_level0.anim")->playing);
    EXPECT_EQ(view.getVariable("_level0.anim.t.text"), Value(u"<$ID_GUI_OK>")) << "no translator here";
    EXPECT_EQ(calls.take(), (Lines{"_level0.anim 5, \"_level0.anim\""}));
    view.advance(1.0f);
    EXPECT_EQ(view.labelOf("_level0.anim"), "c");
    EXPECT_TRUE(calls.take().empty()) << "a frame reports once";

    // Going to a reporting frame reports at the next advance too; a stop frame stops gotoAndPlay.
    view.invoke("_level0.button.gotoAndPlay", {Value(u"Release")});
    EXPECT_FALSE(view.findNode("_level0.button")->playing);
    EXPECT_TRUE(calls.take().empty());
    // Even an advance of no time delivers the waiting report, so a script hears of a jump without
    // the clock having to move.
    view.advance(0.0f);
    EXPECT_EQ(calls.take(), (Lines{"_level0.button 5, \"_level0.button\""}));
}

TEST_F(FramedViewTest, ATimelineWithoutAStopLoopsAndASlowFrameCatchesUpOnlyAFewFrames)
{
    view.advance(0.01f);
    view.invoke("_level0.loop.play", {});
    view.advance(0.1f);
    EXPECT_EQ(view.labelOf("_level0.loop"), "two");
    view.advance(0.1f);
    EXPECT_EQ(view.labelOf("_level0.loop"), "one") << "from the last frame to the first";
    // Ten seconds are a hundred frames; four are stepped and the rest dropped.
    view.invoke("_level0.anim.gotoAndPlay", {Value(u"a")});
    view.invoke("_level0.loop.stop", {});
    // Two of the steps bring "anim" from "a" to "c", where the stop frame holds it, while "loop"
    // was stopped before and ignores the time.
    view.advance(10.0f);
    EXPECT_EQ(view.labelOf("_level0.anim"), "c");
    EXPECT_EQ(view.labelOf("_level0.loop"), "one");
    EXPECT_FALSE(view.findNode("_level0.loop")->playing);
}

TEST_F(MovieViewTest, TheFirstFrameNamesEveryClipWithAClassParentsFirstAndOnlyOnce)
{
    // The first advance names the clips, not the loading of the movie, so an interface set after
    // construction still hears of them.
    view.advance(0.01f);
    EXPECT_EQ(calls.take(), (Lines{"_level0.menu 1, \"MenuScreen\"", "_level0.menu.ok 1, \"Button\""}));
    view.advance(0.5f);
    EXPECT_TRUE(calls.take().empty());
    // The clock adds up all advances, 0.01 and 0.5. The steps are floats, so the sum is compared
    // with a tolerance.
    EXPECT_NEAR(view.time(), 0.51, 1e-6);
}

TEST_F(MovieViewTest, MouseEventsReachTheClipsThatAskedForThem)
{
    // This mask has all 31 lower bits set, so the button asks for every kind of event, while the
    // hit mask inside it asks only for what bit 1 covers. Each kind goes to the topmost clip that
    // asks for it, so one event can reach both.
    view.invoke("addMovieClipMouseHandler", {Value(u"_level0.menu.ok"), Value(0x7FFFFFFF)});
    view.invoke("addMovieClipMouseHandler", {Value(u"_level0.menu.ok.button_set.hitmask"), Value(1.0)});
    calls.take();

    // The button lies at (120, 550) to (320, 610) on the stage.
    mouse(MouseEvent::kMove, 150.0f, 560.0f);
    EXPECT_EQ(calls.take(), (Lines{"_level0.menu.ok 9, \"_level0.menu.ok\"",
                                   "_level0.menu.ok 8, \"_level0.menu.ok\", 0, 150, 560",
                                   "_level0 15, \"_level0\", 0, 150, 560"}));
    mouse(MouseEvent::kButtonDown, 150.0f, 560.0f);
    EXPECT_EQ(calls.take(), (Lines{"_level0.menu.ok.button_set.hitmask 6, \"_level0.menu.ok.button_set.hitmask\", 1, "
                                   "150, 560, false",
                                   "_level0.menu.ok 12, \"_level0.menu.ok\""}))
        << "the hit mask is the topmost clip naming mouse buttons";
    // The order is the reverse of the press: the button hears of the release before the hit mask
    // gets the plain mouse event.
    mouse(MouseEvent::kButtonUp, 151.0f, 561.0f);
    EXPECT_EQ(calls.take(), (Lines{"_level0.menu.ok 13, \"_level0.menu.ok\"", "_level0.menu.ok 4, \"_level0.menu.ok\"",
                                   "_level0.menu.ok.button_set.hitmask 7, \"_level0.menu.ok.button_set.hitmask\", 1, "
                                   "151, 561"}));

    mouse(MouseEvent::kButtonDown, 150.0f, 560.0f, 1);
    EXPECT_EQ(calls.take(), (Lines{"_level0.menu.ok.button_set.hitmask 6, \"_level0.menu.ok.button_set.hitmask\", 2, "
                                   "150, 560, true"}))
        << "the right button presses nothing";
    mouse(MouseEvent::kButtonUp, 150.0f, 560.0f, 1);
    calls.take();

    // Press inside, drag out, release outside: the button remembers the press, so it still hears
    // of the release, but as 14 in place of the 13 and 4 sent for a release over it. The plain
    // event then finds no clip and names "null".
    mouse(MouseEvent::kButtonDown, 150.0f, 560.0f);
    calls.take();
    mouse(MouseEvent::kMove, 1000.0f, 900.0f);
    EXPECT_EQ(calls.take(), (Lines{"_level0.menu.ok 10, \"_level0.menu.ok\"",
                                   "_level0 15, \"_level0\", 1, 1000, 900"}))
        << "the left button is held";
    mouse(MouseEvent::kButtonUp, 1000.0f, 900.0f);
    EXPECT_EQ(calls.take(), (Lines{"_level0.menu.ok 14, \"_level0.menu.ok\"", "null 7, \"null\", 1, 1000, 900"}));
    mouse(MouseEvent::kWheel, 1000.0f, 900.0f, 0, -1.0f);
    EXPECT_EQ(calls.take(), (Lines{"null 11, \"null\", 0, 1000, 900, -1"}));
    mouse(MouseEvent::kWheel, 150.0f, 560.0f, 0, 2.0f);
    EXPECT_EQ(calls.take(), (Lines{"_level0.menu.ok.button_set.hitmask 11, \"_level0.menu.ok.button_set.hitmask\", 0, "
                                   "150, 560, 2"}));
}

TEST_F(MovieViewTest, HiddenClipsAndTheRootsScaleAndTheViewportDecideWhatTheMouseHits)
{
    view.invoke("addMovieClipMouseHandler", {Value(u"_level0.menu.ok"), Value(13.0)});
    view.invoke("addMovieClipMouseHandler", {Value(u"_level0.hidden"), Value(13.0)});
    calls.take();
    mouse(MouseEvent::kButtonDown, 50.0f, 50.0f);
    EXPECT_EQ(calls.take(), (Lines{"null 6, \"null\", 1, 50, 50, false"})) << "a hidden clip is not hit";
    mouse(MouseEvent::kButtonUp, 50.0f, 50.0f);
    calls.take();

    view.setVariable("_level0._xscale", Value(50.0));
    view.setVariable("_level0._yscale", Value(50.0));
    // A copy is changed and set again, so all viewport values but the left edge stay as they were.
    movie::Viewport viewport = view.viewport();
    viewport.left = 10;
    view.setViewport(viewport);
    // The button now lies at (60, 275) to (160, 305) of the stage, 10 pixels to the right.
    mouse(MouseEvent::kButtonDown, 80.0f, 280.0f);
    EXPECT_EQ(calls.take(), (Lines{"_level0.menu.ok 6, \"_level0.menu.ok\", 1, 70, 280, false",
                                   "_level0.menu.ok 12, \"_level0.menu.ok\""}));
    // Clip coordinates undo the scale too: 70 / 0.5 = 140 in the root, and less the button's 120
    // that is 20 in the button.
    EXPECT_DOUBLE_EQ(view.getVariable("_level0._xmouse").toNumber(), 140.0);
    EXPECT_DOUBLE_EQ(view.getVariable("_level0.menu.ok._xmouse").toNumber(), 20.0);
}

TEST_F(MovieViewTest, HitTestsFindTheDrawnShapes)
{
    EXPECT_TRUE(view.hitTest(110.0f, 60.0f)) << "the menu's background";
    EXPECT_FALSE(view.hitTest(1500.0f, 1000.0f)) << "only the stage there";
    EXPECT_FALSE(view.hitTest(50.0f, 50.0f)) << "the red clip is hidden";
    // Positions are relative to the parent: 1200 plus the menu's 100 puts the title at 1300, so
    // 1310 lies 10 inside it.
    view.setVariable("_level0.menu.title._x", Value(1200.0));
    EXPECT_TRUE(view.hitTest(1310.0f, 80.0f)) << "a text field is a shape";
    view.setVisible(false);
    EXPECT_FALSE(view.hitTest(110.0f, 60.0f));
}

TEST_F(MovieViewTest, AnInputFieldTakesTheFocusAndTheTypedTextWithinItsLimits)
{
    const char* field = "_level0.menu.name.textfeld";
    view.invoke("addMovieClipFocusHandler", {Value::fromUtf8(field)});
    view.invoke("addMovieClipInputHandler", {Value::fromUtf8(field)});
    calls.take();

    key(65);
    EXPECT_EQ(calls.take(), (Lines{"_level0 2, 65"})) << "without a focused field keys go to the screen";
    key(65, movie::KeyEvent::kKeyUp);
    EXPECT_EQ(calls.take(), (Lines{"_level0 3, 65"}));

    // The field has asked for focus and input but not for mouse buttons, so the press itself names
    // "null"; the field still gets the focus from it, reported after the press.
    mouse(MouseEvent::kButtonDown, 130.0f, 160.0f);
    EXPECT_EQ(calls.take(), (Lines{"null 6, \"null\", 1, 130, 160, false",
                                   "_level0.menu.name.textfeld 17, \"_level0.menu.name.textfeld\""}));
    type(u"ab");
    EXPECT_EQ(calls.take(), (Lines{"_level0.menu.name.textfeld 19, \"_level0.menu.name.textfeld\"",
                                   "_level0.menu.name.textfeld 19, \"_level0.menu.name.textfeld\""}));
    // The capital C and the dash are refused by the field's restriction. A refused character sends
    // no input report, so the empty list shows that the text didn't change.
    type(u"C-\r\x1B");
    EXPECT_TRUE(calls.take().empty()) << "restricted characters, Enter and Escape leave the text";
    // From "ab" the text fills up to "abcdefgh", and "ij" is dropped. Key 8 removes the h, key 37
    // moves the caret before the g, and the z goes in there: "abcdefzg".
    type(u"cdefghij");
    key(8);
    key(37);
    type(u"z");
    EXPECT_EQ(view.getVariable(std::string(field) + ".text"), Value(u"abcdefzg"))
        << "eight characters at most, the last typed one deleted, one typed before the caret";
    calls.take();
    // A key event alone enters no text, since that comes from character events; otherwise an input
    // report would be seen here.
    key(65);
    EXPECT_TRUE(calls.take().empty()) << "the field takes the keys";

    // The range 0 to 8 covers the whole full field. The selection must go before the length is
    // checked, or the x would find no room.
    view.invoke("Selection.setSelection", {Value(0.0), Value(8.0)});
    type(u"x");
    EXPECT_EQ(view.getVariable(std::string(field) + ".text"), Value(u"x")) << "typing replaces the selection";
    calls.take();

    mouse(MouseEvent::kButtonDown, 1500.0f, 1000.0f);
    EXPECT_EQ(calls.take(), (Lines{"null 6, \"null\", 1, 1500, 1000, false",
                                   "_level0.menu.name.textfeld 18, \"_level0.menu.name.textfeld\""}))
        << "a click elsewhere ends the focus";
    // Scripts can move the focus without a click and cause the same two reports; a null target
    // leaves no field focused.
    view.invoke("Selection.setFocus", {Value::fromUtf8(field)});
    EXPECT_EQ(calls.take(), (Lines{"_level0.menu.name.textfeld 17, \"_level0.menu.name.textfeld\""}));
    view.invoke("Selection.setFocus", {Value::null()});
    EXPECT_EQ(calls.take(), (Lines{"_level0.menu.name.textfeld 18, \"_level0.menu.name.textfeld\""}));
    EXPECT_EQ(view.focusedText(), nullptr);
}

TEST_F(MovieViewTest, ACursorShapeIsToldWhenTheMouseEntersAndLeavesItsClip)
{
    std::vector<int> shapes;
    view.setCursorHandler([&shapes](int shape) { shapes.push_back(shape); });
    mouse(MouseEvent::kMove, 150.0f, 560.0f);
    // A second move inside the same clip tells nothing, so three moves give two calls: the clip's
    // shape 1, then 0 once outside.
    mouse(MouseEvent::kMove, 151.0f, 560.0f);
    mouse(MouseEvent::kMove, 1500.0f, 1000.0f);
    EXPECT_EQ(shapes, (std::vector<int>{1, 0}));
}

TEST_F(MovieViewTest, DisplayObjectValuesDoNotOutliveTheirView)
{
    Value ok;
    {
        // The inner block destroys this view while the value taken from it lives on. The value
        // must notice and turn undefined, with reads and writes failing quietly instead of
        // reaching a node that is gone.
        movie::MovieView other{readFixture("menu.swf")};
        ok = other.getVariable("_level0.menu.ok");
        EXPECT_TRUE(ok.isDisplayObject());
    }
    EXPECT_TRUE(ok.isUndefined());
    EXPECT_FALSE(ok.setMember("_x", Value(1.0)));
    EXPECT_EQ(ok.getMember("_x"), Value());
}

} // namespace
} // namespace MovieTest
