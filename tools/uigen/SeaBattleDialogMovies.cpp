/*
 * Builds the sea-battle pop-ups as movie text, one string per call. The attack, defend, escape and
 * siege functions only choose names, buttons and the number of left figures, and hand them to
 * decision, which lays out the shared dialog; the result dialog has a layout of its own. In both,
 * the movie's start goes into the string before the Writer adds clips, and the end follows once
 * the dialog and root are closed.
 */
#include "SeaBattleDialogMovies.h"

#include "IconArt.h"
#include "SeaBattleDialogParts.h"
#include "SeaBattleMovieWriter.h"

#include <vector>

namespace {

using seabattle::Writer;

// The decision dialogs' height: the text, the emblems and four rows of figures above the buttons.
constexpr int kDecisionHeight = 460;

// A choice button's clip name and its left edge within the dialog; width, height and y are the
// same for all and set in decision.
struct Button {
    const char* name;
    int x;
};

// One figure: its icon (a tooltip clip whose inner icon has the figures' labels) and amount.
void figure(Writer& w, const std::string& name, int x, int y)
{
    w.open(name, x, y, 200, 40);
    w.open("icon", 0, 0, 36, 36);
    w.open("icon", 0, 0, 36, 36);
    w.line(IconArt::frames({{"battleship", "ships/ship4"}, {"tradeship", "ships/ship2"}, {"canons", "misc/cannon"},
                            {"crew", "misc/sailors"}, {"town", "towns/town"}, {"population", "misc/people"}}));
    // The picture as first placed, the same one the "battleship" frame sets.
    w.line(IconArt::image("ships/ship4", 0, 0, 36, 36));
    w.close();
    w.close();
    w.field("amount", 44, 8, 140, 24);
    w.close();
}

// Lays out a decision dialog centred on the 1920 x 1200 stage. Only the buttons and background
// follow the height; texts, emblems and figures have fixed y positions, so a lower dialog would
// push the buttons up into the figures.
std::string decision(const char* window, const char* root, const char* screen, int height,
                     const std::vector<Button>& buttons, int leftFigures, bool info)
{
    constexpr int kWidth = 640;
    std::string out = seabattle::movieStart(window);
    Writer w(out);
    w.open(root, 0, 0, 1920, 1200, std::string("class=\"") + screen + "\"");
    w.frames({"Init"});
    w.open("dialog", (1920 - kWidth) / 2, (1200 - height) / 2, kWidth, height);
    seabattle::lightBodyBackground(w, kWidth, height);
    w.field("title", 80, 14, 480, 36, 24, "#DACFBB");
    w.field("mctext", 40, 64, 560, 66);
    seabattle::townEmblemPicture(w, "town_emblem", 40, 140, 64);
    seabattle::playerEmblemPicture(w, "player_emblem", kWidth - 104, 140, 64);
    w.field("text_head_left", 110, 150, 200, 28);
    w.field("text_head_right", 330, 150, 200, 28);
    for (int i = 0; i < 4; ++i) {
        // The right side gets its four figures regardless, while the left stops early: with 2,
        // only info_l_1 and info_l_2 exist. Clip names count from 1, the loop from 0.
        if (i < leftFigures) {
            figure(w, "info_l_" + std::to_string(i + 1), 60, 208 + i * 40);
        }
        figure(w, "info_r_" + std::to_string(i + 1), 360, 208 + i * 40);
    }
    if (info) {
        w.field("info_text", 40, 132, 560, 20, 14);
    }
    // At height 460 the buttons start at 376, just below the fourth figure row, which ends at 328
    // + 40 = 368.
    for (const Button& button : buttons) {
        // Wide enough for the longest caption, German's "Automatische Schlacht".
        w.button(button.name, button.x, height - 84, 200, 44, "#C8B088", true);
    }
    w.close();
    w.close();
    out += seabattle::movieEnd();
    return out;
}

} // namespace

std::string seaBattleAttackMovie()
{
    // Three 200 wide buttons fit the 640 wide dialog with gaps of 6 and margins of 14: 14 to 214,
    // 220 to 420, 426 to 626.
    return decision("GuiSeabattleAttackDialog", "seabattle_attack_dialog", "GuiSeabattleAttackDialog", kDecisionHeight,
                    {{"button_auto", 14}, {"button_manual", 220}, {"button_cancel", 426}}, 4, false);
}

