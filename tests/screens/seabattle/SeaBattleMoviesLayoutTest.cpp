// The sea-battle movies as authored: every bound button and text field of a panel lies on the
// 1920 x 1200 stage, and the buttons of one panel do not overlap.
#include "support/MovieChecks.h"
#include "platform/movie/MovieReader.h"
#include "platform/movie/MovieView.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

using Box = ScreenTest::StageBox;

Box globalBox(const movie::MovieView& view, const std::string& path) { return ScreenTest::stageBox(view, path); }

struct Panel {
    const char* movie;
    std::string root;
    std::vector<std::string> buttons; // must not overlap
    std::vector<std::string> fields;  // only on the stage
};

TEST(SeaBattleMoviesLayout, BoundControlsLieOnTheStageAndAPanelsButtonsDoNotOverlap)
{
    const std::string attack = "_level0.seabattle_attack_dialog.dialog.";
    const std::string siege = "_level0.seabattle_siege_dialog.dialog.";
    const std::string result = "_level0.result_default.dialog.";
    const std::string transfer = "_level0.transfer.dialog.";
    const std::string hud = "_level0.hud_sea.";
    const Panel panels[] = {
        {"GuiSeabattleAttackDialog", attack,
         {"button_auto", "button_manual", "button_cancel", "town_emblem", "player_emblem"},
         {"title", "mctext", "info_l_4.amount", "info_r_4.amount", "text_head_left", "text_head_right"}},
        {"GuiSeabattleDefendDialog", "_level0.seabattle_defend_dialog.dialog.", {"button_auto", "button_manual"},
         {"title", "mctext"}},
        {"GuiSeabattleEscapeDialog", "_level0.seabattle_escape_dialog.dialog.", {"button_escape"},
         {"title", "mctext", "info_text"}},
        {"GuiSeabattleSiegeDialog", siege, {"button_ok", "button_cancel"}, {"title", "info_l_2.amount"}},
        {"GuiSeabattleResultDefaultDialog", result, {"button_ok", "elements.btn_capture_info"},
         {"title", "text_info_0", "text_info_1", "goods.info_6.mctext", "elements.text_lost_ships"}},
        {"GuiSeabattleTransfer", transfer, {"button_close", "town_emblem", "player_emblem"},
         {"headline", "name_left", "name_right", "laderaum_right", "waren_liste.list_item_7"}},
        {"GuiHudSeaBattle", hud, {"board_r.button_surrender", "board_r.button_lock", "board_r.button_help",
                                  "board_r.minimap", "board_l.button_minus", "board_l.button_plus",
                                  "top_a.button_a", "top_a.button_b", "top_a.button_c", "top_b.button_add",
                                  "top_b.button_sub", "button_options"},
         {"board_l.zeit", "top_b.text_speed", "scroll_3.elemente.text_knoten", "ship_5.bottom.elemente.text_knoten",
          "tactic_overlay.button_tactic_4", "ammo_overlay.button_ammo_2"}},
    };
    for (const Panel& panel : panels) {
        std::ifstream in(std::string(MERCHANT_SOURCE_DIR) + "/data/ui/" + panel.movie + ".swf", std::ios::binary);
        const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        movie::MovieReadResult read = movie::readMovie(text.data(), text.size());
        ASSERT_TRUE(read.movie) << panel.movie << ": " << read.error;
        const movie::MovieView view(read.movie);
        std::vector<Box> buttons;
        for (const std::string& path : panel.buttons) {
            buttons.push_back(globalBox(view, panel.root + path));
        }
        std::vector<Box> all = buttons;
        for (const std::string& path : panel.fields) {
            all.push_back(globalBox(view, panel.root + path));
        }
        ScreenTest::expectOnStage(all);
        ScreenTest::expectApart(buttons);
    }
}

} // namespace
