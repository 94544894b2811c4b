// Scroll texts over the fixture movie: a window 58 high (four lines of 12 and the font size of
// 10 with the fixed metrics) at y 10, a track of the window's length, a knob of at least 4.
// The knob shows the window's share of the text, the text stops at its ends, and each new text
// lands where the mode says.
#include "ControlFixture.h"

#include "services/gui/Elements/GuiScrollText.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

namespace GuiTest {
namespace {

using NGFxGUI::GuiScrollText;

constexpr std::int32_t kScrollId = 720;
constexpr double kWindow = 58.0;

// A text of n lines, 12n + 10 high.
std::u16string lines(int count)
{
    std::u16string text;
    for (int i = 0; i < count; ++i) {
        // The first line goes in without a break, so n lines hold n - 1 breaks: lines(2) is 34
        // high.
        text += i == 0 ? u"line" : u"<br>line";
    }
    return text;
}

class GuiScrollTextTest : public ControlFixture {
protected:
    GuiScrollText* make(std::uint32_t mode)
    {
        GuiScrollText* text = screen->createScrollText("_level0.screen.scroll", kScrollId, static_cast<std::int32_t>(mode));
        EXPECT_NE(text, nullptr);
        return text;
    }

    bool maskRequested() const
    {
        return std::any_of(view().callLog().begin(), view().callLog().end(),
                           [](const std::string& call) { return call.starts_with("makeNewMask("); });
    }

