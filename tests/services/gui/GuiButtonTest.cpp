// Buttons over the fixture screen: the frame of each state, the click's
// messages, the mouse-control button's moves and buttons, the wheel.
#include "GuiFixture.h"

#include "services/gui/Crc32.h"
#include "services/gui/Elements/GuiButton.h"

#include <gtest/gtest.h>

namespace GuiTest {
namespace {

using NGFxGUI::GuiButton;
using NGFxGUI::GuiMouseControlButton;

// A button whose clip and state clip have every state's frame.
std::unique_ptr<movie::MovieView> buttonView()
{
    std::string frames;
    for (const char* label : GuiButton::kLabels) {
        frames += std::string("<frame label=\"") + label + "\"/>";
    }
    // The same frame list goes on the button's clip and on its nested "button_set", so a label can
    // be looked up on either. The nesting of the names gives the path
    // "_level0.screen.ok.button_set".
    const std::string xml = "<movie><clip name=\"screen\"><clip name=\"ok\" "
                            "width=\"100\" height=\"40\">" +
                            frames + "<clip name=\"button_set\">" + frames + "</clip></clip></clip></movie>";
    movie::MovieReadResult result = movie::readMovie(xml.data(), xml.size());
    EXPECT_TRUE(result.movie) << result.error;
    // EXPECT_TRUE only records the failure and runs on, and an ASSERT can't be used in a function
    // that returns a value, so a failed read has to return null here.
    return result.movie ? std::make_unique<movie::MovieView>(result.movie) : nullptr;
}

class GuiButtonTest : public MovieFixture {
protected:
    // The base fixture is built before this body runs, so its movie already exists when the view
    // is attached.
    GuiButtonTest() { movie->attachView(buttonView()); }

