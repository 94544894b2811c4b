/*
 * Writes the sea map's small window as XML: the hidden name clip, then a panel with one text
 * button and a fixed stack of seven town rows, whose captions start out empty.
 */
#include "SeaMapMovie.h"

#include "PictureClips.h"
#include "TradeMovieWriter.h"

#include <string>

namespace {

using TradeMovieWriter::Writer;

// The list's height follows from both constants, 7 * 36 = 252. It starts at 60 and ends at 312 in
// a panel of 360, so two more rows would not fit.
constexpr int kRows = 7;
constexpr int kRowHeight = 36;

} // namespace

std::string seaMapMovie()
{
    std::string out = "<movie width=\"1920\" height=\"1200\">\n";
    Writer w(out);
    // The window's name, kept for the tools that tell the movies apart; never shown.
    w.open("window", 0, 0, 1, 1, "visible=\"0\"");
    w.line("<text name=\"title\" width=\"1\" height=\"1\" text=\"GuiSeaMap\"/>");
    w.close();
    w.open("seamap", 20, 80, 320, 360, "class=\"GuiSeaMap\"");
    w.frames({"Init"});
    w.box("bg", 0, 0, 320, 360, "color=\"#2B2118\" alpha=\"85\"");
    PictureClips::textButton(w, "button_1", 10, 10, 300, 36, "#C8B088", "#000000", 10);
    w.open("townlist", 10, 60, 300, kRows * kRowHeight);
    for (int i = 0; i < kRows; ++i) {
        // Rows are 4 lower than their spacing, which leaves a gap between them.
        w.open("list_item_" + std::to_string(i), 0, i * kRowHeight, 300, kRowHeight - 4, "color=\"#E8D8B0\"");
        w.stateFrames();
        w.open("button_set", 0, 0, 300, kRowHeight - 4);
        w.stateFrames();
        w.field("mctext", 8, 6, 284, 20, 16, "#000000");
        w.close();
        w.close();
    }
    w.close();
    w.close();
    out += "</movie>\n";
    return out;
}
