// The HUD's right scroll drawn open on its cargo page: the first goods cell shows the icon of the
// convoy's only good, the next cell stays empty; two goods show two different pictures.
#include "HudPixelChecks.h"
#include "ScreenPixelFixture.h"
#include "screens/seabattle/SeaBattleScreenFixture.h"
#include "support/MovieChecks.h"
#include "platform/movie/MovieReader.h"
#include "screens/hud/GuiHud.h"
#include "services/gui/Elements/GuiList.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <utility>

namespace {

using NGFxGUI::GuiHud;

class HudPanelPixels : public ScreenTest::SeaBattleScreens {
protected:
    // Binds the HUD, selects a convoy of the trader with the goods (good, amount) aboard and opens
    // the right scroll on its cargo page.
    void openCargoPage(std::initializer_list<std::pair<int, int>> goods)
    {
        const std::string text = ScreenPixelTest::bundledBytes("GuiHud.swf");
        movie = Core::makeRef<NGFxGUI::GuiMovieBase>(0, 3, &client.proxies, player);
        movie::MovieReadResult read = movie::readMovie(text.data(), text.size());
        ASSERT_TRUE(read.movie) << read.error;
        movie->attachView(std::make_unique<movie::MovieView>(read.movie));
        m_movie = movie.get();
        hud = ScreenTest::makeScreen<GuiHud>("_level0.hud", {client.proxies, &client});
        movie->addElement(hud.get(), hud->key());
        ASSERT_TRUE(hud->init());

        Database::Convoy& convoy = convoyOf(*trader, 1, 0, 500);
        for (const auto& [good, amount] : goods) {
            convoy.cargo()->addGoods(good, amount);
        }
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
        dispatch();
        ASSERT_TRUE(hud->getVariableBool("scroll_r.elemente.warenliste._visible"));
    }
    // The stage box of the icon of the goods cell.
    HudPixelChecks::Box cellIcon(int cell)
    {
        return HudPixelChecks::boxOf(*hud, "scroll_r.elemente.warenliste.list_item_" + std::to_string(cell) +
                                               ".button_set.icon");
    }
    void TearDown() override
    {
        if (hud) {
            hud->releaseClip();
        }
        hud.reset();
        movie.reset();
        ScreenTest::SeaBattleScreens::TearDown();
    }

    ScreenPixelTest::ScreenDevice screen;
    Core::RefPtr<NGFxGUI::GuiMovieBase> movie;
    Core::RefPtr<GuiHud> hud;
};

TEST_F(HudPanelPixels, TheOpenCargoPageShowsAGoodIconInsideTheFirstCell)
{
    ASSERT_TRUE(screen.ready());
    openCargoPage({{2, 40}});
    ASSERT_EQ(hud->goodsList()->itemCount(), 1);
    const HudPixelChecks::Box first = cellIcon(0);
    const HudPixelChecks::Box second = cellIcon(1);
    // The icon stands 14 units in and 4 down, 32 units square.
    EXPECT_EQ(first.width, 32.0);
    const ScreenPixelTest::ScreenPicture picture = screen.draw({movie->instance()}, "hud_panel");
    const D3DCOLOR cell = picture.at(first.x - 6.0, first.y + 16.0);
    EXPECT_GT(HudPixelChecks::inked(picture, first, cell), 100) << "the good's picture";
    EXPECT_EQ(HudPixelChecks::inked(picture, second, picture.at(second.x - 6.0, second.y + 16.0)), 0)
        << "the second cell holds no good";
}

TEST_F(HudPanelPixels, TwoGoodsOfTheCargoPageDrawDifferentIcons)
{
    ASSERT_TRUE(screen.ready());
    openCargoPage({{0, 40}, {11, 30}});
    ASSERT_EQ(hud->goodsList()->itemCount(), 2);
    const ScreenPixelTest::ScreenPicture picture = screen.draw({movie->instance()}, "cargo_wood_and_beer");
    const HudPixelChecks::Box first = cellIcon(0);
    EXPECT_GT(HudPixelChecks::inked(picture, first, picture.at(first.x - 6.0, first.y + 16.0)), 100);
    EXPECT_GT(HudPixelChecks::differing(picture, first, cellIcon(1)), 200) << "wood and beer look different";

    // The tabs above the page, each with a picture of its own.
    const char* const tabs[] = {"button_schiffe", "button_waren", "button_kapitaen", "button_route"};
    for (const char* one : tabs) {
        for (const char* other : tabs) {
            if (one != other) {
                const std::string prefix = "scroll_r.elemente.";
                EXPECT_GT(HudPixelChecks::differing(picture, HudPixelChecks::boxOf(*hud, prefix + one),
                                                    HudPixelChecks::boxOf(*hud, prefix + other)),
                          100)
                    << one << " and " << other << " look alike";
            }
        }
    }
}

} // namespace
