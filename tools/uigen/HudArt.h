#pragma once
// The pictures and captions of the HUD's movies (the main HUD, the sea-battle HUD and the main
// overlay): icon images of the GUI's icon set inside buttons and icon clips, icon clips whose
// frames each show their own picture, and captions read from the string tables. The helpers take
// any of the movies' clip writers.
#include "MovieIcons.h"

#include <algorithm>
#include <initializer_list>
#include <string>
#include <utility>

namespace HudArt {

using MovieIcons::groupFrames;

// The file of an icon of the set: "ui/icons/<group>/<id>.png".
inline std::string iconFile(const std::string& icon) { return MovieIcons::iconSource(icon); }

// The light text of captions on the dark faces.
inline constexpr const char* kLightText = "#F4E6C4";

// The image "pic" of the icon, at x, y and of the given size.
template <class W>
void picture(W& w, const std::string& icon, int x, int y, int width, int height)
{
    w.line(MovieIcons::image(icon, x, y, width, height));
}

// The icon centred in a box of the given size, as large as fits with the margin on each side.
template <class W>
void centredPicture(W& w, const std::string& icon, int width, int height, int margin)
{
    const int side = std::max(1, std::min(width, height) - 2 * margin);
    picture(w, icon, (width - side) / 2, (height - side) / 2, side, side);
}

// A clip showing only the icon, filling its box.
template <class W>
void iconClip(W& w, const std::string& name, const std::string& icon, int x, int y, int width, int height,
              const std::string& extra = "")
{
    w.open(name, x, y, width, height, extra);
    picture(w, icon, 0, 0, width, height);
    w.close();
}

// One stop frame per (label, icon) pair: each frame shows its own icon in the clip's "pic".
inline std::string pictureFrames(std::initializer_list<std::pair<const char*, const char*>> frames)
{
    std::string text;
    for (const auto& [label, icon] : frames) {
        text += MovieIcons::iconFrame(label, icon);
    }
    return text;
}

// A text the string tables give, centred in the box; the movie shows the table's text for the id.
template <class W>
void caption(W& w, const std::string& name, const std::string& textId, int x, int y, int width, int height, int size,
             const std::string& colour)
{
    w.line(MovieIcons::caption(name, textId, x, y, width, height, size, colour));
}

// A button with its faces whose state clip shows the icon, a margin in from its edges.
template <class W>
void iconButton(W& w, const std::string& name, int x, int y, int width, int height, const std::string& colour,
                const std::string& icon, int margin = 4)
{
    w.open(name, x, y, width, height, "color=\"" + colour + "\"");
    w.stateFrames();
    w.open("button_set", 0, 0, width, height);
    w.stateFrames();
    centredPicture(w, icon, width, height, margin);
    w.close();
    w.close();
}

// A button with its faces whose state clip holds the caption field "mctext" the screen writes its
// label into, in dark text: the face is light.
template <class W>
void labelledButton(W& w, const std::string& name, int x, int y, int width, int height, const std::string& colour,
                    int size = 16)
{
    w.open(name, x, y, width, height, "color=\"" + colour + "\"");
    w.stateFrames();
    w.open("button_set", 0, 0, width, height);
    w.stateFrames();
    w.open("mctext", 2, (height - size - 6) / 2, width - 4, size + 6);
    w.line("<text name=\"textfeld\" width=\"" + std::to_string(width - 4) + "\" height=\"" + std::to_string(size + 6) +
           "\" size=\"" + std::to_string(size) + "\" align=\"center\" color=\"#000000\"/>");
    w.close();
    w.close();
    w.close();
}

// A button with its faces whose state clip shows a caption of the string tables.
template <class W>
void captionButton(W& w, const std::string& name, int x, int y, int width, int height, const std::string& colour,
                   const std::string& textId, int size, const std::string& textColour)
{
    w.open(name, x, y, width, height, "color=\"" + colour + "\"");
    w.stateFrames();
    w.open("button_set", 0, 0, width, height);
    w.stateFrames();
    caption(w, "caption", textId, 2, 2, width - 4, height - 4, size, textColour);
    w.close();
    w.close();
}

} // namespace HudArt
