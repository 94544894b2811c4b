// The sea-battle movies: every bound button and text field of a panel lies on the 1920 x 1200
// stage as authored and on screen where its screen places it for a display, and the buttons of
// one panel do not overlap.
#include "support/MovieChecks.h"

#include "screens/seabattle/GuiHudSeaBattle.h"
#include "screens/seabattle/GuiSeabattleDialogs.h"
#include "screens/seabattle/GuiSeabattleResultDefaultDialog.h"
#include "screens/seabattle/GuiSeabattleTransfer.h"

#include <gtest/gtest.h>

namespace {

using namespace NGFxGUI;
using ScreenTest::screenOf;

// A movie's control that is moved, renamed or dropped shows up here without playing through a
// battle. A control newly bound by a screen is not covered until its name is added to the table.
TEST(SeaBattleMoviesLayout, BoundControlsLieOnTheStageAndOnScreenAndAPanelsButtonsApart)
{
    // A row gives the movie, the clip its screen sits on, the function that makes the screen, and
    // the panels. A panel is a path prefix, its buttons and emblems, and then its texts and other
    // parts. Under "_level0.transfer" the prefix "dialog." turns "button_close" into
    // "_level0.transfer.dialog.button_close". The HUD has no common dialog clip, so its prefix is
    // empty and the names carry their own board, such as "board_r.button_lock".
    const ScreenTest::MovieLayout layouts[] = {
        {"GuiSeabattleAttackDialog.swf", "_level0.seabattle_attack_dialog", &screenOf<GuiSeabattleAttackDialog>,
         {{"dialog.",
           {"button_auto", "button_manual", "button_cancel", "town_emblem", "player_emblem"},
           {"title", "mctext", "info_l_4.amount", "info_r_4.amount", "text_head_left", "text_head_right"}}}},
        {"GuiSeabattleDefendDialog.swf", "_level0.seabattle_defend_dialog", &screenOf<GuiSeabattleDefendDialog>,
         {{"dialog.", {"button_auto", "button_manual"}, {"title", "mctext"}}}},
        {"GuiSeabattleEscapeDialog.swf", "_level0.seabattle_escape_dialog", &screenOf<GuiSeabattleEscapeDialog>,
         {{"dialog.", {"button_escape"}, {"title", "mctext", "info_text"}}}},
        {"GuiSeabattleSiegeDialog.swf", "_level0.seabattle_siege_dialog", &screenOf<GuiSeabattleSiegeDialog>,
         {{"dialog.", {"button_ok", "button_cancel"}, {"title", "info_l_2.amount"}}}},
        {"GuiSeabattleResultDefaultDialog.swf", "_level0.result_default", &screenOf<GuiSeabattleResultDefaultDialog>,
         {{"dialog.",
           {"button_ok", "elements.btn_capture_info"},
           {"title", "text_info_0", "text_info_1", "goods.info_6.mctext", "elements.text_lost_ships"}}}},
        {"GuiSeabattleTransfer.swf", "_level0.transfer", &screenOf<GuiSeabattleTransfer>,
         {{"dialog.",
           {"button_close", "town_emblem", "player_emblem"},
           {"headline", "name_left", "name_right", "laderaum_right", "waren_liste.list_item_7"}}}},
        {"GuiHudSeaBattle.swf", "_level0.hud_sea", &screenOf<GuiHudSeaBattle>,
         {{"",
           {"board_r.button_surrender", "board_r.button_lock", "board_r.button_help", "board_r.minimap",
            "board_l.button_minus", "board_l.button_plus", "top_a.button_a", "top_a.button_b", "top_a.button_c",
            "top_b.button_add", "top_b.button_sub", "button_options"},
           {"board_l.zeit", "top_b.text_speed", "scroll_3.elemente.text_knoten", "ship_5.bottom.elemente.text_knoten",
            "tactic_overlay.button_tactic_4", "ammo_overlay.button_ammo_2"}}}},
    };
    // The checks sit in a helper, and a fatal gtest assertion there returns from the helper alone,
    // so a broken movie does not hide the results of those after it.
    for (const ScreenTest::MovieLayout& layout : layouts) {
        ScreenTest::expectMovieLayout(layout);
    }
}

} // namespace
