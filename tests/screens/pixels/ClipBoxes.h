#pragma once
// Where a clip of a drawn movie lies on the stage, and what the picture shows there: the
// pictures of two icon boxes compared, the ink of a caption inside its button's face.
#include "ScreenPixelFixture.h"

#include "platform/movie/MovieView.h"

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

// How many pixels inside the button's border differ from its face (the colour just inside its
// top left corner): a caption's or an icon's.
inline int inkOnFace(const ScreenPicture& picture, const ClipBox& button)
{
    constexpr double kBorder = 3.0;
    const D3DCOLOR face = picture.at(button.x + kBorder, button.y + kBorder);
    return picture.inked(button.x + kBorder, button.y + kBorder, button.x + button.width - kBorder,
                         button.y + button.height - kBorder, face);
}

} // namespace ScreenPixelTest
