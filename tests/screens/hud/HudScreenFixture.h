#pragma once
// The main HUD bound over its bundled movie, one layer below the sea battle's screens, on the
// client of the sea-battle screens' fixture.
#include "support/MovieChecks.h"
#include "screens/seabattle/SeaBattleScreenFixture.h"
#include "l10n/LoadedTable.h"
#include "platform/movie/Loader.h"
#include "screens/hud/GuiHud.h"
#include "services/gui/CGFxLokaTool.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace ScreenTest {

class HudScreen : public SeaBattleScreens {
protected:
    ~HudScreen() override { releaseHud(); }

    // Binds the HUD; what its init answered stays in initResult. With translated, the movie's
    // texts go through the string tables first, as the player's loader makes its views.
    void bindHud(bool translated = false)
    {
        const std::string text = bundledMovie("GuiHud.swf");
        m_hudMovie = Core::makeRef<NGFxGUI::GuiMovieBase>(0, 3, &client.proxies, player);
        movie::MovieReadResult result = movie::readMovie(text.data(), text.size());
        EXPECT_TRUE(result.movie) << result.error;
        if (!result.movie) {
            return;
        }
        if (translated) {
            NGFxGUI::CGFxLokaTool tables;
            movie::Loader loader;
            loader.SetTranslator(&tables);
            m_hudMovie->attachView(loader.CreateInstance(result.movie));
        } else {
            m_hudMovie->attachView(std::make_unique<movie::MovieView>(result.movie));
        }
        m_movie = m_hudMovie.get();
        hud = makeScreen<NGFxGUI::GuiHud>("_level0.hud", {client.proxies, &client});
        m_hudMovie->addElement(hud.get(), hud->key());
        initResult = hud->init();
    }
    // The HUD's clip released and the HUD and its movie gone.
    void releaseHud()
    {
        if (hud) {
            hud->releaseClip();
        }
        hud.reset();
        m_hudMovie.reset();
    }

    // The texts the right scroll's figures are written with.
    static std::vector<l10ntest::Text> panelTexts()
    {
        return {{"ID_GUI_QUESTIONMARK_SLASH_1", u"?/%1"},
                {"ID_GUI_1_SLASH_2", u"%1/%2"},
                {"ID_GUI_NUM_CAPPED", u"%1k"},
                {"ID_GUI_TEXT_COLOR", u"<font color=\"#%1\">%2</font>"},
                {"ID_GUI_KONVOI_HEALTH", u"%1%"}};
    }

    Core::RefPtr<NGFxGUI::GuiMovieBase> m_hudMovie;
    Core::RefPtr<NGFxGUI::GuiHud> hud;
    bool initResult = false;
};

} // namespace ScreenTest
