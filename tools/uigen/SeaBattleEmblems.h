#pragma once
// The emblems of the sea-battle dialogs and the transfer window drawn as pictures of the icon set:
// the same clips and frame labels as the writer's emblems, each frame showing its picture.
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

} // namespace seabattle
