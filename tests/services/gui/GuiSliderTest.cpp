// Sliders and number fields over the fixture movie: a slider whose knob (31 wide) starts the
// track of 280 at x 20, and a number field with its buttons under "elemente" and its text
// input "mctext". Values follow the knob in whole steps and never leave the range; the number
// field steps, wraps, takes typed numbers and sizes its text to the range.
#include "ControlFixture.h"

#include "platform/movie/DisplayNode.h"
#include "services/gui/Elements/GuiSlider.h"
#include "services/gui/Elements/GuiValueControl.h"

#include <gtest/gtest.h>

#include <climits>
#include <optional>

namespace GuiTest {
namespace {

using NGFxGUI::GuiSlider;
using NGFxGUI::GuiValueControl;

constexpr std::int32_t kSliderId = 710;
constexpr std::int32_t kValueId = 711;
constexpr const char* kSliderPath = "_level0.screen.slider";
constexpr double kTrackX = 20.0;

class GuiSliderTest : public ControlFixture {
protected:
    GuiSlider* makeSlider(bool live = true, bool resizable = false, bool stepButtons = false)
    {
        auto slider = Core::makeRef<GuiSlider>(kSliderPath, 31.0, 280.0, kSliderId, 0);
        slider->live = live;
        slider->resizableKnob = resizable;
        slider->stepButtons = stepButtons;
        GuiSlider* added = add(slider);
        watch(kSliderId);
        return added;
    }

    // Grabs the knob where it is, moves it by each offset from the track's start and lets go,
    // answering the slider's reports after each step ("grab", each move, "release").
    std::vector<Lines> drag(GuiSlider& slider, std::initializer_list<double> offsets)
    {
        std::vector<Lines> heard;
        // The pointer starts at the knob's own x, so a move to kTrackX + offset leaves the knob
        // exactly that offset from the track's start, wherever it was grabbed.
        slider.knob()->setLastPosition(slider.knobX(), 0.0);
        slider.knob()->onPress(false);
        heard.push_back(dispatch());
        for (const double offset : offsets) {
            slider.knob()->onMouseMove(kTrackX + offset, 0.0, 1.0);
            heard.push_back(dispatch());
        }
        slider.knob()->onReleaseOutside();
        heard.push_back(dispatch());
        return heard;
    }

    GuiValueControl* makeValue(std::int32_t wrap, std::uint32_t options, std::int32_t minimum, std::int32_t maximum)
    {
        auto control = Core::makeRef<GuiValueControl>(kValueId, 0, "_level0.screen.value", wrap, options);
        GuiValueControl* added = add(control);
        // The range goes in before watching starts, and the dispatch() clears the queue, so the
        // first "28" a test hears is its own.
        added->setRange(minimum, maximum);
        watch(kValueId);
        dispatch();
        return added;
    }

    // Types the text into the number field and confirms it.
    void type(GuiValueControl& control, const std::u16string& text)
    {
        // Writes straight into the movie's text field, as typing would; confirming the input is
        // what makes the control apply it.
        view().setVariable("_level0.screen.value.mctext.textfeld.text", movie::Value(text));
        control.textInput()->confirmInput();
    }
};

TEST_F(GuiSliderTest, TheKnobGivesWholeStepsInsideTheRange)
{
    // The knob's free way is 280 - 31 = 249, so 124.5 is half of it. Half a step, in whole
    // numbers, is added before dividing into steps: for 0..105 by 10, 52.5 and 5 hold 5 whole
    // steps, so 50. In the last row 60 / 249 × 100 - 50 is -25.9, plus 2 is -23.9, over 5 is
    // -4.78, cut to -4 steps: -20.
    const struct {
        std::int32_t minimum;
        std::int32_t maximum;
        std::int32_t step;
        double offset; // of the knob from the track's start
        std::int32_t value;
    } cases[] = {
        {0, 100, 1, 124.5, 50}, // trunc(124.5 / 249 × 100)
        {0, 100, 1, 0.0, 0},
        {0, 100, 1, 249.0, 100},
        {0, 100, 1, 600.0, 100}, // the knob stays on the track
        {0, 105, 10, 124.5, 50},
        {0, 105, 10, 249.0, 105}, // whole steps would give 110
        {-50, 50, 1, 124.5, 0},
        {-50, 50, 5, 60.0, -20}, // trunc((24.1 - 50 + 2) / 5) steps
    };
    GuiSlider* slider = makeSlider();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.offset);
        slider->setRange(c.minimum, c.maximum);
        slider->step = c.step;
        // Puts the knob back at the track's start, so that no row depends on where the last one
        // left it.
        slider->setValue(c.minimum);
        drag(*slider, {c.offset});
        EXPECT_EQ(slider->value(), c.value) << c.minimum << ".." << c.maximum << " step " << c.step;
        EXPECT_DOUBLE_EQ(number("slider.control_slider._x"), std::min(kTrackX + c.offset, kTrackX + 249.0));
    }
}

