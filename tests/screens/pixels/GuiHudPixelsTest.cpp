// The main HUD drawn at the stage's size: the right board fills its corner of the stage, and a
// listed town's marker shows its town icon where the town's record places it over the view. The
// boards' buttons show their pictures, the key legend its keys' names, and two town markers with
// different events show different event icons.
#include "HudPixelChecks.h"
#include "ScreenPixelFixture.h"
#include "screens/hud/HudScreenFixture.h"
#include "screens/hud/HudMarkers.h"
#include "screens/seabattle/SeaBattleScreenFixture.h"
#include "support/MovieChecks.h"
#include "platform/movie/MovieReader.h"
#include "screens/hud/GuiHud.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>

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
    // The town button's face, 40 units square on the town, and the town's picture inside it.
    EXPECT_EQ(picture.at(x - 17.0, y - 17.0), kTownIcon);
    EXPECT_EQ(picture.at(x + 16.5, y - 17.0), kTownIcon);
    EXPECT_GT(picture.inked(x - 16.0, y - 16.0, x + 16.0, y + 16.0, kTownIcon), 100) << "the town's picture";
    EXPECT_NE(picture.at(static_cast<int>(hud->townMarkers()[1]->getVariableNumber("_x", 0.0)),
                         static_cast<int>(hud->townMarkers()[1]->getVariableNumber("_y", 0.0))),
              kTownIcon)
        << "a marker without a town stays hidden";
    hud->releaseClip();
    hud.reset();
    movie.reset();
}

using HudPixelChecks::Box;
using HudPixelChecks::boxOf;
using HudPixelChecks::differing;

constexpr D3DCOLOR kWood = 0xFF7A4E24u;   // the boards' buttons
constexpr D3DCOLOR kLegend = 0xFF5A4A3Au; // the key legend's buttons

class HudIconPixels : public ScreenTest::HudScreen {
protected:
    // The box of the clip shrunk by the margin on each side: what lies inside its border.
    static Box inside(Box box, double margin)
    {
        return {box.x + margin, box.y + margin, box.width - 2.0 * margin, box.height - 2.0 * margin};
    }

    l10ntest::LoadedTable texts{l10ntest::bundledTexts("enus")};
    ScreenPixelTest::ScreenDevice screen;
};

TEST_F(HudIconPixels, TheBoardsButtonsShowTheirPicturesAndTheLegendItsKeys)
{
    ASSERT_TRUE(screen.ready());
    bindHud(true);
    ASSERT_TRUE(initResult);
    hud->updateAnimations();
    dispatch();
    // The minimap's two map buttons, which the town view shows one at a time, both shown.
    hud->setVariableBool("board_r.button_minimap_town._visible", true);
    hud->setVariableBool("board_r.button_minimap_world._visible", true);
    const ScreenPixelTest::ScreenPicture picture = screen.draw({m_hudMovie->instance()}, "boards");

    // Buttons of one size side by side: each pair draws different pictures on the same face.
    const std::pair<const char*, const char*> pairs[] = {
        {"board_l.button_minus", "board_l.button_plus"},
        {"board_r.button_auf_see", "board_r.button_vor_anker"},
        {"board_r.button_vor_anker", "board_r.button_liste"},
        {"board_r.button_minimap_town", "board_r.button_minimap_world"},
    };
    for (const auto& [one, other] : pairs) {
        const Box a = inside(boxOf(*hud, one), 3.0);
        const Box b = inside(boxOf(*hud, other), 3.0);
        ASSERT_GT(a.width, 0.0) << one;
        EXPECT_EQ(a.width, b.width) << one << " and " << other;
        EXPECT_GT(differing(picture, a, b), 60) << one << " and " << other << " look alike";
    }
    for (const char* button : {"board_l.button", "board_l.button_minus", "options_button", "board_r.button"}) {
        const Box box = inside(boxOf(*hud, button), 3.0);
        EXPECT_EQ(picture.at(box.x, box.y), kWood) << button << ": its face at the corner";
        EXPECT_GT(HudPixelChecks::inked(picture, box, kWood), 40) << button << ": its picture";
    }

    // A key's name stands inside its legend button, in light letters on the dark face.
    for (const char* key : {"keyset.button_esc", "keyset.button_f2"}) {
        const Box box = boxOf(*hud, key);
        ASSERT_GT(box.width, 0.0);
        EXPECT_GT(HudPixelChecks::inked(picture, inside(box, 3.0), kLegend), 30) << key;
        int light = 0;
        for (double y = box.y; y < box.y + box.height; ++y) {
            for (double x = box.x; x < box.x + box.width; ++x) {
                const D3DCOLOR pixel = picture.at(x, y);
                light += ((pixel >> 16) & 0xFFu) > 0xC0u && ((pixel >> 8) & 0xFFu) > 0xB0u ? 1 : 0;
            }
        }
        EXPECT_GT(light, 10) << key << ": light letters";
        // The gaps beside the button, between it and its neighbours, show nothing of the name.
        for (const double x : {box.x - 5.0, box.x + box.width + 1.0}) {
            EXPECT_EQ(picture.inked(x, box.y + 2.0, x + 4.0, box.y + box.height - 2.0, picture.at(x, box.y + 2.0)), 0)
                << key << ": the name leaves its button at x " << x;
        }
    }
}

TEST_F(HudIconPixels, TwoTownsWithDifferentEventsShowDifferentEventIcons)
{
    ASSERT_TRUE(screen.ready());
    bindHud();
    ASSERT_TRUE(initResult);
    ASSERT_GE(hud->townMarkers().size(), 3u);
    // Three markers side by side over the view: a plague, a fire, and the fire again.
    const int events[] = {2, 10, 10};
    for (int i = 0; i < 3; ++i) {
        NGFxGUI::TownInfoButton& marker = *hud->townMarkers()[static_cast<std::size_t>(i)];
        marker.update(i, 0, "Town", 0, 0, 20, events[i], false, false);
        marker.setVariableBool("_visible", true);
        marker.setVariableNumber("_x", 400.0 + 200.0 * i);
        marker.setVariableNumber("_y", 500.0);
        marker.setVariableNumber("_xscale", 100.0);
        marker.setVariableNumber("_yscale", 100.0);
    }
    dispatch();
    const ScreenPixelTest::ScreenPicture picture = screen.draw({m_hudMovie->instance()}, "town_events");
    const auto icon = [&](int i) {
        return boxOf(*hud, "towns.stadt_0" + std::to_string(i) + ".icon_ereignis");
    };
    ASSERT_TRUE(hud->getVariableBool("towns.stadt_00.icon_ereignis._visible"));
    EXPECT_GT(differing(picture, icon(0), icon(1)), 40) << "plague and fire look different";
    EXPECT_EQ(differing(picture, icon(1), icon(2)), 0) << "the same fire twice";
}

} // namespace
