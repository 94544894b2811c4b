#pragma once
// The core of the authored movies' writers: a clip tree written as XML, indented by depth. Each
// movie's writer derives from it (ClipWriter<Writer>) and adds the parts of its own screens.
#include "ButtonFaces.h"
#include "MovieIcons.h"

#include <cstddef>
#include <initializer_list>
#include <string>
#include <vector>

template <class Self>
class ClipWriter {
public:
    ClipWriter(std::string& out, int depth) : m_out(out), m_depth(depth) {}

    // Opens a clip; close() ends it.
    Self& open(const std::string& name, int x, int y, int width, int height, const std::string& extra = "")
    {
        line(clipTag(name, x, y, width, height, extra) + ">");
        ++m_depth;
        m_colours.push_back(colourOf(extra));
        return self();
    }
    Self& close()
    {
        if (!m_colours.empty()) {
            m_colours.pop_back();
        }
        --m_depth;
        line("</clip>");
        return self();
    }
    // A clip without children.
    Self& box(const std::string& name, int x, int y, int width, int height, const std::string& extra = "")
    {
        line(clipTag(name, x, y, width, height, extra) + "/>");
        return self();
    }
    // Frames the clip rests at: each a stop frame.
    Self& frames(std::initializer_list<const char*> labels)
    {
        std::string text;
        for (const char* label : labels) {
            text += std::string("<frame label=\"") + label + "\" stop=\"1\"/>";
        }
        line(text);
        return self();
    }
    // A clip that shows an icon of the set and nothing else.
    Self& icon(const std::string& name, int x, int y, int width, int height, const std::string& icon,
               const std::string& extra = "")
    {
        open(name, x, y, width, height, extra);
        line(MovieIcons::image(icon, 0, 0, width, height));
        return close();
    }
    // A button with its faces whose state clip shows an icon of the set, inset on each side.
    Self& iconButton(const std::string& name, int x, int y, int width, int height, const std::string& colour,
                     const std::string& icon, int inset = 4)
    {
        open(name, x, y, width, height, "color=\"" + colour + "\"");
        stateFrames();
        open("button_set", 0, 0, width, height);
        stateFrames();
        line(MovieIcons::image(icon, inset, inset, width - 2 * inset, height - 2 * inset));
        close();
        return close();
    }
    // A button's state frames: with the open clip's colour, its faces.
    Self& stateFrames()
    {
        line(ButtonFaces::stateFrames(m_colours.empty() ? std::string() : m_colours.back()));
        return self();
    }
    void line(const std::string& text) { m_out += std::string(static_cast<std::size_t>(2 * m_depth), ' ') + text + "\n"; }

protected:
    static std::string clipTag(const std::string& name, int x, int y, int width, int height, const std::string& extra)
    {
        return "<clip name=\"" + name + "\" x=\"" + std::to_string(x) + "\" y=\"" + std::to_string(y) +
               "\" width=\"" + std::to_string(width) + "\" height=\"" + std::to_string(height) + "\"" +
               (extra.empty() ? "" : " ") + extra;
    }
    Self& self() { return static_cast<Self&>(*this); }
    // The clip's colour in its attributes ("color=\"#7A4E24\""), or none.
    static std::string colourOf(const std::string& extra)
    {
        const std::size_t at = extra.find("color=\"#");
        return at == std::string::npos || at + 14 > extra.size() ? std::string() : extra.substr(at + 7, 7);
    }

    std::string& m_out;
    int m_depth;
    std::vector<std::string> m_colours; // of the open clips, the innermost last
};