    std::string stateLabel() const { return view().labelOf("_level0.screen.ok.button_set"); }
};

TEST_F(GuiButtonTest, EachStateShowsItsFrame)
{
    GuiButton* button = add(Core::makeRef<GuiButton>("_level0.screen.ok", 7, 0, nullptr));
    // With selectable false, focus and check no longer count: {true, true, true, false} shows
    // "Normal", not "FocusCheck". While selectable, a disabled button that is checked but not
    // focused shows "FocusDisable".
    const struct {
        bool focused;
        bool checked;
        bool enabled;
        bool selectable;
        const char* label;
    } cases[] = {
        {true, true, true, true, "FocusCheck"},   {true, true, false, true, "FocusCheck"},
        {true, false, true, true, "Focus"},       {true, false, false, true, "FocusDisable"},
        {false, true, true, true, "NormalCheck"}, {false, true, false, true, "FocusDisable"},
        {false, false, true, true, "Normal"},     {false, false, false, true, "NormalDisable"},
        {true, true, true, false, "Normal"},      {true, true, false, false, "NormalDisable"},
    };
    // One button goes through all the rows, so each row sets all four flags again and nothing is
    // left over from the row before.
    for (const auto& c : cases) {
        if (c.focused) {
            button->focus();
        } else {
            button->unfocus();
        }
        button->setEnabled(c.enabled, true, c.selectable);
        button->setChecked(c.checked);
        // The streamed flags name the failing row: 1101 is focused, checked, disabled and
        // selectable.
        EXPECT_EQ(stateLabel(), c.label) << c.focused << c.checked << c.enabled << c.selectable;
        // The index must point at the same label the clip shows. Building a std::string makes this
        // compare the text and not two pointers.
        EXPECT_EQ(GuiButton::kLabels[static_cast<std::size_t>(button->stateLabelIndex())], std::string(c.label));
    }
}

TEST_F(GuiButtonTest, AReleasePostsReleasedThenPressedOrPressedDisabled)
{
    GuiButton* button = add(Core::makeRef<GuiButton>("_level0.screen.ok", 7, 0, ""));
    // Drops whatever adding the button posted, so the next take holds the release alone.
    takeMessages();
    EXPECT_TRUE(button->onRelease());
    // Each line is the button's id, 7 from the constructor, then the message code. Order counts:
    // 12 for the release comes before 2 for the press.
    EXPECT_EQ(takeMessages(), (Lines{"7:12", "7:2"}));
    button->setDisabled(true, true);
    // A disabled button still handles the release and returns true; only the second code changes,
    // from 2 to 3.
    EXPECT_TRUE(button->onRelease());
    EXPECT_EQ(takeMessages(), (Lines{"7:12", "7:3"}));
    // Not focusable: the release alone.
    button->setEnabled(true, false, true);
    EXPECT_TRUE(button->onRelease());
    EXPECT_EQ(takeMessages(), Lines{"7:12"});
    // A key's press shows the click without posting.
    button->press(false);
    EXPECT_TRUE(takeMessages().empty());
}

TEST(GuiButtonFaceTest, AReleasedButtonShowsItsStateAgainWhenItsReleaseFrameAsksForTheRefresh)
{
    // As the movies' buttons are written: stop frames, the release frame asking for the refresh.
    std::string frames;
    for (const char* label : GuiButton::kLabels) {
        frames += std::string("<frame label=\"") + label + "\" stop=\"1\"" +
                  (std::string(label) == "Release" ? " report=\"5\"" : "") + "/>";
    }
    const std::string xml = "<movie><clip name=\"screen\"><clip name=\"ok\" width=\"100\" height=\"40\">" + frames +
                            "<clip name=\"button_set\">" + frames + "</clip></clip></clip></movie>";
    movie::MovieReadResult read = movie::readMovie(xml.data(), xml.size());
    ASSERT_TRUE(read.movie) << read.error;
    // The movie gets a bare pointer to the player, so the player is declared first and is
    // destroyed last.
    auto player = Core::makeRef<NGFxGUI::CGFxPlayer>();
    auto movie = Core::makeRef<NGFxGUI::GuiMovieBase>(0, 4, nullptr, player.get());
    movie->attachView(std::make_unique<movie::MovieView>(read.movie));
    // The temporary reference ends with this statement, so the button pointer stays usable only
    // because the movie holds the element. The key is the CRC of the same path the button was
    // built with.
    auto* button = static_cast<GuiButton*>(
        movie->addElement(Core::makeRef<GuiButton>("_level0.screen.ok", 7, 0, "").get(), NGFxGUI::crc32("_level0.screen.ok")));
    movie::MovieView& view = *movie->instance();
    view.advance(0.01f);
    button->focus();
    EXPECT_TRUE(button->onRelease());
    // The click's frame shows at once, before the view advances again.
    EXPECT_EQ(view.labelOf("_level0.screen.ok"), "Release");
    // This advance lets the "Release" frame's report be handled, which puts the button back on the
    // face of its state, "Focus".
    view.advance(0.02f);
    EXPECT_EQ(view.labelOf("_level0.screen.ok"), "Focus") << "the refresh shows the focused face again";
    EXPECT_EQ(view.labelOf("_level0.screen.ok.button_set"), "Focus");
    // A further advance must leave the face alone: the frame it returned to is a stop frame too.
    view.advance(0.02f);
    EXPECT_EQ(view.labelOf("_level0.screen.ok"), "Focus");
    movie->close();
}

TEST_F(GuiButtonTest, TheMouseControlButtonReportsMovesOnceAndOnlyTheLeftAndRightButtons)
{
    GuiMouseControlButton* button = add(Core::makeRef<GuiMouseControlButton>("_level0.screen.ok", 9, 0, nullptr));
    // Sets the position the next move is compared with, so the move to 5, 6 below counts as no
    // move.
    button->setLastPosition(5.0, 6.0);
    takeMessages();
    button->onMouseMove(5.0, 6.0, 1.0);
    EXPECT_TRUE(takeMessages().empty());
    button->onMouseMove(8.0, 6.0, 1.0);
    // Only the third argument differs from the call before, so this posts nothing and a single
    // "9:9" is left for the two calls.
    button->onMouseMove(8.0, 6.0, 2.0);
    EXPECT_EQ(takeMessages(), Lines{"9:9"});
    // Button 1 gives 19 for down and 20 for up, button 2 gives 21 and 22, and button 3 gives
    // nothing. The calls return false even where a message was posted.
    EXPECT_FALSE(button->onMouseDown(1, 1.0, 2.0, false));
    EXPECT_FALSE(button->onMouseUp(1, 1.0, 2.0));
    EXPECT_FALSE(button->onMouseDown(2, 1.0, 2.0, false));
    EXPECT_FALSE(button->onMouseUp(2, 1.0, 2.0));
    EXPECT_FALSE(button->onMouseDown(3, 1.0, 2.0, false));
    EXPECT_EQ(takeMessages(), (Lines{"9:19", "9:20", "9:21", "9:22"}));

    EXPECT_TRUE(button->onMouseWheel(-1.0));
    EXPECT_EQ(takeMessages(), Lines{"9:10"});
    // With the wheel off, the same turn that returned true and posted 10 returns false and posts
    // nothing.
    button->setWheel(false);
    EXPECT_FALSE(button->onMouseWheel(-1.0));
    EXPECT_TRUE(takeMessages().empty());
}

} // namespace
} // namespace GuiTest
