#pragma once
// Pictures and authored captions of the logbook's, the trade routes' and the generated windows'
// movies, written through any ClipWriter: an icon is a clip holding the image "pic" of the icon
// set (ui/icons/<group>/<id>.png); an icon clip with frames shows one picture a frame; a caption
// is a text of the string tables ("<$ID_...>").
#include "MovieIcons.h"

#include <algorithm>
#include <cstddef>
#include <string>
#include <utility>
#include <vector>

namespace PictureClips {

using MovieIcons::iconSource;

// The image "pic" of the icon in the box.
inline std::string picture(const std::string& icon, int x, int y, int width, int height)
{
    return MovieIcons::image(icon, x, y, width, height);
}

// A text of the string tables: "&lt;$ID&gt;" as the file holds it.
inline std::string tableText(const std::string& id) { return "&lt;$" + id + "&gt;"; }

// A frame for each label, each a stop frame that shows its icon as "pic" ("" for none: the
// picture hidden).
using LabelledIcons = std::vector<std::pair<std::string, std::string>>;
inline std::string pictureFrames(const LabelledIcons& frames)
{
    std::string text;
    for (const auto& [label, icon] : frames) {
        text += MovieIcons::iconFrame(label, icon);
    }
    return text;
}

// An icon clip: the picture filling the clip.
template <class Writer>
void icon(Writer& w, const std::string& name, int x, int y, int width, int height, const std::string& icon,
          const std::string& extra = "")
{
    w.open(name, x, y, width, height, extra);
    w.line(picture(icon, 0, 0, width, height));
    w.close();
}

// An icon clip whose frames show the labels' icons, the first one's as the file places it.
template <class Writer>
void labelledIcon(Writer& w, const std::string& name, int x, int y, int width, int height, const LabelledIcons& frames,
                  const std::string& extra = "")
{
    w.open(name, x, y, width, height, extra);
    w.line(pictureFrames(frames));
    std::string first;
    for (const auto& frame : frames) {
        if (!frame.second.empty()) {
            first = frame.second;
            break;
        }
    }
    w.line(picture(first, 0, 0, width, height));
    w.close();
}

// A button in the colour whose state clip shows the icon inside its border.
template <class Writer>
void iconButton(Writer& w, const std::string& name, int x, int y, int width, int height, const std::string& colour,
                const std::string& icon)
{
    w.iconButton(name, x, y, width, height, colour, icon, std::max(3, std::min(width, height) / 8));
}

// A text field showing a text of the string tables.
template <class Writer>
void tableField(Writer& w, const std::string& name, int x, int y, int width, int height, const std::string& id,
                int size, const std::string& colour, const char* align = "left")
{
    w.open(name, x, y, width, height);
    w.line("<text name=\"textfeld\" width=\"" + std::to_string(width) + "\" height=\"" + std::to_string(height) +
           "\" size=\"" + std::to_string(size) + "\" color=\"" + colour + "\" align=\"" + align + "\" text=\"" +
           tableText(id) + "\"/>");
    w.close();
}

// A button in the colour whose state clip shows a caption of the string tables, centred.
template <class Writer>
void captionButton(Writer& w, const std::string& name, int x, int y, int width, int height, const std::string& colour,
                   const std::string& id, const std::string& textColour, int size = 16)
{
    w.open(name, x, y, width, height, "color=\"" + colour + "\"");
    w.stateFrames();
    w.open("button_set", 0, 0, width, height);
    w.stateFrames();
    tableField(w, "mctext", 2, (height - size - 4) / 2, width - 4, size + 4, id, size, textColour, "center");
    w.close();
    w.close();
}

// A button in the colour whose state clip holds the caption field the screen writes, inset from
// the button's left and right edges.
template <class Writer>
void textButton(Writer& w, const std::string& name, int x, int y, int width, int height, const std::string& colour,
                const std::string& textColour, int inset, int size = 16)
{
    w.open(name, x, y, width, height, "color=\"" + colour + "\"");
    w.stateFrames();
    w.open("button_set", 0, 0, width, height);
    w.stateFrames();
    w.open("mctext", inset, (height - size - 4) / 2, width - 2 * inset, size + 4);
    w.line("<text name=\"textfeld\" width=\"" + std::to_string(width - 2 * inset) + "\" height=\"" +
           std::to_string(size + 4) + "\" size=\"" + std::to_string(size) + "\" color=\"" + textColour + "\"/>");
    w.close();
    w.close();
    w.close();
}

} // namespace PictureClips
