// The sea-battle HUD drawn at the stage's size over the battle's dark background: the panel of
// the player's first ship shows its hull as the red status bar, as long as the hull is whole; the
// order buttons show a picture of their own each.
#include "HudPixelChecks.h"
#include "ScreenPixelFixture.h"
#include "screens/seabattle/SeaBattleScreenFixture.h"
#include "client/GuiSignal.h"
#include "client/GuiSignalDispatcher.h"
#include "platform/movie/MovieReader.h"
#include "screens/seabattle/GuiHudSeaBattle.h"
#include "support/MovieChecks.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

constexpr D3DCOLOR kRed = 0xFFC02020u; // the hull bar's colour in the HUD's movie

class SeaBattleHudPixels : public ScreenTest::SeaBattleScreens {
protected:
    // The sea-battle HUD's movie with its screen bound over it.
    void loadHud()
    {
        const std::string text = ScreenPixelTest::bundledBytes("GuiHudSeaBattle.swf");
        movie = Core::makeRef<NGFxGUI::GuiMovieBase>(0, 3, &client.proxies, player);
        movie::MovieReadResult read = movie::readMovie(text.data(), text.size());
        ASSERT_TRUE(read.movie) << read.error;
        movie->attachView(std::make_unique<movie::MovieView>(read.movie));
        m_movie = movie.get();
        hud = ScreenTest::makeScreen<NGFxGUI::GuiHudSeaBattle>("_level0.hud_sea", {client.proxies, &client});
        movie->addElement(hud.get(), hud->key());
        ASSERT_TRUE(hud->bindElements());
    }

    ScreenPixelTest::ScreenDevice screen;
    Core::RefPtr<NGFxGUI::GuiMovieBase> movie;
    Core::RefPtr<NGFxGUI::GuiHudSeaBattle> hud;
};

TEST_F(SeaBattleHudPixels, TheHullBarOfShipZerosPanelIsRedAsFarAsTheHullReaches)
{
    ASSERT_TRUE(screen.ready());
    Database::Convoy& own = convoyOf(*trader, 1, 0, 1000);
    Database::Convoy& other = convoyOf(*pirate, 1, 0, 1000);
    Database::SeaBattle& battle = battleOf(own, other);
    observation().observeSeaBattle(&battle);
    ASSERT_NO_FATAL_FAILURE(loadHud());
    ASSERT_EQ(hud->shipAt(0), static_cast<std::int32_t>(client.translation.idOf(*battle.ships()[0])));
    const auto showHull = [&] {
        guiSignals.send(Client::GuiSignalId::BattleShip, 5, hud->shipAt(0), 0);
        for (int i = 0; i < 4; ++i) {
            hud->updateAnimations();
            dispatch();
        }
    };
    showHull();
    // Ship 0's panel stands at the middle of the stage (no camera position yet); its bar, 93
    // units for a whole hull, 180 units below.
    const ScreenPixelTest::ScreenPicture whole = screen.draw({movie->instance()}, "hull-whole");
    EXPECT_EQ(whole.at(964, 784), kRed);
    EXPECT_EQ(whole.at(1049, 784), kRed);
    EXPECT_NE(whole.at(1060, 784), kRed) << "the bar ends at 93 units";

    own.ships()[0]->setHitPoints(kFullHull / 2);
    showHull();
    const ScreenPixelTest::ScreenPicture half = screen.draw({movie->instance()}, "hull-half");
    EXPECT_EQ(half.at(964, 784), kRed);
    EXPECT_NE(half.at(1030, 784), kRed) << "half a hull, half a bar";
    hud.reset();
    movie.reset();
}

TEST_F(SeaBattleHudPixels, EachOrderButtonShowsAPictureOfItsOwn)
{
    ASSERT_TRUE(screen.ready());
    Database::Convoy& own = convoyOf(*trader, 1, 0, 1000);
    Database::Convoy& other = convoyOf(*pirate, 1, 0, 1000);
    observation().observeSeaBattle(&battleOf(own, other));
    ASSERT_NO_FATAL_FAILURE(loadHud());
    // Both overlays shown, one above the other.
    for (const auto& [overlay, y] : {std::pair{"tactic_overlay", 300.0}, std::pair{"ammo_overlay", 400.0}}) {
        hud->setVariableBool((std::string(overlay) + "._visible").c_str(), true);
        hud->setVariableNumber((std::string(overlay) + "._x").c_str(), 100.0);
        hud->setVariableNumber((std::string(overlay) + "._y").c_str(), y);
    }
    const ScreenPixelTest::ScreenPicture picture = screen.draw({movie->instance()}, "orders");

    const auto allDiffer = [&](const std::vector<std::string>& buttons) {
        for (std::size_t i = 0; i < buttons.size(); ++i) {
            const HudPixelChecks::Box a = HudPixelChecks::boxOf(*hud, buttons[i]);
            ASSERT_GT(a.width, 0.0) << buttons[i];
            for (std::size_t j = i + 1; j < buttons.size(); ++j) {
                EXPECT_GT(HudPixelChecks::differing(picture, a, HudPixelChecks::boxOf(*hud, buttons[j])), 60)
                    << buttons[i] << " and " << buttons[j] << " look alike";
            }
        }
    };
    allDiffer({"tactic_overlay.button_tactic_0", "tactic_overlay.button_tactic_1", "tactic_overlay.button_tactic_2",
               "tactic_overlay.button_tactic_3", "tactic_overlay.button_tactic_4"});
    allDiffer({"ammo_overlay.button_ammo_0", "ammo_overlay.button_ammo_1", "ammo_overlay.button_ammo_2"});
    allDiffer({"board_l.button_minus", "board_l.button_plus"});
    allDiffer({"board_r.button_lock", "board_r.button_help"});
    hud.reset();
    movie.reset();
}

} // namespace
