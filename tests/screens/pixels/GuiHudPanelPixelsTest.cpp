// The HUD's right scroll drawn open on its cargo page: the first goods cell shows the icon of the
// convoy's only good, the next cell stays empty.
#include "ScreenPixelFixture.h"
#include "screens/seabattle/SeaBattleScreenFixture.h"
#include "support/MovieChecks.h"
#include "platform/movie/MovieReader.h"
#include "screens/hud/GuiHud.h"
#include "services/gui/Elements/GuiList.h"

#include <gtest/gtest.h>

namespace {

using NGFxGUI::GuiHud;

constexpr D3DCOLOR kGoodIcon = 0xFF6A3A1Au; // a goods cell's icon in the HUD's movie

class HudPanelPixels : public ScreenTest::SeaBattleScreens {
protected:
    ScreenPixelTest::ScreenDevice screen;
};

TEST_F(HudPanelPixels, TheOpenCargoPageShowsAGoodIconInsideTheFirstCell)
{
    ASSERT_TRUE(screen.ready());
    const std::string text = ScreenPixelTest::bundledBytes("GuiHud.swf");
    auto movie = Core::makeRef<NGFxGUI::GuiMovieBase>(0, 3, &client.proxies, player);
    movie::MovieReadResult read = movie::readMovie(text.data(), text.size());
    ASSERT_TRUE(read.movie) << read.error;
    movie->attachView(std::make_unique<movie::MovieView>(read.movie));
    m_movie = movie.get();
    auto hud = ScreenTest::makeScreen<GuiHud>("_level0.hud", {client.proxies, &client});
    movie->addElement(hud.get(), hud->key());
    ASSERT_TRUE(hud->init());

    Database::Convoy& convoy = convoyOf(*trader, 1, 0, 500);
    convoy.cargo()->addGoods(2, 40);
    client.proxies.convoy().selectConvoyById(static_cast<std::int32_t>(client.translation.getId(convoy)));
    hud->refreshSelection();
    // Frames until the scroll stands open: each ended tween reaches the HUD's tween-end handler.
    for (int frame = 0; frame < 300 && !(hud->scrollOpen() && hud->animations().empty()); ++frame) {
        hud->updateAnimations();
        dispatch();
    }
    ASSERT_TRUE(hud->scrollOpen());
    hud->setTab(GuiHud::kGoodsTab);
    hud->slideRightScroll(hud->getVariableNumber("scroll_r.scroll_b._y", 0.0));
    hud->refreshPanel();
    ASSERT_EQ(hud->goodsList()->itemCount(), 1);
    dispatch();

    const double cellX = hud->getVariableNumber("scroll_r._x", 0.0) - 300.0 + 10.0 +
                         hud->getVariableNumber("scroll_r.elemente.warenliste.list_item_0._x", 0.0);
    const double cellY = hud->getVariableNumber("scroll_r._y", 0.0) + 60.0 +
                         hud->getVariableNumber("scroll_r.elemente.warenliste.list_item_0._y", 0.0);
    ASSERT_TRUE(hud->getVariableBool("scroll_r.elemente.warenliste._visible"));
    const ScreenPixelTest::ScreenPicture picture = screen.draw({movie->instance()}, "hud_panel");
    // The icon stands 14 units in and 4 down, 32 units square.
    EXPECT_EQ(picture.at(static_cast<int>(cellX) + 30, static_cast<int>(cellY) + 20), kGoodIcon);
    EXPECT_NE(picture.at(static_cast<int>(cellX) + 64 + 30, static_cast<int>(cellY) + 20), kGoodIcon)
        << "the second cell holds no good";
    hud->releaseClip();
    hud.reset();
    movie.reset();
}

} // namespace