TEST_F(GuiSliderTest, ALiveSliderReportsEveryMoveAndOtherwiseOnlyTheRelease)
{
    GuiSlider* liveSlider = makeSlider(true);
    // "44" is the grab, "5" a new value and "45" the release.
    EXPECT_EQ(drag(*liveSlider, {50.0, 100.0}), (std::vector<Lines>{{"44"}, {"5"}, {"5"}, {"45"}}));
    liveSlider->live = false;
    // Without live the moves are silent and a single "5" comes with the release, ahead of the
    // "45". drag() starts from the knob's present x, so this drag can follow the first without a
    // reset.
    EXPECT_EQ(drag(*liveSlider, {150.0, 200.0}), (std::vector<Lines>{{"44"}, {}, {}, {"5", "45"}}));
    EXPECT_FALSE(liveSlider->isKnobDragged());
}

TEST_F(GuiSliderTest, TheRangeIsIgnoredWhileTheKnobIsHeldAndAOneValueRangeFillsTheTrack)
{
    GuiSlider* slider = makeSlider(true, true);
    // 280 / 560 is half, so the knob takes half of the track's 280. For 10000 the share would be
    // 7.84, so the minimum of 31 takes over.
    slider->setRange(0, 560);
    EXPECT_DOUBLE_EQ(slider->knobWidth(), 140.0) << "the track's share of the range";
    EXPECT_TRUE(slider->knob()->isEnabled());
    slider->setRange(0, 10000);
    EXPECT_DOUBLE_EQ(slider->knobWidth(), 31.0) << "at least the minimum width";

    slider->knob()->setLastPosition(slider->knobX(), 0.0);
    slider->knob()->onPress(false);
    dispatch();
    // Neither call takes effect while the knob is held: the maximum stays 10000 and the value 0,
    // so the drag keeps the scale it began with.
    slider->setRange(0, 5);
    slider->setValue(3);
    EXPECT_EQ(slider->maximum(), 10000) << "held";
    EXPECT_EQ(slider->value(), 0);
    slider->knob()->onReleaseOutside();
    dispatch();

    // A single value leaves the knob nothing to travel: it fills the whole track and is disabled,
    // and the 9 is held to 5.
    slider->setRange(5, 5);
    slider->setValue(9);
    EXPECT_EQ(slider->value(), 5);
    EXPECT_DOUBLE_EQ(number("slider.control_slider._width"), 280.0);
    EXPECT_FALSE(slider->knob()->isEnabled());
    EXPECT_DOUBLE_EQ(number("slider.control_slider._x"), kTrackX);
}

TEST_F(GuiSliderTest, KeysButtonsAndTheWheelStepAndTheTrackJumps)
{
    // No range is set here: the slider starts with 0..100, which is why 100 below is the end and
    // half the way gives 50.
    GuiSlider* slider = makeSlider(true, false, true);
    slider->step = 10;
    slider->setValue(50);
    EXPECT_TRUE(slider->onKeyDown(GuiSlider::kKeyRight));
    EXPECT_EQ(slider->value(), 60);
    EXPECT_EQ(label("slider.button_add"), "Press");
    slider->onKeyDown(GuiSlider::kKeyLeft);
    slider->onKeyDown(GuiSlider::kKeyLeft);
    EXPECT_EQ(slider->value(), 40);
    // Three reports for three steps: the setValue(50) before them adds none.
    EXPECT_EQ(dispatch(), (Lines{"5", "5", "5"})) << "each step moves the knob";
    slider->minusButton()->press(true);
    dispatch();
    EXPECT_EQ(slider->value(), 30);
    slider->trackArea()->onMouseWheel(-1.0);
    dispatch();
    EXPECT_EQ(slider->value(), 40) << "the wheel down steps up";
    slider->setValue(100);
    EXPECT_EQ(label("slider.button_add"), "NormalDisable");

    // The slider lies at x 100: a press at 244.5 puts the knob 124.5 from the track's start.
    slider->trackArea()->setLastPosition(244.5, 0.0);
    // One press both grabs the knob and makes it jump: "44" comes first, then "5" for the new
    // value. Half the way is 50, and with half a step added that is still 5 whole steps of 10. The
    // drag begun this way lasts until the track area is released.
    slider->trackArea()->onPress(false);
    EXPECT_EQ(dispatch(), (Lines{"44", "5"}));
    EXPECT_EQ(slider->value(), 50);
    EXPECT_TRUE(slider->isKnobDragged());
    slider->trackArea()->onReleaseOutside();
    EXPECT_EQ(dispatch(), (Lines{"45"}));
}

