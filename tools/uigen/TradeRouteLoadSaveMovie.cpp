/*
 * Builds the XML of the saved routes' window as one string. The exported function writes a hidden
 * clip with the window's name and a dialog centred on the 1920 by 1200 stage, lets two helpers add
 * the frame and the list, then adds the picture, the name input and the buttons itself. All share
 * one Writer on the same string, so the order of calls is the order of the clips, and each open
 * needs its close before the movie's end tag.
 */
#include "TradeRouteLoadSaveMovie.h"

#include "PictureClips.h"
#include "TradeMovieWriter.h"

#include <string>

namespace {

using TradeMovieWriter::Writer;

constexpr const char* kWood = "#7A4E24";
constexpr int kRows = 12;


void background(Writer& w)
{
    w.open("bg", 0, 0, 800, 846, "color=\"#2B2118\"");
    w.field("headline", 150, 12, 440, 36, 24, "#DBBF7E");
    PictureClips::iconButton(w, "button_info", 600, 12, 40, 40, kWood, "misc/info");
    w.button("button_exit", 650, 12, 130, 40, "#C8B088", true);
    // The heads of the list's columns.
    PictureClips::tableField(w, "head_name", 30, 50, 400, 20, "ID_GUI_TRADEROUTE_COLUMN_NAME", 14, "#DACFBB");
    // A head stands in the dialog's coordinates, a row's text in the list's: 20 for the list plus
    // 430 for text_towns gives 450 here. Moving a column means changing both places.
    PictureClips::tableField(w, "head_towns", 450, 50, 120, 20, "ID_GUI_TRADEROUTE_COLUMN_STOPS", 14, "#DACFBB");
    PictureClips::tableField(w, "head_time", 590, 50, 140, 20, "ID_GUI_TRADEROUTE_COLUMN_OPTIONS", 14, "#DACFBB");
    w.box("mask", 0, 60, 800, 700);
    w.box("bottom", 0, 806, 800, 40, "color=\"#3A2A1A\"");
    w.close();
}

void routeList(Writer& w)
{
    w.open("filelist", 20, 70, 760, 630);
    // The last of the 12 rows ends at 11 * 52 + 48 = 620, inside the list's 630; more rows need a
    // taller list.
    for (int i = 0; i < kRows; ++i) {
        w.open("list_item_" + std::to_string(i), 0, i * 52, 720, 48, "color=\"#E8D8B0\"");
        w.stateFrames();
        w.open("button_set", 0, 0, 720, 48);
        w.stateFrames();
        w.field("mctext", 10, 12, 400, 24, 16, "#000000");
        w.field("text_towns", 430, 12, 120, 24, 16, "#000000");
        w.field("text_time", 570, 12, 140, 24, 16, "#000000");
        w.close();
        w.close();
    }
    TradeMovieWriter::scrollParts(w, 730, 630);
    w.close();
}

} // namespace

std::string tradeRouteLoadSaveMovie()
{
    std::string out = "<movie width=\"1920\" height=\"1200\">\n";
    Writer w(out);
    // The window's name, kept for the tools that tell the movies apart; never shown.
    w.open("window", 0, 0, 1, 1, "visible=\"0\"");
    w.line("<text name=\"title\" width=\"1\" height=\"1\" text=\"GuiTradeRouteLoadSave\"/>");
    w.close();
    w.open("loadsave", 0, 0, 1920, 1200, "class=\"GuiTradeRouteLoadSave\"");
    w.frames({"Init"});
    w.open("dialog", 560, 177, 800, 846);
    background(w);
    routeList(w);
    // Shown while no route is saved: the text above the picture, growing upwards from its bottom.
    w.open("bg_pic", 200, 380, 400, 260, "color=\"#5A4A3A\"");
    w.box("mask", 0, 0, 400, 260);
    w.box("abdeckung", 0, 240, 400, 20, "color=\"#3A2A1A\"");
    w.close();
    w.open("text_info", 100, 300, 600, 60, "color=\"#E8D8B0\"");
    w.line("<text name=\"textfeld\" width=\"600\" height=\"60\" size=\"18\" color=\"#F0E6D2\" multiline=\"1\"/>");
    w.close();
    w.open("text_name", 20, 726, 520, 40, "color=\"#F4E8C8\"");
    w.stateFrames();
    // Written as a line because Writer::field can give neither the input type nor an inset: 504
    // wide at 8 leaves 8 on both sides of the 520.
    w.line("<text name=\"textfeld\" type=\"input\" x=\"8\" y=\"8\" width=\"504\" height=\"24\" size=\"16\" "
           "color=\"#000000\"/>");
    w.close();
    w.button("button_save", 556, 726, 110, 40, "#C8B088", true);
    w.button("button_delete", 676, 726, 110, 40, "#C8B088", true);
    w.close();
    w.close();
    out += "</movie>\n";
    return out;
}
