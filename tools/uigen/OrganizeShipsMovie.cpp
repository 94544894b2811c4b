/*
 * Builds the movie text for rearranging ships, captains and sailors between two sides, as one
 * string. organizeShipsMovie opens the root and the centred dialog, and the helpers append their
 * clips to that string through the Writer they are handed. Each helper closes what it opens, so
 * its coordinates count from the clip open at the call. The left and right holders, lists and
 * sailor items come from the same helpers with another name and x, and the drag image is built as
 * a list row.
 */
#include "OrganizeShipsMovie.h"

#include "ExpeditionMovieWriter.h"

#include <string>

namespace {

using ExpeditionMovies::Writer;

// Includes 28 pixels at the right that the rows leave free: a row is 272 wide, and the 24 wide
// scroll controls start at 276.
constexpr int kRowWidth = 300;
constexpr int kRowHeight = 38;

// A ship row: the type icon, the level stars, the two bars, the hit mask and the level button.
void shipRow(Writer& w, const std::string& name, int x, int y)
{
    // Two pixels less than the row pitch keep a gap: row 0 ends at 36 and row 1 starts at 38.
    w.open(name, x, y, kRowWidth - 28, kRowHeight - 2, "color=\"#E8D8B0\"");
    w.stateFrames();
    w.open("button_set", 0, 0, kRowWidth - 28, kRowHeight - 2);
    w.stateFrames();
    w.open("icon", 4, 2, 48, 32);
    w.line(IconArt::shipTypeFrames());
    w.line(IconArt::image("ships/ship2", 8, 0, 32, 32));
    w.close();
    w.open("sterne", 56, 2, 60, 12, "color=\"#C89030\"");
    w.frames({"null", "eins", "zwei", "drei", "vier", "fuenf", "sechs", "sieben", "acht", "neun"});
    w.close();
    for (const char* bar : {"bar_red", "bar_blue"}) {
        // The fifth character tells the two names apart, 'r' in "bar_red" and 'b' in "bar_blue",
        // so a renamed bar must keep that difference or it takes the other's place and colour.
        const bool red = bar[4] == 'r';
        w.open(bar, 130, red ? 6 : 20, 93, 10, red ? "color=\"#A04040\"" : "color=\"#4060A0\"");
        w.box("mask", 0, 0, 93, 10);
        w.close();
    }
    w.iconButton("cannon", 232, 4, 28, 28, "#7A4E24", "misc/cannon");
    w.open("button_mask", 0, 0, kRowWidth - 28, kRowHeight - 2, "alpha=\"0\"");
    w.stateFrames();
    w.open("button_set", 0, 0, kRowWidth - 28, kRowHeight - 2);
    w.stateFrames();
    // These four closes end the inner button_set, button_mask, the outer button_set and the row,
    // in that order.
    w.close();
    w.close();
    w.close();
    w.close();
}

void shipList(Writer& w, const std::string& name, int x)
{
    // Eight rows of 38 make 304, so a list spans 150 to 454 in the dialog and ends above the
    // captain group at 470.
    const int height = 8 * kRowHeight;
    w.open(name, x, 150, kRowWidth, height, "color=\"#D8C8A0\"");
    for (int i = 0; i < 8; ++i) {
        shipRow(w, "list_item_" + std::to_string(i), 0, i * kRowHeight);
    }
    w.box("marker", 0, 0, kRowWidth - 28, 2, "color=\"#D04020\" visible=\"0\"");
    w.iconButton("control_scrollup", kRowWidth - 24, 0, 24, 24, "#7A4E24", "arrows/up");
    w.iconButton("control_scrolldown", kRowWidth - 24, height - 24, 24, 24, "#7A4E24", "arrows/down");
    // The track fills what the two arrows leave: 304 - 48 = 256 pixels, from 24 to 280, where the
    // down arrow starts.
    w.open("control_scrollbar", kRowWidth - 24, 24, 24, height - 48, "color=\"#7A4E24\"");
    w.stateFrames();
    w.open("button_set", 0, 0, 24, height - 48);
    w.stateFrames();
    w.box("hitmask", 0, 0, 24, 40);
    w.close();
    w.close();
    w.button("control_wheel", 0, 0, kRowWidth - 28, height, "#D8C8A0");
    w.close();
}

void holder(Writer& w, const std::string& name, int x)
{
    w.open(name, x, 96, kRowWidth, 48, "color=\"#3A2A1A\"");
    w.line(IconArt::frames({{"konvoi", "hud/convoy"}, {"stadt", "towns/port"}, {"treck", "ships/cart"}}));
    w.line(IconArt::image("hud/convoy", 8, 4, 40, 40));
    w.field("name", 52, 12, kRowWidth - 60, 24, 18, "#DACFBB");
    w.box("fass", 8, 8, 32, 32, "color=\"#8A6A3A\"");
    w.close();
}

void sailorItem(Writer& w, const std::string& name, int x)
{
    w.open(name, x, 0, 100, 36, "color=\"#E8D8B0\"");
    w.stateFrames();
    w.open("button_set", 0, 0, 100, 36);
    w.stateFrames();
    w.picture("icon_soldier", 4, 4, 28, 28, "misc/sailors");
    w.field("mctext", 36, 8, 60, 20, 16, "#000000");
    w.close();
    w.close();
}

} // namespace

