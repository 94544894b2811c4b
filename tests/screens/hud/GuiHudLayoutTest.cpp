// The main HUD's movie: every bound button and text field of a board lies on the 1920 x 1200
// stage as authored and on screen where the HUD places its boards for a display, and the buttons
// of one board do not overlap.
#include "support/MovieChecks.h"

#include "screens/hud/GuiHud.h"

#include <gtest/gtest.h>

namespace {

using NGFxGUI::GuiHud;

TEST(HudLayout, BoundControlsLieOnTheStageAndOnScreenAndABoardsButtonsApart)
{
    ScreenTest::expectMovieLayout(
        {"GuiHud.swf", "_level0.hud", &ScreenTest::screenOf<GuiHud>,
         {
             {"board_l.", {"button", "button_minus", "button_plus"}, {"datum", "zeit"}},
             {"scroll_t.elemente.", {"button_li", "button_re"}, {"title", "bewohner", "ansehen"}},
             {"",
              {"board_r.button", "board_r.button_auf_see", "board_r.button_vor_anker", "board_r.button_liste",
               "board_r.button_minimap_town", "board_r.button_minimap_world", "board_r.minimap", "options_button"},
              {"board_r.text_gold", "board_r.text_rang", "board_r.text_auf_see", "board_r.text_vor_anker",
               "board_r.xp_bar"}},
             {"scroll_r.elemente.",
              {"button_schiffe", "button_treckorga", "button_waren", "button_kapitaen", "button_route"},
              {"konvoi.konvoiname", "route.details.name"},
              {},
              true},
             {"",
              {"keyset.button_esc", "keyset.button_control", "keyset.button_tab", "keyset.button_k", "keyset.button_m",
               "keyset.button_b", "keyset.button_t", "keyset.button_f1", "keyset.button_f2", "keyset.button_f3",
               "keyset.button_f4", "keyset.button_f5", "btn_mediterranean"},
              {"dovar.group_video.text_untertitel"}},
         }});
}

} // namespace
