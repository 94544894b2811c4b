#pragma once
// Where a clip of a drawn movie lies on the stage, and what the picture shows there: the
// pictures of two icon boxes compared, the ink of a caption inside its button's face.
#include "ScreenPixelFixture.h"

#include "platform/movie/MovieView.h"

#include <algorithm>
#include <span>
#include <string>
#include <vector>

namespace ScreenPixelTest {

struct ClipBox {
    double x = 0.0;
    double y = 0.0;
    double width = 0.0;
    double height = 0.0;
};
using StageBox = ClipBox;

// The clip's box on the stage: its origin through its parents, and its size.
inline ClipBox clipBox(movie::MovieView& view, const std::string& path)
{
    const movie::Value clip = movie::Value::fromUtf8(path);
    movie::Value x;
    movie::Value y;
    view.invoke("getGlobalXPos", std::span<const movie::Value>(&clip, 1), &x);
    view.invoke("getGlobalYPos", std::span<const movie::Value>(&clip, 1), &y);
    return {x.toNumber(), y.toNumber(), view.getVariable(path + "._width").toNumber(),
            view.getVariable(path + "._height").toNumber()};
}

// The box's pixels, row by row.
inline std::vector<D3DCOLOR> pixelsIn(const ScreenPicture& picture, const ClipBox& box)
{
    std::vector<D3DCOLOR> pixels;
    for (double y = box.y; y < box.y + box.height; y += 1.0) {
        for (double x = box.x; x < box.x + box.width; x += 1.0) {
            pixels.push_back(picture.at(x, y));
        }
    }
    return pixels;
}

// How many pixels of two boxes of one size differ (the size of the smaller if they do not match).
inline int differing(const std::vector<D3DCOLOR>& a, const std::vector<D3DCOLOR>& b)
{
    int count = 0;
    for (std::size_t i = 0; i < a.size() && i < b.size(); ++i) {
        count += a[i] != b[i] ? 1 : 0;
    }
    return count;
}

// How many pixels of the box differ from its top left one: a picture's on a plain ground.
inline int inkOnGround(const std::vector<D3DCOLOR>& pixels)
{
    int count = 0;
    for (const D3DCOLOR pixel : pixels) {
        count += pixel != pixels.front() ? 1 : 0;
    }
    return count;
}

inline StageBox stageBox(movie::MovieView& view, const std::string& path) { return clipBox(view, path); }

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

// How many pixels inside the button's border differ from its face: a caption's or an icon's.
inline int inkOnFace(const ScreenPicture& picture, const ClipBox& button) { return inkedOnFace(picture, button, button); }

// What a box shows over its background: each pixel, or 0 where the background shows. Two boxes
// with the same picture over different backgrounds (a row under the mouse) read the same.
inline std::vector<D3DCOLOR> drawing(const ScreenPicture& picture, double x, double y, double width, double height,
                                     D3DCOLOR background)
{
    std::vector<D3DCOLOR> pixels;
    for (double row = y; row < y + height; row += 1.0) {
        for (double column = x; column < x + width; column += 1.0) {
            const D3DCOLOR pixel = picture.at(column, row);
            pixels.push_back(pixel == background ? 0u : pixel);
        }
    }
    return pixels;
}

// How many pixels of a drawing are not the background's.
inline std::size_t inkOf(const std::vector<D3DCOLOR>& pixels)
{
    return static_cast<std::size_t>(
        std::count_if(pixels.begin(), pixels.end(), [](D3DCOLOR pixel) { return pixel != 0u; }));
}

} // namespace ScreenPixelTest
