// The main HUD drawn at the stage's size: the right board fills its corner of the stage, and a
// listed town's marker shows its town icon where the town's record places it over the view.
#include "ScreenPixelFixture.h"
#include "screens/seabattle/SeaBattleScreenFixture.h"
#include "support/MovieChecks.h"
#include "platform/movie/MovieReader.h"
#include "screens/hud/GuiHud.h"

#include <gtest/gtest.h>

namespace {

constexpr D3DCOLOR kBoard = 0xFF2B2118u;    // the right board's colour in the HUD's movie
constexpr D3DCOLOR kTownIcon = 0xFFD0B070u; // a town marker's town button

class HudPixels : public ScreenTest::SeaBattleScreens {
protected:
    ScreenPixelTest::ScreenDevice screen;
};

TEST_F(HudPixels, TheRightBoardFillsItsCornerAndATownMarkerStandsAtItsTown)
{
    ASSERT_TRUE(screen.ready());
    client.proxies.townList().addTown(world->towns()[0].get());
    const std::string text = ScreenPixelTest::bundledBytes("GuiHud.swf");
    auto movie = Core::makeRef<NGFxGUI::GuiMovieBase>(0, 3, &client.proxies, player);
    movie::MovieReadResult read = movie::readMovie(text.data(), text.size());
    ASSERT_TRUE(read.movie) << read.error;
    movie->attachView(std::make_unique<movie::MovieView>(read.movie));
    m_movie = movie.get();
    auto hud = ScreenTest::makeScreen<NGFxGUI::GuiHud>("_level0.hud", {client.proxies, &client});
    movie->addElement(hud.get(), hud->key());
    ASSERT_TRUE(hud->init());
    hud->updateAnimations();
    dispatch();
    const NGFxGUI::TownInfoButton& marker = *hud->townMarkers()[0];
    ASSERT_TRUE(marker.getVariableBool("_visible"));
    const double x = marker.getVariableNumber("_x", -1.0);
    const double y = marker.getVariableNumber("_y", -1.0);
    // Without a view the town's record stands at the view's centre.
    EXPECT_EQ(x, 960.0);
    EXPECT_EQ(y, 600.0);

    const ScreenPixelTest::ScreenPicture picture = screen.draw({movie->instance()}, "hud");
    EXPECT_EQ(picture.at(1630, 1190), kBoard);
    EXPECT_EQ(picture.at(1910, 720), kBoard);
    EXPECT_NE(picture.at(1600, 1190), kBoard) << "the board ends 300 units from the right edge";
    EXPECT_EQ(picture.at(static_cast<int>(x), static_cast<int>(y)), kTownIcon);
    EXPECT_EQ(picture.at(static_cast<int>(x) - 15, static_cast<int>(y) - 15), kTownIcon);
    EXPECT_NE(picture.at(static_cast<int>(hud->townMarkers()[1]->getVariableNumber("_x", 0.0)),
                         static_cast<int>(hud->townMarkers()[1]->getVariableNumber("_y", 0.0))),
              kTownIcon)
        << "a marker without a town stays hidden";
    hud->releaseClip();
    hud.reset();
    movie.reset();
}

} // namespace