std::string organizeShipsMovie()
{
    constexpr int kWidth = 700;
    constexpr int kHeight = 660;
    std::string out = "<movie width=\"1920\" height=\"1200\">\n";
    Writer w(out);
    w.title("GuiOrganizeShips");
    w.open("organize_ships", 0, 0, 1920, 1200, "class=\"GuiOrganizeShips\"");
    w.frames({"Init"});
    w.open("dialog", 610, 270, kWidth, kHeight);
    w.open("bg", 0, 0, kWidth, kHeight);
    w.box("mask", 0, 0, kWidth, kHeight - 4, "color=\"#2B2118\"");
    w.box("middle", 0, 60, kWidth, kHeight - 84, "color=\"#3A2C20\"");
    w.box("bottom", 0, kHeight - 24, kWidth, 24, "color=\"#2B2118\"");
    w.field("headline", 150, 12, 400, 36, 24, "#DBBF7E");
    w.iconButton("button_exit", kWidth - 52, 12, 40, 40, "#7A4E24", "misc/close");
    w.iconButton("button_info", kWidth - 100, 12, 40, 40, "#7A4E24", "misc/info");
    w.close();
    // The dark hint stands on a light panel.
    w.box("panel_info", 30, 60, kWidth - 60, 28, "color=\"#E8D8B0\"");
    w.field("info", 30, 60, kWidth - 60, 28, 14, "#000000");
    holder(w, "icon_links", 30);
    // Mirrors the left column's margin of 30: 700 - 30 - 300 = 370, so the column ends at 670.
    holder(w, "icon_rechts", kWidth - 30 - kRowWidth);
    shipList(w, "liste_links", 30);
    shipList(w, "liste_rechts", kWidth - 30 - kRowWidth);
    w.open("group_captain", 30, 470, kWidth - 60, 60);
    w.picture("icon_captain_left", 0, 8, 44, 44, "misc/captain");
    w.field("text_left", 52, 20, 200, 24, 16, "#F0E6D2");
    w.iconButton("control_left", 262, 14, 52, 32, "#7A4E24", "arrows/left");
    w.iconButton("control_right", 326, 14, 52, 32, "#7A4E24", "arrows/right");
    w.field("text_right", 388, 20, 200, 24, 16, "#F0E6D2");
    w.picture("icon_captain_right", 596, 8, 44, 44, "misc/captain");
    w.close();
    w.open("sailor_control", 60, 544, kWidth - 120, 64);
    sailorItem(w, "control_itemleft", 0);
    w.iconButton("control_scrollleft", 150, 0, 40, 36, "#7A4E24", "arrows/left");
    w.iconButton("control_scrollright", 390, 0, 40, 36, "#7A4E24", "arrows/right");
    // Counted from sailor_control, which is 580 wide: 700 - 220 = 480, and the 100 wide item ends
    // flush with its right edge.
    sailorItem(w, "control_itemright", kWidth - 220);
    w.field("text_max_left", 0, 40, 140, 20, 14, "#F0E6D2");
    w.field("text_max_right", kWidth - 260, 40, 140, 20, 14, "#F0E6D2");
    w.close();
    shipRow(w, "drag_element", 0, 0);
    w.close();
    w.close();
    out += "</movie>\n";
    return out;
}