std::string seaBattleDefendMovie()
{
    return decision("GuiSeabattleDefendDialog", "seabattle_defend_dialog", "GuiSeabattleDefendDialog", kDecisionHeight,
                    {{"button_auto", 100}, {"button_manual", 340}}, 4, false);
}

std::string seaBattleEscapeMovie()
{
    return decision("GuiSeabattleEscapeDialog", "seabattle_escape_dialog", "GuiSeabattleEscapeDialog", kDecisionHeight,
                    {{"button_escape", 220}}, 4, true);
}

std::string seaBattleSiegeMovie()
{
    return decision("GuiSeabattleSiegeDialog", "seabattle_siege_dialog", "GuiSeabattleSiegeDialog", kDecisionHeight,
                    {{"button_ok", 100}, {"button_cancel", 340}}, 2, false);
}

std::string seaBattleResultMovie()
{
    constexpr int kWidth = 640;
    constexpr int kHeight = 560;
    std::string out = seabattle::movieStart("GuiSeabattleResultDefaultDialog");
    Writer w(out);
    w.open("result_default", 0, 0, 1920, 1200, "class=\"GuiSeabattleResultDefaultDialog\"");
    w.frames({"Init"});
    w.open("dialog", (1920 - kWidth) / 2, (1200 - kHeight) / 2, kWidth, kHeight);
    seabattle::lightBodyBackground(w, kWidth, kHeight);
    w.field("title", 80, 14, 480, 36, 24, "#DACFBB");
    seabattle::townEmblemPicture(w, "town_emblem", 24, 14, 48);
    seabattle::playerEmblemPicture(w, "player_emblem", kWidth - 72, 14, 48);
    w.field("text_info_0", 40, 70, 560, 40);
    w.open("elements", 40, 135, 560, 120);
    // The light title of the figures stands on a dark bar of its own.
    w.box("title_bar", 0, 0, 560, 30, "color=\"#3A2A1A\"");
    // Shares its name with the dialog's headline but lies inside "elements", so the parent clip
    // tells them apart.
    w.field("title", 0, 0, 560, 30, 20, "#DACFBB");
    w.field("title_captured_ships", 0, 40, 380, 24);
    w.field("text_captured_ships", 390, 40, 80, 24);
    w.field("title_lost_ships", 0, 76, 380, 24);
    w.field("text_lost_ships", 390, 76, 80, 24);
    w.open("btn_capture_info", 500, 38, 28, 28, "color=\"#7A4E24\"");
    w.stateFrames();
    w.open("button_set", 0, 0, 28, 28);
    w.stateFrames();
    w.line(IconArt::image("misc/info", 3, 3, 22, 22));
    w.close();
    w.close();
    w.close();
    w.field("text_info_1", 40, 266, 560, 40);
    w.open("goods", 80, 320, 480, 130);
    for (int i = 0; i < 6; ++i) {
        // Fills two columns row by row: i = 3 gives info_4 at x 240, y 42, and i = 5 gives info_6
        // at x 240, y 84, ending at 124 within the 130 high clip.
        w.open("info_" + std::to_string(i + 1), (i % 2) * 240, (i / 2) * 42, 230, 40);
        w.open("icon", 0, 0, 40, 40);
        w.open("button_set", 0, 0, 40, 40);
        w.open("icon", 0, 0, 40, 40);
        w.line(IconArt::goodsFrames());
        // Places the empty cell's picture, which stands until a frame for a good is shown.
        w.line(IconArt::image("goods/leer", 0, 0, 40, 40));
        w.close();
        // Belongs to button_set, beside the inner icon, so the goods' frames of that icon do not
        // contain it.
        w.box("prod", 30, 0, 10, 10, "color=\"#40A040\"");
        w.close();
        w.close();
        w.field("mctext", 48, 8, 170, 24);
        w.close();
    }
    w.close();
    w.button("button_ok", 220, 480, 200, 44, "#C8B088", true);
    w.close();
    w.close();
    out += seabattle::movieEnd();
    return out;
}
