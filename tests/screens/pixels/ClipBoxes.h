#pragma once
// Where a clip of a drawn view lies on the stage, and how two boxes of a picture compare: for the
// pixel tests that look at a button's caption or tell two icons apart.
#include "ScreenPixelFixture.h"

#include "platform/movie/MovieView.h"

#include <algorithm>
#include <string>

namespace ScreenPixelTest {

struct StageBox {
    double x = 0.0;
    double y = 0.0;
    double width = 0.0;
    double height = 0.0;
};

// The clip's box on the stage: its own place and those of its ancestors below "_level0" added up,
// its own size.
inline StageBox stageBox(movie::MovieView& view, const std::string& path)
{
    StageBox box;
    for (std::size_t dot = path.find('.'); dot != std::string::npos; dot = path.find('.', dot + 1)) {
        const std::string next = path.substr(0, path.find('.', dot + 1));
        box.x += view.getVariable(next + "._x").toNumber();
        box.y += view.getVariable(next + "._y").toNumber();
    }
    box.width = view.getVariable(path + "._width").toNumber();
    box.height = view.getVariable(path + "._height").toNumber();
    return box;
}

// How many pixels of the box differ from those at the same place in the other box.
inline int differing(const ScreenPicture& picture, const StageBox& a, const StageBox& b)
{
    int count = 0;
    for (double dy = 0.5; dy < a.height; dy += 1.0) {
        for (double dx = 0.5; dx < a.width; dx += 1.0) {
            count += picture.at(a.x + dx, a.y + dy) != picture.at(b.x + dx, b.y + dy) ? 1 : 0;
        }
    }
    return count;
}

// The pixels of the inner box that differ from the button's face, the colour just inside its
// border (a line of two units just inside the box), counted inside the border only.
inline int inkedOnFace(const ScreenPicture& picture, const StageBox& button, const StageBox& inner)
{
    constexpr double kInset = 3.0;
    const D3DCOLOR face = picture.at(button.x + kInset + 0.5, button.y + kInset + 0.5);
    const double x0 = std::max(inner.x, button.x + kInset);
    const double y0 = std::max(inner.y, button.y + kInset);
    const double x1 = std::min(inner.x + inner.width, button.x + button.width - kInset);
    const double y1 = std::min(inner.y + inner.height, button.y + button.height - kInset);
    return x1 > x0 && y1 > y0 ? picture.inked(x0, y0, x1, y1, face) : 0;
}

} // namespace ScreenPixelTest
