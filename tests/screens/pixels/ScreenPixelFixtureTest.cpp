// The pixel fixture itself: a window's movie opened by the player and drawn at the stage's size
// lies where its movie places it, with its translated title's glyphs drawn.
#include "ScreenPixelFixture.h"

#include "platform/movie/MovieView.h"
#include "services/gui/GuiMovieBase.h"
#include "support/GuiMovies.h"

#include <gtest/gtest.h>

namespace {

using ScreenPixelTest::ScreenPicture;

constexpr D3DCOLOR kWindowColour = 0xFF2B2118u; // the generated windows' background

class ScreenPixelFixture : public ScreenPixelTest::ScreenPixels {};

TEST_F(ScreenPixelFixture, AWindowLiesWhereItsMovieSetsItAndItsTitleIsDrawn)
{
    NGFxGUI::GuiMovieBase* movie = player().createMovie("ui/GuiChapel.swf", nullptr, false, 2, 0);
    ASSERT_NE(movie, nullptr);
    ASSERT_NE(movie->instance(), nullptr);
    EXPECT_EQ(movie->instance()->getVariable("_level0.window.caption.text").toUtf8(), "Chapel");
    const ScreenPicture picture = draw({movie->instance()}, "chapel");
    ASSERT_EQ(picture.width(), ScreenPixelTest::kStageWidth);
    ASSERT_EQ(picture.height(), ScreenPixelTest::kStageHeight);
    // The window spans (560, 300) to (1360, 900) on the stage.
    EXPECT_EQ(picture.at(960, 800), kWindowColour) << "inside the window";
    EXPECT_EQ(picture.at(561, 899), kWindowColour) << "the window's lower left corner";
    EXPECT_EQ(picture.at(100, 100), ScreenPixelTest::kCleared) << "outside the window";
    EXPECT_EQ(picture.at(1361, 600), ScreenPixelTest::kCleared) << "right of the window";
    EXPECT_GT(picture.inked(580, 316, 1340, 348, kWindowColour), 100) << "the title's glyphs";
    EXPECT_EQ(picture.inked(580, 600, 1340, 880, kWindowColour), 0) << "nothing below the title";
}

// A fixture of its own kind draws its player's views with a device of the stage's size.
TEST(ScreenDeviceDrawing, TheViewsOfAnyPlayerAreDrawnBottomUp)
{
    TestSupport::GuiMovies gui;
    const ScreenPixelTest::ScreenDevice screen;
    ASSERT_TRUE(screen.ready());
    NGFxGUI::GuiMovieBase* chapel = gui.player->createMovie("ui/GuiChapel.swf", nullptr, false, 2, 0);
    NGFxGUI::GuiMovieBase* church = gui.player->createMovie("ui/GuiChurch.swf", nullptr, false, 2, 1);
    ASSERT_TRUE(chapel != nullptr && church != nullptr);
    // The second window covers the first one where both lie: its title is drawn, the first one's is not.
    chapel->instance()->setVariable("_level0.window.caption.text", movie::Value(u"AAAAAAAAAAAAAAAA"));
    church->instance()->setVariable("_level0.window.caption.text", movie::Value(u""));
    const ScreenPicture picture = screen.draw({chapel->instance(), church->instance()}, "two-windows");
    EXPECT_EQ(picture.at(960, 800), kWindowColour);
    EXPECT_EQ(picture.inked(580, 316, 1340, 348, kWindowColour), 0) << "the lower window's title is covered";
}

} // namespace
