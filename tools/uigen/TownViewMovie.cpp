#include "TownViewMovie.h"

#include "PictureClips.h"
#include "TradeMovieWriter.h"

#include <string>

namespace {

using TradeMovieWriter::Writer;

} // namespace

std::string townViewMovie()
{
    std::string out = "<movie width=\"1920\" height=\"1200\">\n";
    Writer w(out);
    // The window's name, kept for the tools that tell the movies apart; never shown.
    w.open("window", 0, 0, 1, 1, "visible=\"0\"");
    w.line("<text name=\"title\" width=\"1\" height=\"1\" text=\"GuiTownView\"/>");
    w.close();
    w.open("townview", 20, 80, 260, 152, "class=\"GuiTownView\"");
    w.frames({"Init"});
    for (int i = 0; i < 3; ++i) {
        PictureClips::textButton(w, "button_" + std::to_string(i + 1), 0, i * 52, 260, 44, "#C8B088", "#000000", 10);
    }
    w.close();
    out += "</movie>\n";
    return out;
}
