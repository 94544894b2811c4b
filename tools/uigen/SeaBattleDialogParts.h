#pragma once
// Parts of the sea-battle dialogs and the transfer window: the emblems drawn as pictures of the
// icon set (the same clips and frame labels as the writer's emblems, each frame showing its
// picture) and the dialogs' background with a light body for their dark texts.
#include "IconArt.h"
#include "SeaBattleMovieWriter.h"

#include <string>

namespace seabattle {

// A town's emblem: the town, or the pirates' flag ("pirat").
inline void townEmblemPicture(Writer& w, const std::string& name, int x, int y, int size)
{
    w.open(name, x, y, size, size);
    w.open("icon", 0, 0, size, size);
    // A town's frame shows the town as placed; the pirates' frame changes the picture.
    std::string labels;
    for (const char* town : kTownEmblems) {
        labels += std::string("<frame label=\"") + town + "\" stop=\"1\"/>";
    }
    w.line(labels + IconArt::frames({{"pirat", "misc/pirate"}}));
    w.line(IconArt::image("towns/town", 0, 0, size, size));
    w.close();
    w.close();
}

// The player's emblem: the home town's (one numbered frame per home town and one for none).
inline void playerEmblemPicture(Writer& w, const std::string& name, int x, int y, int size)
{
    w.open(name, x, y, size, size);
    std::string frames;
    for (int i = 0; i <= 40; ++i) {
        frames += "<frame label=\"emblem_" + std::to_string(i) + "\" stop=\"1\"/>";
    }
    w.line(frames);
    w.line(IconArt::image("towns/capital", 0, 0, size, size));
    w.close();
}

// The dialog background: dark top and bottom pieces around a light body (the "middle" the screens
// stretch), on which the dialogs' dark texts, figures and buttons stand.
inline void lightBodyBackground(Writer& w, int width, int height)
{
    w.open("bg", 0, 0, width, height);
    w.box("mask", 0, 2, width, height - 4, "color=\"#2B2118\"");
    w.box("top", 0, 0, width, 60, "color=\"#3A2A1A\"");
    w.box("middle", 0, 60, width, height - 84, "color=\"#E8D8B0\"");
    w.box("bottom", 0, height - 24, width, 24, "color=\"#3A2A1A\"");
    w.close();
}

} // namespace seabattle