TEST_F(GuiSliderTest, ANumberFieldStepsWrapsAndShowsItsMaximum)
{
    // Wrap takes 10 up to 0 and 0 down to 10; without it the value stays at the end it has
    // reached. "MAX" replaces the number whenever the value is the maximum of 10, however it got
    // there.
    const struct {
        std::int32_t wrap;
        std::uint32_t options;
        std::int32_t start;
        bool up;
        std::int32_t value;
        std::u16string text; // as the control with "MAX" shows it
    } cases[] = {
        {1, 0, 10, true, 0, u"0"},
        {1, 0, 0, false, 10, u"MAX"},
        {0, 0, 10, true, 10, u"MAX"},
        {0, 0, 9, true, 10, u"MAX"},
        {0, 0, 3, false, 2, u"2"},
        {0, 0, 0, false, 0, u"0"},
    };
    GuiValueControl* control = makeValue(0, GuiValueControl::kShowMax, 0, 10);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.start);
        // Bound beside the registered control: its own parts stay with that one.
        auto made = Core::makeRef<GuiValueControl>(kValueId, 0, "_level0.screen.value", c.wrap, c.options);
        made->setMovie(movie.get());
        made->bindClip();
        made->setRange(0, 10);
        made->setValue(c.start);
        if (c.up) {
            made->stepUp();
        } else {
            made->stepDown();
        }
        EXPECT_EQ(made->value(), c.value);
        // Each row hears one "28", also where the value stays: a step against the end still
        // reports, while the setRange() and setValue() calls add nothing.
        EXPECT_EQ(dispatch(), (Lines{"28"}));
        // The row's control lets go of the clip before the registered one writes its text there.
        made->releaseClip();
        control->setValue(c.value);
        EXPECT_EQ(variable("value.mctext.textfeld.text").toWide(), c.text);
    }
    control->setValue(10);
    EXPECT_FALSE(control->plusButton()->isEnabled()) << "without wrap the buttons stop at the ends";
    EXPECT_TRUE(control->minusButton()->isEnabled());
    control->minusButton()->press(true);
    dispatch();
    EXPECT_EQ(control->value(), 9);
    EXPECT_TRUE(control->plusButton()->isEnabled());
}

TEST_F(GuiSliderTest, TypedNumbersSkipDotsAndAnythingElseIsNoNumber)
{
    // Dots are skipped, so "1.500" is 1500, but a comma spoils the whole text. A sign counts only
    // in front, at least one digit is needed, and numbers beyond 32 bits become INT_MAX or INT_MIN
    // instead of overflowing.
    const struct {
        std::u16string text;
        std::optional<std::int32_t> number;
    } cases[] = {
        {u"1.500", 1500}, {u"1,500", std::nullopt}, {u"-5", -5}, {u"+7", 7},
        {u"", std::nullopt}, {u"-", std::nullopt}, {u"..", std::nullopt}, {u"5-", std::nullopt},
        {u"99999999999999999999", INT_MAX}, {u"-99999999999999999999", INT_MIN},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(GuiValueControl::parseTyped(c.text), c.number) << std::string(c.text.begin(), c.text.end());
    }

    GuiValueControl* control = makeValue(0, 0, 0, 99999);
    control->setValue(7);
    type(*control, u"1.500");
    EXPECT_EQ(dispatch(), (Lines{"28"}));
    EXPECT_EQ(control->value(), 1500);
    type(*control, u"1,500x");
    dispatch();
    EXPECT_EQ(control->value(), 1500) << "no number changes nothing";
    type(*control, u"250000");
    dispatch();
    EXPECT_EQ(control->value(), 99999) << "kept in the range";
    // The value is 99999 before and after, yet the cancel still reports "28".
    control->textInput()->cancelInput(false);
    EXPECT_EQ(dispatch(), (Lines{"28"})) << "a cancel restores the value's text";
    EXPECT_EQ(variable("value.mctext.textfeld.text"), movie::Value(u"99999"));

    const auto field = view().findNode("_level0.screen.value.mctext.textfeld");
    ASSERT_NE(field, nullptr);
    // The field itself refuses the character; parseTyped() takes no options and reads "-5" as a
    // number.
    EXPECT_FALSE(field->accepts(u'-')) << "negative numbers need their option";
    EXPECT_TRUE(field->accepts(u'7'));
}

