#pragma once
// The core of the authored movies' writers: a clip tree written as XML, indented by depth. Each
// movie's writer derives from it (ClipWriter<Writer>) and adds the parts of its own screens.
#include <cstddef>
#include <initializer_list>
#include <string>

template <class Self>
class ClipWriter {
public:
    ClipWriter(std::string& out, int depth) : m_out(out), m_depth(depth) {}

    // Opens a clip; close() ends it.
    Self& open(const std::string& name, int x, int y, int width, int height, const std::string& extra = "")
    {
        line(clipTag(name, x, y, width, height, extra) + ">");
        ++m_depth;
        return self();
    }
    Self& close()
    {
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
    Self& frames(std::initializer_list<const char*> labels)
    {
        std::string text;
        for (const char* label : labels) {
            text += std::string("<frame label=\"") + label + "\"/>";
        }
        line(text);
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

    std::string& m_out;
    int m_depth;
};
