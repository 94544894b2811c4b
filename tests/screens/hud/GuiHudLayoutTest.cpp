// The main HUD's movie as authored: every bound button and text field of a board lies on the
// 1920 x 1200 stage, and the buttons of one board do not overlap.
#include "support/MovieChecks.h"
#include "platform/movie/MovieReader.h"
#include "platform/movie/MovieView.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Box = ScreenTest::StageBox;

Box globalBox(const movie::MovieView& view, const std::string& path) { return ScreenTest::stageBox(view, path); }

struct Board {
    std::vector<std::string> buttons; // must not overlap
    std::vector<std::string> fields;  // only on the stage
};

TEST(HudLayout, BoundControlsLieOnTheStageAndABoardsButtonsDoNotOverlap)
{
    const std::string text = ScreenTest::bundledMovie("GuiHud.swf");
    movie::MovieReadResult read = movie::readMovie(text.data(), text.size());
    ASSERT_TRUE(read.movie) << read.error;
    const movie::MovieView view(read.movie);
    const Board boards[] = {
        {{"board_l.button", "board_l.button_minus", "board_l.button_plus"}, {"board_l.datum", "board_l.zeit"}},
        {{"scroll_t.elemente.button_li", "scroll_t.elemente.button_re"},
         {"scroll_t.elemente.title", "scroll_t.elemente.bewohner", "scroll_t.elemente.ansehen"}},
        {{"board_r.button", "board_r.button_auf_see", "board_r.button_vor_anker", "board_r.button_liste",
          "board_r.button_minimap_town", "board_r.button_minimap_world", "board_r.minimap", "options_button"},
         {"board_r.text_gold", "board_r.text_rang", "board_r.text_auf_see", "board_r.text_vor_anker",
          "board_r.xp_bar"}},
        {{"scroll_r.elemente.button_schiffe", "scroll_r.elemente.button_treckorga", "scroll_r.elemente.button_waren",
          "scroll_r.elemente.button_kapitaen", "scroll_r.elemente.button_route"},
         {"scroll_r.elemente.konvoi.konvoiname", "scroll_r.elemente.route.details.name"}},
        {{"keyset.button_esc", "keyset.button_control", "keyset.button_tab", "keyset.button_k", "keyset.button_m",
          "keyset.button_b", "keyset.button_t", "keyset.button_f1", "keyset.button_f2", "keyset.button_f3",
          "keyset.button_f4", "keyset.button_f5", "btn_mediterranean"},
         {"dovar.group_video.text_untertitel"}},
    };
    for (const Board& board : boards) {
        std::vector<Box> buttons;
        for (const std::string& path : board.buttons) {
            buttons.push_back(globalBox(view, "_level0.hud." + path));
        }
        std::vector<Box> all = buttons;
        for (const std::string& path : board.fields) {
            all.push_back(globalBox(view, "_level0.hud." + path));
        }
        ScreenTest::expectOnStage(all);
        ScreenTest::expectApart(buttons);
    }
}

} // namespace
