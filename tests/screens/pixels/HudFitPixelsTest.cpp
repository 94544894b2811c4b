// The HUD with the overlay over it drawn as the program draws them on common displays: the GUI
// scaled for the display and the movies' viewport cut to it, the rest of the device's frame off
// screen. Every button the two screens bind and show lies inside the window and is drawn there.
#include "ScreenPixelFixture.h"
#include "screens/hud/HudScreenFixture.h"

#include "platform/movie/MovieReader.h"
#include "platform/movie/MovieView.h"
#include "screens/hud/GuiMainOverlay.h"
#include "services/gui/CGFxPlayer.h"
#include "services/gui/Crc32.h"
#include "services/gui/GuiMovieBase.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>

namespace {

using ScreenPixelTest::ScreenPicture;

// The buttons shown on the sea map, and those shown only in some states (the town view's, the
// chat's), checked wherever they are shown.
constexpr const char* kHudButtons[] = {
    "board_l.button",        "board_l.button_minus",    "board_l.button_plus",     "board_r.button",
    "board_r.button_auf_see", "board_r.button_vor_anker", "board_r.button_liste",   "board_r.minimap",
    "options_button",        "keyset.button_esc",       "keyset.button_control",   "keyset.button_tab",
    "keyset.button_k",       "keyset.button_m",         "keyset.button_b",         "keyset.button_t",
    "keyset.button_f1",      "keyset.button_f2",        "keyset.button_f3",        "keyset.button_f4",
    "keyset.button_f5"};
constexpr const char* kHudButtonsWhenShown[] = {"scroll_t.elemente.button_li", "scroll_t.elemente.button_re",
                                                "board_r.button_minimap_town", "board_r.button_minimap_world",
                                                "btn_mediterranean", "trade_button"};
constexpr const char* kOverlayButtons[] = {"button_pause", "button_fastforward", "button_superfastforward"};
constexpr const char* kOverlayButtonsWhenShown[] = {"button_chat", "button_chat_history"};

class HudFitPixels : public ScreenTest::HudScreen {
    ScreenPixelTest::EnglishStrings m_strings;

protected:
    ~HudFitPixels() override { closeMovies(); }

    // The player as the device of a display of this size leaves it: its size and the GUI's scale.
    void showOn(std::int32_t width, std::int32_t height)
    {
        player->displayWidth = width;
        player->displayHeight = height;
        player->uiScale = NGFxGUI::CGFxPlayer::uiScaleFor(width, height);
    }

    // A movie of data/ui with the screen of the class at the path, loaded as the player loads a
    // movie (the GUI's scale applied, then the screens bound); none when it does not bind.
    template <class Screen>
    Core::RefPtr<NGFxGUI::GuiMovieBase> load(const char* file, const char* path, std::int32_t layer)
    {
        const std::string text = ScreenTest::bundledMovie(file);
        movie::MovieReadResult read = movie::readMovie(text.data(), text.size());
        EXPECT_TRUE(read.movie) << file << ": " << read.error;
        if (!read.movie) {
            return {};
        }
        auto movie = Core::makeRef<NGFxGUI::GuiMovieBase>(0, layer, &client.proxies, player);
        // The texts go through the English string table, as the player's loader makes its views.
        NGFxGUI::CGFxLokaTool tables;
        movie::Loader loader;
        loader.SetTranslator(&tables);
        movie->attachView(loader.CreateInstance(read.movie));
        movie->addElement(ScreenTest::makeScreen<Screen>(path, {client.proxies, &client}).get(),
                          NGFxGUI::crc32(path));
        if (!movie->onLoaded()) {
            ADD_FAILURE() << file << " does not bind";
            movie->close();
            return {};
        }
        return movie;
    }

    void closeMovies()
    {
        for (Core::RefPtr<NGFxGUI::GuiMovieBase>* movie : {&m_overlay, &m_hud}) {
            if (*movie) {
                (*movie)->close();
                movie->reset();
            }
        }
        m_movie = nullptr;
    }

