/*
 * Checks how dialogs are centred on the display and how clip paths are formatted into a fixed
 * buffer. The fixture builds a small movie from inline text, and each placement test reads a
 * dialog's stored size, calls a centring function and reads the resulting _x and _y back from the
 * movie. Windows are centred by the size passed in, pop-ups by the passed width and a height
 * measured from the background at that moment. The formatting test at the end needs no movie.
 */
#include "screens/common/ScreenPlacement.h"

#include "platform/movie/MovieReader.h"
#include "platform/movie/MovieView.h"
#include "services/gui/CGFxPlayer.h"
#include "services/gui/GuiElement.h"
#include "services/gui/GuiMovieBase.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

namespace {

using NGFxGUI::DialogSize;

// A window 600 × 400 and a pop-up whose background's bottom piece ends at 300 (y 276 + 24).
constexpr const char* kMovie = R"(<movie>
  <clip name="window">
    <clip name="dialog" width="600" height="400"/>
  </clip>
  <clip name="popup">
    <clip name="dialog" width="500" height="999">
      <clip name="bg">
        <clip name="bottom" y="276" width="500" height="24"/>
      </clip>
    </clip>
  </clip>
  <clip name="bare">
    <clip name="dialog" width="500" height="200"/>
  </clip>
</movie>)";

class ScreenPlacement : public ::testing::Test {
protected:
    ScreenPlacement()
    {
        movie::MovieReadResult result = movie::readMovie(kMovie, std::strlen(kMovie));
        // An EXPECT, since googletest's fatal assertions return from the function and cannot be
        // used in a constructor.
        EXPECT_TRUE(result.movie) << result.error;
        movie->attachView(std::make_unique<movie::MovieView>(result.movie));
    }

    // The local pointer is released on return, so the reference comes from what addElement hands
    // back and relies on the movie keeping the element.
    NGFxGUI::GuiElement& element(const char* path)
    {
        auto made = Core::makeRef<NGFxGUI::GuiElement>(path);
        return *static_cast<NGFxGUI::GuiElement*>(movie->addElement(made.get(), made->key()));
    }
    double number(const std::string& path) const { return movie->instance()->getVariable(path.c_str()).toNumber(); }
    void display(int width, int height, double scale)
    {
        player->displayWidth = width;
        player->displayHeight = height;
        player->uiScale = scale;
    }

    Core::RefPtr<NGFxGUI::CGFxPlayer> player = Core::makeRef<NGFxGUI::CGFxPlayer>();
    // Takes the raw player pointer, so player has to be declared first.
    Core::RefPtr<NGFxGUI::GuiMovieBase> movie = Core::makeRef<NGFxGUI::GuiMovieBase>(0, 4, nullptr, player.get());
};

TEST_F(ScreenPlacement, AWindowIsCentredByItsStoredSizeCutTowardsZero)
{
    NGFxGUI::GuiElement& window = element("_level0.window");
    const DialogSize stored = NGFxGUI::readDialogSize(window);
    EXPECT_EQ(stored.width, 600.0);
    EXPECT_EQ(stored.height, 400.0);

    struct Case {
        int width;
        int height;
        double scale;
        DialogSize size;
        double x;
        double y;
    };
    // Display over scale is cut, the size subtracted, the rest halved and cut again. In the last
    // row 1025 / 2 gives 512, 512 - 600 = -88 and half is -44; without the first cut it would be
    // -43.75, cut to -43.
    const Case cases[] = {
        {1920, 1200, 1.0, {600, 400}, 660, 400},
        {1025, 1200, 1.0, {600, 400}, 212, 400},     // 212.5 cut
        {1920, 1200, 1.0, {2500, 1300}, -290, -50},  // wider than the viewport: negative, as it is
        {2560, 1600, 2.0, {600, 400}, 340, 200},     // movie units are pixels over the scale
        {1025, 1201, 2.0, {600, 400}, -44, 100},     // 512.5 and 600.5 cut before centring
    };
    for (const Case& c : cases) {
        display(c.width, c.height, c.scale);
        NGFxGUI::centerWindowBySize(window, c.size);
        EXPECT_EQ(number("_level0.window.dialog._x"), c.x) << c.width << " x " << c.height << " at " << c.scale;
        EXPECT_EQ(number("_level0.window.dialog._y"), c.y) << c.width << " x " << c.height << " at " << c.scale;
        // Moves the dialog away, so that the next check cannot pass on the position the first
        // function left.
        window.setVariableNumber("dialog._x", 0);
        NGFxGUI::centerWindowBySizeAlt(window, c.size);
        EXPECT_EQ(number("_level0.window.dialog._x"), c.x) << "the second group's windows alike";
    }
    // The stored size counts, not the current one.
    window.setVariableNumber("dialog._width", 100);
    // With the current width of 100 the result would be 910; 660 shows that the stored 600 was
    // used.
    display(1920, 1200, 1.0);
    NGFxGUI::centerWindowBySize(window, stored);
    EXPECT_EQ(number("_level0.window.dialog._x"), 660);
}

TEST_F(ScreenPlacement, APopupTakesItsHeightFromItsBackgroundsBottomPieceNow)
{
    NGFxGUI::GuiElement& popup = element("_level0.popup");
    const DialogSize stored = NGFxGUI::readDialogSize(popup);
    // No display is set here, so the figures rest on the player's defaults: (1920 - 500) / 2 = 710
    // and (1200 - 300) / 2 = 450.
    NGFxGUI::centerPopup(popup, stored);
    EXPECT_EQ(number("_level0.popup.dialog._x"), 710);
    EXPECT_EQ(number("_level0.popup.dialog._y"), 450) << "300 high, not the stored 999";

    // The pop-up sized its background again: the centring follows it.
    popup.setVariableNumber("dialog.bg.bottom._y", 476);
    // The bottom piece now ends at 476 + 24 = 500, which gives (1200 - 500) / 2 = 350.
    NGFxGUI::centerPopup(popup, stored);
    EXPECT_EQ(number("_level0.popup.dialog._y"), 350);

    // Without a bottom piece the height is 0: the top edge lands in the middle.
    NGFxGUI::GuiElement& bare = element("_level0.bare");
    NGFxGUI::centerPopup(bare, NGFxGUI::readDialogSize(bare));
    EXPECT_EQ(number("_level0.bare.dialog._y"), 600);
}

TEST(FormatPath, FormatsIntoTheBufferAndCutsAtItsSize)
{
    NGFxGUI::PathBuffer path;
    EXPECT_EQ(NGFxGUI::formatPath(path, "ship_%d.top._y", 7), 13);
    EXPECT_STREQ(path, "ship_7.top._y");

    const std::string longName(300, 'a');
    // As with snprintf, a result of at least the buffer size tells the caller that the text was
    // cut.
    EXPECT_EQ(NGFxGUI::formatPath(path, "%s", longName.c_str()), 300) << "the length the whole text would take";
    EXPECT_EQ(std::strlen(path), NGFxGUI::kPathBufferSize - 1) << "cut with its terminating zero";
}

} // namespace
