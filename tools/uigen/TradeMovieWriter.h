#pragma once
// The clip trees of the market's and the trade routes' movies, written as XML.
#include "ClipWriter.h"
#include "MovieIcons.h"

#include <initializer_list>
#include <string>

namespace TradeMovieWriter {

// A clip tree written as XML, indented by depth.
class Writer : public ClipWriter<Writer> {
public:
    explicit Writer(std::string& out) : ClipWriter(out, 1) {}

    // A text field: a clip holding the text element the screens write.
    Writer& field(const std::string& name, int x, int y, int width, int height, int size = 16,
                  const std::string& colour = "#F0E6D2")
    {
        open(name, x, y, width, height);
        line("<text name=\"textfeld\" width=\"" + std::to_string(width) + "\" height=\"" + std::to_string(height) +
             "\" size=\"" + std::to_string(size) + "\" color=\"" + colour + "\"/>");
        return close();
    }
    // A button without colour: it takes the mouse and lets what lies below show through.
    Writer& hitArea(const std::string& name, int x, int y, int width, int height)
    {
        open(name, x, y, width, height);
        stateFrames();
        open("button_set", 0, 0, width, height);
        stateFrames();
        close();
        return close();
    }
    // A button: its state frames, its state clip with the caption.
    Writer& button(const std::string& name, int x, int y, int width, int height, const std::string& colour,
                   bool caption = false)
    {
        open(name, x, y, width, height, "color=\"" + colour + "\"");
        stateFrames();
        open("button_set", 0, 0, width, height);
        stateFrames();
        if (caption) {
            field("mctext", 0, (height - 20) / 2, width, 20, 16, "#000000");
        }
        close();
        return close();
    }
};

// A list's scroll buttons with their arrows, scroll bar and wheel area, the buttons at x.
inline void scrollParts(Writer& w, int x, int height)
{
    w.iconButton("control_scrollup", x, 0, 24, 24, "#7A4E24", "arrows/up", 3);
    w.iconButton("control_scrolldown", x, height - 24, 24, 24, "#7A4E24", "arrows/down", 3);
    w.open("control_scrollbar", x, 24, 24, 100, "color=\"#7A4E24\"");
    w.stateFrames();
    w.open("button_set", 0, 0, 24, 100);
    w.stateFrames();
    w.box("hitmask", 0, 0, 24, 40);
    w.open("bar", 0, 0, 24, 100);
    w.frames({"Normal"});
    w.close();
    w.close();
    w.close();
    // The wheel area lies over the rows, which show through it.
    w.hitArea("control_wheel", 0, 0, x, height);
}

} // namespace TradeMovieWriter
