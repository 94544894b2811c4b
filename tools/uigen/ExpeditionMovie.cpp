/*
 * Builds the expedition window as one XML string. expeditionMovie opens the stage and the dialog,
 * then hands its writer to mapElement and townList, which add their clips inside whatever is open
 * at that moment. Each helper closes all it opens, so the nesting and the indentation are right
 * again for the next call. Positions count from the enclosing clip, and clips written later lie
 * over earlier ones.
 */
#include "ExpeditionMovie.h"

#include "ExpeditionMovieWriter.h"

#include <cstdio>

namespace {

using ExpeditionMovies::Writer;

constexpr int kDialogWidth = 605;
constexpr int kDialogHeight = 780;
constexpr int kMapWidth = 537;
constexpr int kMapHeight = 251;

// The map element: the picture sits at (1, 119) inside it.
void mapElement(Writer& w)
{
    w.open("expedition", 30, 60, 545, 540);
    w.field("headline", 0, 0, 495, 32, 22, "#DACFBB");
    w.iconButton("button_info", 505, 0, 36, 36, "#7A4E24", "misc/info");
    // The dark texts stand on light panels.
    w.box("panel_info", 0, 38, 545, 76, "color=\"#E8D8B0\"");
    w.multilineField("text_info", 4, 40, 537, 72, 14, "#000000");
    w.open("group_map", 1, 119, kMapWidth, kMapHeight);
    w.open("map_overlay", 0, 0, kMapWidth, kMapHeight);
    w.image("picture", "img://3d/mediterranean", kMapWidth, kMapHeight);
    w.close();
    w.box("coastline", 0, 0, kMapWidth, kMapHeight);
    // Same place and size as group_map, so the two must move together.
    w.close();
    // The coast area over the picture, seen through.
    w.open("button_coast", 1, 119, kMapWidth, kMapHeight, "alpha=\"0\"");
    w.stateFrames();
    w.open("button_set", 0, 0, kMapWidth, kMapHeight);
    w.stateFrames();
    w.close();
    w.close();
    // Written after button_coast, whose area they share, so that they lie over it. The names run
    // from town_00 to town_05, at x = 20, 100 and so on up to 420.
    for (int i = 0; i < 6; ++i) {
        char name[16];
        std::snprintf(name, sizeof name, "town_%02d", i);
        w.iconButton(name, 20 + 80 * i, 130, 20, 20, "#C89030", "towns/port");
    }
    w.box("icon_marker", 0, 0, 16, 16, "color=\"#D04020\"");
    w.box("icon_highlight", 0, 0, 16, 16, "color=\"#F0D060\"");
    w.field("text_name", 0, 380, 545, 28, 20, "#DACFBB");
    w.box("panel_town", 0, 412, 545, 128, "color=\"#E8D8B0\"");
    w.multilineField("text_unknown_region", 4, 414, 537, 100, 14, "#000000");
    // Takes the same place as text_unknown_region, both on panel_town.
    w.open("group_towninfo", 0, 414, 545, 126);
    w.field("text_found", 0, 0, 150, 24, 14, "#000000");
    w.field("text_founder", 160, 0, 385, 24, 14, "#000000");
    w.field("text_size", 0, 28, 150, 24, 14, "#000000");
    w.open("icon_sterne", 160, 28, 120, 24, "color=\"#C89030\"");
    w.frames({"eins", "zwei", "drei", "vier", "fuenf"});
    w.close();
    w.field("text_buy", 0, 58, 250, 20, 14, "#000000");
    w.goodIcon("icon_ware_buy_1", 0, 80, 44);
    w.goodIcon("icon_ware_buy_2", 52, 80, 44);
    w.field("text_sell", 290, 58, 250, 20, 14, "#000000");
    w.goodIcon("icon_ware_sell_1", 290, 80, 44);
    w.goodIcon("icon_ware_sell_2", 342, 80, 44);
    w.close();
    w.close();
}

// The pull-down list of the return towns: its arrows, the shown entry and the list of 20 rows,
// which opens upwards.
void townList(Writer& w)
{
    w.open("towns", 30, 646, 545, 36);
    w.iconButton("control_scrollleft", 0, 0, 32, 36, "#7A4E24", "arrows/left");
    w.button("control_listitem", 36, 0, 473, 36, "#E8D8B0", true);
    w.iconButton("control_scrollright", 513, 0, 32, 36, "#7A4E24", "arrows/right");
    // The height is 20 rows of 22, so 440; y = -444 ends the list 4 above the shown entry. A
    // change of row count or row height needs both numbers changed.
    w.open("control_list", 36, -444, 473, 440, "color=\"#E8D8B0\"");
    w.listRows(20, 473, 22);
    w.close();
    w.close();
}

} // namespace

std::string expeditionMovie()
{
    std::string out = "<movie width=\"1920\" height=\"1200\">\n";
    Writer w(out);
    w.title("GuiExpedition");
    w.open("expedition", 0, 0, 1920, 1200, "class=\"GuiExpedition\"");
    w.frames({"Init"});
    // Centred on the stage: (1920 - 605) / 2 gives 657, rounded down, and (1200 - 780) / 2 = 210.
    w.open("dialog", 657, 210, kDialogWidth, kDialogHeight);
    w.background(kDialogWidth, kDialogHeight);
    mapElement(w);
    w.box("panel_return", 30, 606, 545, 36, "color=\"#E8D8B0\"");
    w.field("text_return_town", 30, 606, 545, 36, 16, "#F0E6D2");
    // Comes after the map element because the list reaches up to 646 - 444 = 202 in the dialog and
    // has to lie over the map.
    townList(w);
    w.button("button_ok", 120, 700, 160, 44, "#C8B088", true);
    w.button("button_cancel", 325, 700, 160, 44, "#C8B088", true);
    w.close();
    w.close();
    out += "</movie>\n";
    return out;
}