    // Each shown button's box in window pixels lies inside the window, and the pixel at its
    // centre is drawn; the buttons of `always` must be shown.
    static void expectOnScreen(const ScreenPicture& picture, const movie::MovieView& view, const std::string& root,
                               std::span<const char* const> buttons, bool always, std::int32_t width,
                               std::int32_t height, const std::string& display)
    {
        for (const char* button : buttons) {
            const std::string path = root + button;
            const std::optional<ScreenTest::StageBox> box = ScreenTest::displayBox(view, path);
            ASSERT_TRUE(box.has_value()) << path;
            if (!ScreenTest::detail::shown(view, path)) {
                EXPECT_FALSE(always) << path << " is hidden at " << display;
                continue;
            }
            EXPECT_GE(box->x, 0.0) << path << " at " << display;
            EXPECT_GE(box->y, 0.0) << path << " at " << display;
            EXPECT_LE(box->x + box->w, width) << path << " at " << display;
            EXPECT_LE(box->y + box->h, height) << path << " at " << display;
            EXPECT_NE(picture.at(box->x + box->w / 2.0, box->y + box->h / 2.0), ScreenPixelTest::kCleared)
                << path << " is not drawn at its centre at " << display;
        }
    }

    ScreenPixelTest::ScreenDevice screen;
    Core::RefPtr<NGFxGUI::GuiMovieBase> m_hud;
    Core::RefPtr<NGFxGUI::GuiMovieBase> m_overlay;
};

TEST_F(HudFitPixels, EveryShownButtonOfTheHudAndTheOverlayIsInsideTheWindowAndDrawn)
{
    ASSERT_TRUE(screen.ready());
    struct Display {
        std::int32_t width, height;
    };
    for (const Display display : {Display{1280, 720}, Display{1366, 768}, Display{1600, 900}, Display{1920, 1080},
                                  Display{1920, 1200}}) {
        const std::string size = std::to_string(display.width) + "x" + std::to_string(display.height);
        SCOPED_TRACE(size);
        showOn(display.width, display.height);
        m_hud = load<NGFxGUI::GuiHud>("GuiHud.swf", "_level0.hud", 3);
        m_overlay = load<NGFxGUI::GuiMainOverlay>("GuiMainOverlay.swf", "_level0.overlay", 5);
        ASSERT_TRUE(m_hud && m_overlay);
        m_movie = m_hud.get();
        for (int round = 0; round < 2; ++round) {
            m_hud->queue().dispatchAll();
            m_overlay->queue().dispatchAll();
            player->messageQueue().dispatchAll();
        }

        const ScreenPicture picture =
            screen.draw({m_hud->instance(), m_overlay->instance()}, "hud-" + size,
                        static_cast<UINT>(display.width), static_cast<UINT>(display.height));
        ASSERT_FALSE(picture.empty());
        if (display.width < static_cast<std::int32_t>(ScreenPixelTest::kStageWidth)) {
            EXPECT_EQ(picture.inked(display.width, 0.0, ScreenPixelTest::kStageWidth, ScreenPixelTest::kStageHeight,
                                    ScreenPixelTest::kCleared),
                      0)
                << "nothing is drawn off screen";
        }
        const movie::MovieView& hud = *m_hud->instance();
        const movie::MovieView& overlay = *m_overlay->instance();
        expectOnScreen(picture, hud, "_level0.hud.", kHudButtons, true, display.width, display.height, size);
        expectOnScreen(picture, hud, "_level0.hud.", kHudButtonsWhenShown, false, display.width, display.height,
                       size);
        expectOnScreen(picture, overlay, "_level0.overlay.", kOverlayButtons, true, display.width, display.height,
                       size);
        expectOnScreen(picture, overlay, "_level0.overlay.", kOverlayButtonsWhenShown, false, display.width,
                       display.height, size);
        closeMovies();
    }
}

} // namespace
