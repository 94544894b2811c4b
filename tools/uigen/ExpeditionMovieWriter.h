#pragma once
// The clip-tree writer of the expedition, ship-reorganisation and convoy-naming movies: clips,
// frame labels, text fields, buttons with their state frames, captions or icons, and pictures,
// indented by depth.
#include "ClipWriter.h"
#include "IconArt.h"

#include <algorithm>
#include <initializer_list>
#include <string>

namespace ExpeditionMovies {

class Writer : public ClipWriter<Writer> {
public:
    explicit Writer(std::string& out) : ClipWriter(out, 1) {}

    static std::string place(const std::string& name, int x, int y, int width, int height)
    {
        return "name=\"" + name + "\" x=\"" + std::to_string(x) + "\" y=\"" + std::to_string(y) + "\" width=\"" +
               std::to_string(width) + "\" height=\"" + std::to_string(height) + "\"";
    }
    Writer& image(const std::string& name, const std::string& source, int width, int height)
    {
        line("<image " + place(name, 0, 0, width, height) + " src=\"" + source + "\"/>");
        return *this;
    }
    // A text field: a clip holding the text element the screens write.
    Writer& field(const std::string& name, int x, int y, int width, int height, int size = 16,
                  const std::string& colour = "#F0E6D2")
    {
        open(name, x, y, width, height);
        line("<text name=\"textfeld\" width=\"" + std::to_string(width) + "\" height=\"" + std::to_string(height) +
             "\" size=\"" + std::to_string(size) + "\" color=\"" + colour + "\"/>");
        return close();
    }
    // A text field whose text wraps at its width.
    Writer& multilineField(const std::string& name, int x, int y, int width, int height, int size,
                           const std::string& colour)
    {
        open(name, x, y, width, height);
        line("<text name=\"textfeld\" width=\"" + std::to_string(width) + "\" height=\"" + std::to_string(height) +
             "\" size=\"" + std::to_string(size) + "\" color=\"" + colour + "\" multiline=\"1\"/>");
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
    // A button showing an icon of the set, inset by an eighth of its smaller side.
    Writer& iconButton(const std::string& name, int x, int y, int width, int height, const std::string& colour,
                       const std::string& icon)
    {
        return ClipWriter::iconButton(name, x, y, width, height, colour, icon, std::min(width, height) / 8);
    }
    // A clip showing one icon of the set over its whole box.
    Writer& picture(const std::string& name, int x, int y, int width, int height, const std::string& icon)
    {
        open(name, x, y, width, height);
        line(IconArt::image(icon, 0, 0, width, height));
        return close();
    }
    // The window's name, kept for the tools that tell the movies apart; never shown.
    Writer& title(const std::string& name)
    {
        open("window", 0, 0, 1, 1, "visible=\"0\"");
        line("<text name=\"title\" width=\"1\" height=\"1\" text=\"" + name + "\"/>");
        return close();
    }
    // A dialog background of the width whose height the screens set: mask, middle, bottom.
    Writer& background(int width, int height)
    {
        open("bg", 0, 0, width, height);
        box("mask", 0, 0, width, height - 4, "color=\"#2B2118\"");
        box("middle", 0, 60, width, height - 84, "color=\"#3A2C20\"");
        box("bottom", 0, height - 24, width, 24, "color=\"#2B2118\"");
        return close();
    }
    // A goods icon: its frames and the production mark.
    Writer& goodIcon(const std::string& name, int x, int y, int size);
    // A list of rows "list_item_N" (a button each, with its caption) and the scroll parts.
    Writer& listRows(int rows, int width, int rowHeight);

private:
};

inline Writer& Writer::goodIcon(const std::string& name, int x, int y, int size)
{
    open(name, x, y, size, size);
    stateFrames();
    open("button_set", 0, 0, size, size);
    stateFrames();
    open("icon", 0, 0, size, size);
    line(IconArt::goodsFrames());
    line(IconArt::image("goods/leer", 0, 0, size, size));
    close();
    close();
    box("prod", size - 12, 0, 12, 12, "color=\"#40A040\"");
    return close();
}

inline Writer& Writer::listRows(int rows, int width, int rowHeight)
{
    for (int i = 0; i < rows; ++i) {
        button("list_item_" + std::to_string(i), 0, i * rowHeight, width - 28, rowHeight - 2, "#E8D8B0", true);
    }
    const int height = rows * rowHeight;
    iconButton("control_scrollup", width - 24, 0, 24, 24, "#7A4E24", "arrows/up");
    iconButton("control_scrolldown", width - 24, height - 24, 24, 24, "#7A4E24", "arrows/down");
    open("control_scrollbar", width - 24, 24, 24, height - 48, "color=\"#7A4E24\"");
    stateFrames();
    open("button_set", 0, 0, 24, height - 48);
    stateFrames();
    box("hitmask", 0, 0, 24, 40);
    close();
    close();
    return button("control_wheel", 0, 0, width - 28, height, "#E8D8B0");
}

} // namespace ExpeditionMovies
