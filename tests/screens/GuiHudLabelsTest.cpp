// The HUD's labels over the town view on its bundled movie: the projection onto the board, the
// building labels hidden with the option or outside the town view, and the citizen bubble that
// goes as soon as no citizen talks.
#include "MovieChecks.h"
#include "SeaBattleScreenFixture.h"
#include "screens/GuiHud.h"
#include "services/gui/CGFxPlayer.h"
#include "services/gui/ScreenHelpers.h"

#include <string>

namespace {

using NGFxGUI::GuiHud;

// Binds a real GuiHud to the parsed bundled movie and checks what its updates leave in the clips.
// The constructor reads the movie, attaches its view, registers the HUD under its key and only
// then calls init. The label tests first make clips visible through the movie instance, then run
// one HUD update and read the clips back, so a hidden clip is the work of that update. The
// projection test needs none of this and works on a player of its own.
class HudLabels : public ScreenTest::SeaBattleScreens {
protected:
    HudLabels()
    {
        const std::string text = ScreenTest::bundledMovie("GuiHud.swf");
        m_hudMovie = Core::makeRef<NGFxGUI::GuiMovieBase>(0, 3, &client.proxies, player);
        movie::MovieReadResult result = movie::readMovie(text.data(), text.size());
        // The fatal ASSERT macros return from a function and cannot be used in a constructor, so
        // EXPECT records the reader's error text.
        EXPECT_TRUE(result.movie) << result.error;
        m_hudMovie->attachView(std::make_unique<movie::MovieView>(result.movie));
        m_movie = m_hudMovie.get();
        hud = Core::makeRef<GuiHud>("_level0.hud");
        m_hudMovie->addElement(hud.get(), hud->key());
        EXPECT_TRUE(hud->init());
    }
    ~HudLabels() override
    {
        // The HUD lets go of its clip while the movie holding it still exists; the HUD reference
        // goes next and the movie last.
        hud->releaseClip();
        hud.reset();
        m_hudMovie.reset();
    }
    bool hudVisible(const std::string& relative) const { return visible("_level0.hud." + relative); }
    std::string label(int i) const
    {
        // The index is padded to two digits, so 3 gives "tooltipp_buildings.tt_03", relative to
        // the HUD's clip. That is 24 characters and the terminator, which fits the buffer.
        char name[32];
        std::snprintf(name, sizeof name, "tooltipp_buildings.tt_%02d", i);
        return name;
    }

    Core::RefPtr<NGFxGUI::GuiMovieBase> m_hudMovie;
    Core::RefPtr<GuiHud> hud;
};

// The expected values follow x = (nx + 1) / 2 * width and y = (1 - ny) / 2 * height, with y
// pointing up in the input and down on the board. On the 1280 x 800 board 0.3333 gives 853.3 and
// 266.7, cut to 853 and 266. A point beyond the range is not clamped: -1.5 lands at -480.
TEST(HudProjection, AProjectedPointLandsOnTheBoardOfTheDisplayOverTheScale)
{
    struct Case {
        std::int32_t width;
        std::int32_t height;
        double scale;
        double nx;
        double ny;
        std::int32_t x;
        std::int32_t y;
    };
    // The board is 1280 x 800 at scale 1.5; 1366 / 1.25 rounds down to 1092 and 768 / 1.25 to 614.
    for (const Case& c : {Case{1920, 1200, 1.0, 0.0, 0.0, 960, 600}, Case{1920, 1200, 1.5, -1.0, 1.0, 0, 0},
                          Case{1920, 1200, 1.5, 1.0, -1.0, 1280, 800}, Case{1920, 1200, 1.5, 0.3333, 0.3333, 853, 266},
                          Case{1366, 768, 1.25, 1.0, -1.0, 1092, 614}, Case{1920, 1200, 1.0, -1.5, 1.5, -480, -300}}) {
        NGFxGUI::CGFxPlayer gui;
        gui.displayWidth = c.width;
        gui.displayHeight = c.height;
        gui.uiScale = c.scale;
        const NGFxGUI::ScreenPoint point = NGFxGUI::projectToScreen(&gui, c.nx, c.ny);
        EXPECT_EQ(point.x, c.x) << c.width << " " << c.scale << " " << c.nx;
        EXPECT_EQ(point.y, c.y) << c.height << " " << c.scale << " " << c.ny;
    }
    // Without a player the board is the full 1920 x 1200, so (1, -1) is its lower right corner.
    const NGFxGUI::ScreenPoint stage = NGFxGUI::projectToScreen(nullptr, 1.0, -1.0);
    EXPECT_EQ(stage.x, 1920);
    EXPECT_EQ(stage.y, 1200);
}

TEST_F(HudLabels, TheLabelsHideWithTheOptionOffAndOutsideTheTownView)
{
    struct Case {
        bool townView;
        bool option;
    };
    // The three combinations in which at least one condition fails; the test below takes the one
    // where both hold.
    for (const Case& c : {Case{true, false}, Case{false, true}, Case{false, false}}) {
        for (int i = 0; i < GuiHud::kBuildingLabels; ++i) {
            m_movie->instance()->setVariable(("_level0.hud." + label(i) + "._visible").c_str(), movie::Value(true));
        }
        hud->setTownView(c.townView);
        client.proxies.game().setStateFlagB(c.option);
        hud->updateBuildingLabels();
        for (int i = 0; i < GuiHud::kBuildingLabels; ++i) {
            EXPECT_FALSE(hudVisible(label(i))) << i << " town view " << c.townView << " option " << c.option;
        }
    }
}

// Both conditions hold here, so it is the lack of labelled buildings that must hide a label left
// visible and bring the count to 0.
TEST_F(HudLabels, TheTownViewWithoutLabelledBuildingsShowsNoLabel)
{
    hud->setTownView(true);
    client.proxies.game().setStateFlagB(true);
    m_movie->instance()->setVariable(("_level0.hud." + label(0) + "._visible").c_str(), movie::Value(true));
    hud->updateBuildingLabels();
    EXPECT_EQ(hud->shownLabelCount(), 0);
    EXPECT_FALSE(hudVisible(label(0)));
}

TEST_F(HudLabels, TheCitizenBubbleHidesWhenNoCitizenTalks)
{
    // The bubble must go in either view, since nobody talks in this fixture.
    for (bool townView : {true, false}) {
        m_movie->instance()->setVariable("_level0.hud.tt_citizen._visible", movie::Value(true));
        hud->setTownView(townView);
        hud->updateCitizenTooltip();
        EXPECT_FALSE(hudVisible("tt_citizen")) << townView;
    }
}

} // namespace
