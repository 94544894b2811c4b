/*
 * Supplies the composite pieces of the sea-battle movies on top of ClipWriter's open, line, box
 * and close. The methods leave the clip depth as they found it and return the writer, so calls can
 * be chained. movieStart and movieEnd work on plain strings outside the writer and must frame its
 * output.
 */
#include "SeaBattleMovieWriter.h"

namespace seabattle {

// The position is the town's number, so the order matters as much as the spelling. townEmblem
// writes one frame for each entry, in this order.
const char* const kTownEmblems[40] = {
    "edinborough", "scarborough", "boston",   "london",    "bruegge",  "haarlem",   "groningen", "koeln",
    "bremen",      "hamburg",     "luebeck",  "rostock",   "ripen",    "flensburg", "aalborg",   "naevsted",
    "bergen",      "stavanger",   "oslo",     "stockholm", "goeteborg", "malmoe",   "alhus",     "visby",
    "stettin",     "danzig",      "thorn",    "koenigsberg", "riga",   "reval",     "helsinki",  "novgorod",
    "nimwegen",    "minden",      "berlin",   "erfurt",    "posen",    "warschau",  "breslau",   "kaunas"};

// The twenty goods come first and "leer" stands last, at index 20.
const char* const kGoodLabels[21] = {"holz",  "ziegel", "getreide", "hanf",    "wolle", "metalle", "honig",
                                     "salz",  "mwaren", "met",      "tuch",    "bier",  "fisch",   "kleidung",
                                     "kaese", "pech",   "felle",    "fleisch", "wein",  "gewuerze", "leer"};

Writer& Writer::field(const std::string& name, int x, int y, int width, int height, int size, const std::string& colour)
{
    open(name, x, y, width, height);
    line("<text name=\"textfeld\" width=\"" + std::to_string(width) + "\" height=\"" + std::to_string(height) +
         "\" size=\"" + std::to_string(size) + "\" color=\"" + colour + "\"/>");
    return close();
}

Writer& Writer::button(const std::string& name, int x, int y, int width, int height, const std::string& colour,
                       bool caption)
{
    open(name, x, y, width, height, "color=\"" + colour + "\"");
    stateFrames();
    open("button_set", 0, 0, width, height);
    stateFrames();
    if (caption) {
        // Centres the 20 high caption: a button 44 high puts it at y 12. A height below 20 would
        // give a negative position.
        field("mctext", 0, (height - 20) / 2, width, 20, 16, "#000000");
    }
    close();
    return close();
}

Writer& Writer::background(int width, int height)
{
    open("bg", 0, 0, width, height);
    box("mask", 0, 2, width, height - 4, "color=\"#2B2118\"");
    box("top", 0, 0, width, 60, "color=\"#3A2A1A\"");
    // The middle fills what the 60 high top and 24 high bottom leave, so the height must exceed
    // 84. At 782 it is 698 high and ends at 758, where the bottom starts.
    box("middle", 0, 60, width, height - 84, "color=\"#2B2118\"");
    box("bottom", 0, height - 24, width, 24, "color=\"#3A2A1A\"");
    return close();
}

Writer& Writer::townEmblem(const std::string& name, int x, int y, int size)
{
    open(name, x, y, size, size);
    open("icon", 0, 0, size, size, "color=\"#8A6A3A\"");
    std::string labels;
    for (const char* label : kTownEmblems) {
        labels += std::string("<frame label=\"") + label + "\" stop=\"1\"/>";
    }
    labels += "<frame label=\"pirat\" stop=\"1\"/>";
    line(labels);
    close();
    return close();
}

Writer& Writer::playerEmblem(const std::string& name, int x, int y, int size)
{
    open(name, x, y, size, size, "color=\"#6A4A2A\"");
    std::string frames;
    // The bound is inclusive: emblem_0 to emblem_40 are 41 frames, one more than the forty towns.
    for (int i = 0; i <= 40; ++i) {
        frames += "<frame label=\"emblem_" + std::to_string(i) + "\" stop=\"1\"/>";
    }
    line(frames);
    return close();
}

// Leaves the movie element open, so movieEnd has to follow. The name goes into the attribute
// unescaped and must hold no quotes or markup characters.
std::string movieStart(const std::string& window)
{
    // The window's name, kept for the tools that tell the movies apart; never shown.
    return "<movie width=\"1920\" height=\"1200\">\n  <clip name=\"window\" x=\"0\" y=\"0\" width=\"1\" height=\"1\" "
           "visible=\"0\">\n    <text name=\"title\" width=\"1\" height=\"1\" text=\"" +
           window + "\"/>\n  </clip>\n";
}

std::string movieEnd() { return "</movie>\n"; }

} // namespace seabattle