    // The text field's own y inside its clip: 0 with the text at its top, negative once it is
    // scrolled down. textY() shows the same movement, but measured from textTop().
    double textOffset() const { return number("scroll.mctext.textfeld._y"); }
};

TEST_F(GuiScrollTextTest, ATextThatFitsHasNoMaskNoKnobAndDoesNotScroll)
{
    GuiScrollText* text = make(0);
    // Four lines are 4 × 12 + 10 = 58 high, exactly the window, so this is the edge case of a text
    // that still fits.
    text->setText(lines(4));
    EXPECT_DOUBLE_EQ(text->textHeight(), kWindow);
    EXPECT_FALSE(maskRequested());
    EXPECT_EQ(variable("scroll.control_scrollbar._visible"), movie::Value(false));
    EXPECT_EQ(label("scroll.control_scrollup"), "Normal");
    EXPECT_EQ(label("scroll.control_scrolldown"), "Normal");
    text->scrollDown();
    text->scrollUp();
    EXPECT_DOUBLE_EQ(text->textY(), text->textTop());
    // A text 34 high leaves 34 - 58 = -24 below the window; scrolling down must not take that as a
    // distance to move.
    text->setText(lines(2));
    text->scrollDown();
    EXPECT_DOUBLE_EQ(text->textY(), text->textTop()) << "a short text stays at the top";
}

TEST_F(GuiScrollTextTest, TheKnobShowsTheWindowsShareOfTheText)
{
    // The knob is 58 × 58 divided by the text's height: about 18.9 for 178 and 6.9 for 490. For
    // 1210 that would be 2.8, so the minimum of 4 takes over.
    const struct {
        int lines;
        double height;
    } cases[] = {
        {14, kWindow / 178.0 * kWindow}, // about three windows: about a third of the track
        {40, kWindow / 490.0 * kWindow},
        {100, 4.0}, // the minimum, half the hit mask's width
    };
    // One element takes all three texts, so the count of masks below covers repeated setText()
    // calls and not just the first.
    GuiScrollText* text = make(0);
    for (const auto& c : cases) {
        text->setText(lines(c.lines));
        EXPECT_DOUBLE_EQ(text->textHeight(), 12.0 * c.lines + 10.0);
        EXPECT_EQ(variable("scroll.control_scrollbar._visible"), movie::Value(true)) << c.lines;
        EXPECT_DOUBLE_EQ(number("scroll.control_scrollbar.button_set.hitmask._height"), c.height) << c.lines;
        EXPECT_DOUBLE_EQ(number("scroll.control_scrollbar.button_set.bar._height"), c.height + 4.0) << c.lines;
    }
    EXPECT_TRUE(maskRequested());
    const auto masks = std::count_if(view().callLog().begin(), view().callLog().end(),
                                     [](const std::string& call) { return call.starts_with("makeNewMask("); });
    EXPECT_EQ(masks, 1) << "the mask is asked for once";
    const auto call = std::find_if(view().callLog().begin(), view().callLog().end(),
                                   [](const std::string& line) { return line.starts_with("makeNewMask("); });
    EXPECT_EQ(*call, "makeNewMask(\"_level0.screen.scroll\", \"_level0.screen.scroll.mctext\", 0, 10, 200, 58)");
}

TEST_F(GuiScrollTextTest, ScrollingStopsExactlyAtTheEnds)
{
    GuiScrollText* text = make(0);
    text->setText(lines(14)); // 178 high: 120 below the window
    text->scrollDown();
    EXPECT_DOUBLE_EQ(textOffset(), -10.0);
    EXPECT_EQ(label("scroll.control_scrolldown"), "Scrolling");
    // One step is 10, so these with the one before would reach -210 if nothing held the text at
    // -120.
    for (int i = 0; i < 20; ++i) {
        text->scrollDown();
    }
    EXPECT_DOUBLE_EQ(text->textY(), text->textTop() - 120.0);
    EXPECT_DOUBLE_EQ(textOffset(), -120.0);
    // With a knob about 18.9 high its lowest y is 10 + 58 - 18.9 = 49.1, where its lower edge
    // meets the end of the track.
    const double knobHeight = number("scroll.control_scrollbar.button_set.hitmask._height");
    EXPECT_DOUBLE_EQ(number("scroll.control_scrollbar._y"), 10.0 + kWindow - knobHeight);
    // The text is already at its end, so this step moves nothing: the down arrow falls back to
    // "Normal" while the up arrow shows that there is more above.
    text->scrollDown();
    EXPECT_EQ(label("scroll.control_scrolldown"), "Normal");
    EXPECT_EQ(label("scroll.control_scrollup"), "ScrollMore");
    for (int i = 0; i < 20; ++i) {
        text->scrollUp();
    }
    EXPECT_DOUBLE_EQ(textOffset(), 0.0);
    EXPECT_DOUBLE_EQ(number("scroll.control_scrollbar._y"), 10.0);

    text->scrollDownButton()->press(true);
    dispatch();
    EXPECT_DOUBLE_EQ(textOffset(), -10.0) << "the down arrow";
    text->wheelArea()->onMouseWheel(1.0);
    dispatch();
    EXPECT_DOUBLE_EQ(textOffset(), 0.0) << "the wheel up";
}

TEST_F(GuiScrollTextTest, EachNewTextLandsWhereTheModeSays)
{
    // Twenty lines are 250 high, which leaves 192 below the window: bottom mode lands at -192, top
    // mode at 0, and the other two keep the -20 the first text was scrolled to.
    const struct {
        std::uint32_t mode;
        double offset; // after scrolling the first text down by 20 and setting a second
        bool masked;
    } cases[] = {
        {GuiScrollText::kModeBottom, -(12.0 * 20 + 10.0 - kWindow), true},
        {GuiScrollText::kModeTop, 0.0, true},
        {0, -20.0, true},
        {GuiScrollText::kModeNoMask, -20.0, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mode);
        // Each row needs a fresh movie and call log: the last row expects no mask request, though
        // the rows before it made some.
        reload();
        GuiScrollText* text = make(c.mode);
        text->setText(lines(14));
        // Bottom mode has put the first text at its end, so without this the rows would not all
        // start their two steps from 0.
        text->scrollToTop();
        text->scrollDown();
        text->scrollDown();
        text->setText(lines(20));
        EXPECT_DOUBLE_EQ(textOffset(), c.offset);
        EXPECT_EQ(text->maskMade(), c.masked);
        EXPECT_EQ(maskRequested(), c.masked);
    }
}

TEST_F(GuiScrollTextTest, AShortTextAfterAScrolledLongOneShowsFromItsTop)
{
    GuiScrollText* text = make(GuiScrollText::kModeTop);
    text->setText(lines(14));
    text->scrollDown();
    text->setText(lines(2));
    EXPECT_DOUBLE_EQ(textOffset(), 0.0) << "not left scrolled out of its window";
    EXPECT_EQ(variable("scroll.control_scrollbar._visible"), movie::Value(false));
}

TEST_F(GuiScrollTextTest, TheKnobDragMovesTheTextAndLinkedElementsFollow)
{
    auto multi = Core::makeRef<NGFxGUI::GuiScrollTextMulti>(kScrollId, "_level0.screen.scroll", 0u);
    auto* text = static_cast<NGFxGUI::GuiScrollTextMulti*>(add(multi));
    NGFxGUI::GuiElement* icon = add(Core::makeRef<NGFxGUI::GuiElement>("_level0.screen.scroll.icon"));
    text->linkedElements().emplace_back(icon);
    text->setText(lines(14));
    const double knobHeight = number("scroll.control_scrollbar.button_set.hitmask._height");
    // Puts the pointer at the knob's top, y 10, before the press, so that the moves below carry
    // the knob by the pointer's change in y from there.
    text->knob()->setLastPosition(215.0, 10.0);
    text->knob()->onPress(false);
    dispatch();
    // The free track is 58 - 18.9 = 39.1 long and the text moves 120 over it, so half the way
    // gives 60. The linked icon has to end at the same offset.
    text->knob()->onMouseMove(215.0, 10.0 + (kWindow - knobHeight) / 2.0, 1.0);
    dispatch();
    EXPECT_DOUBLE_EQ(textOffset(), -60.0) << "halfway down the 120 below the window";
    EXPECT_DOUBLE_EQ(number("scroll.icon._y"), -60.0);
    // Far past the end of the track: knob and text both stop at their ends instead of following
    // the pointer.
    text->knob()->onMouseMove(215.0, 500.0, 1.0);
    dispatch();
    EXPECT_DOUBLE_EQ(textOffset(), -120.0);
    EXPECT_DOUBLE_EQ(number("scroll.control_scrollbar._y"), 10.0 + kWindow - knobHeight);
    text->knob()->onRelease();
    dispatch();
    text->knob()->onMouseMove(215.0, 20.0, 0.0);
    dispatch();
    EXPECT_DOUBLE_EQ(textOffset(), -120.0) << "let go";
}

} // namespace
} // namespace GuiTest
