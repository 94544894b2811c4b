// The camera control drawn at the stage's size: it takes the pointer over the whole view, yet
// nothing of it shows over the 3-D view beneath.
#include "ScreenPixelFixture.h"

#include "platform/movie/MovieView.h"
#include "screens/views/GuiCameraControl.h"
#include "services/gui/Crc32.h"
#include "services/gui/GuiMovieBase.h"

#include <gtest/gtest.h>

namespace {

using ScreenPixelTest::ScreenPicture;

class CameraControlPixels : public ScreenPixelTest::ScreenPixels {};

TEST_F(CameraControlPixels, TheInputHolderLeavesTheViewBeneathUntouched)
{
    NGFxGUI::GuiMovieBase* movie = player().createMovie("Ui/GuiCameraControl.swf", nullptr, false, 2, 0);
    ASSERT_NE(movie, nullptr);
    ASSERT_NE(NGFxGUI::guiCast<NGFxGUI::GuiCameraControl>(movie->findElement(NGFxGUI::crc32("_level0.cameracontrol"))),
              nullptr);
    EXPECT_TRUE(movie->instance()->hitTest(960.0f, 600.0f)) << "the pointer meets the movie";
    const ScreenPicture picture = draw({movie->instance()}, "camera");
    ASSERT_FALSE(picture.empty());
    EXPECT_EQ(picture.inked(0.0, 0.0, 1920.0, 1200.0, ScreenPixelTest::kCleared), 0);
}

} // namespace