TEST_F(GuiSliderTest, TheTextTakesTheDigitsOfTheLargerMagnitude)
{
    // The digits of the larger magnitude, plus the separators when grouped and one place for the
    // sign with kNegative: 1000000 has 7 digits and 2 separators, 9 in all. The last row has the
    // 10 digits of 2147483648, 3 separators and the sign, 14. That magnitude does not fit in an
    // std::int32_t, so negating INT_MIN in that type cannot give it.
    const struct {
        std::int32_t minimum;
        std::int32_t maximum;
        std::uint32_t options;
        std::int32_t chars;
    } cases[] = {
        {0, 99999, GuiValueControl::kGroupSeparators, 6},
        {-1000, 100, GuiValueControl::kNegative, 5},
        {0, 100, 0, 3},
        {0, 1000000, GuiValueControl::kGroupSeparators, 9},
        {0, 0, 0, 1},
        {-50, 0, GuiValueControl::kNegative, 3},
        {-10, -5, GuiValueControl::kNegative, 3},
        {INT_MIN, INT_MAX, GuiValueControl::kNegative | GuiValueControl::kGroupSeparators, 14},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(GuiValueControl::maxCharsFor(c.minimum, c.maximum, c.options), c.chars)
            << c.minimum << ".." << c.maximum;
    }
    GuiValueControl* control = makeValue(0, GuiValueControl::kNegative, -1000, 100);
    EXPECT_DOUBLE_EQ(number("value.mctext.textfeld.maxChars"), 5.0);
    const auto field = view().findNode("_level0.screen.value.mctext.textfeld");
    ASSERT_NE(field, nullptr);
    EXPECT_TRUE(field->accepts(u'-'));
    control->setValue(-5000);
    EXPECT_EQ(control->value(), -1000);

    control->setRange(INT_MIN, INT_MAX);
    control->step = 1000;
    // INT_MAX - 5 + 1000 does not fit in 32 bits, so the step has to stop at the end without
    // overflowing. INT_MIN + 5 - 1000 tests the same at the other end.
    control->setValue(INT_MAX - 5);
    control->stepUp();
    EXPECT_EQ(control->value(), INT_MAX) << "a step stops at the end of the widest range";
    control->setValue(INT_MIN + 5);
    control->stepDown();
    EXPECT_EQ(control->value(), INT_MIN);
}

TEST_F(GuiSliderTest, TheButtonsShowWhileAPartIsEngagedAndTheTypedTextAppliesWhenLeft)
{
    GuiValueControl* control = makeValue(0, 0, 0, 500);
    EXPECT_EQ(variable("value.elemente._visible"), movie::Value(false));
    control->maskArea()->focus();
    dispatch();
    EXPECT_EQ(variable("value.elemente._visible"), movie::Value(true));
    // Typed but not confirmed: leaving the control is what applies the 42, reports "28" and hides
    // the buttons again.
    view().setVariable("_level0.screen.value.mctext.textfeld.text", movie::Value(u"42"));
    control->maskArea()->unfocus();
    EXPECT_EQ(dispatch(), (Lines{"28"}));
    EXPECT_EQ(variable("value.elemente._visible"), movie::Value(false));
    EXPECT_EQ(control->value(), 42);

    control->textInput()->onActivate();
    dispatch();
    // The queue was emptied just before, so the two "28" below come from ending the edit and the
    // "10" from the wheel turn.
    control->setTooltipId(5);
    EXPECT_FALSE(control->textInput()->isActive()) << "a new tooltip ends the edit";
    control->plusButton()->onMouseWheel(1.0);
    // The cancel restores the value, the text's release applies what it holds.
    EXPECT_EQ(dispatch(), (Lines{"28", "28", "10"})) << "the parts' wheel is the field's";
}

} // namespace
} // namespace GuiTest
