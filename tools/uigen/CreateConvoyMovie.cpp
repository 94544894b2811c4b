/*
 * Writes the convoy-naming pop-up as one XML string; the writer appends to out by reference, so
 * each open needs its close before the end tag is added.
 */
#include "CreateConvoyMovie.h"

#include "ExpeditionMovieWriter.h"

std::string createConvoyMovie()
{
    using ExpeditionMovies::Writer;
    constexpr int kWidth = 480;
    constexpr int kHeight = 222;
    std::string out = "<movie width=\"1920\" height=\"1200\">\n";
    Writer w(out);
    w.title("GuiCreateConvoy");
    w.open("createconvoy", 0, 0, 1920, 1200, "class=\"GuiCreateConvoy\"");
    w.frames({"Init"});
    // Centred on the stage: (1920 - 480) / 2 = 720 and (1200 - 222) / 2 = 489.
    w.open("dialog", 720, 489, kWidth, kHeight);
    w.background(kWidth, kHeight);
    w.field("title", 20, 14, kWidth - 40, 32, 20, "#DACFBB");
    w.field("text1", 20, 56, kWidth - 40, 28, 16, "#F0E6D2");
    w.open("text_input", 60, 96, kWidth - 120, 36, "color=\"#F4E8C8\"");
    w.frames({"Init", "Normal", "Focus", "Active", "Disable"});
    // Written out here because field() cannot set the input type.
    w.line("<text name=\"textfeld\" width=\"" + std::to_string(kWidth - 120) +
           "\" height=\"36\" size=\"18\" color=\"#000000\" type=\"input\"/>");
    w.close();
    w.button("button_ok", 60, 150, 160, 44, "#C8B088", true);
    w.button("button_exit", 260, 150, 160, 44, "#C8B088", true);
    w.close();
    w.close();
    out += "</movie>\n";
    return out;
}
