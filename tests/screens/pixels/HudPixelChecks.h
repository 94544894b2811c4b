#pragma once
// What the HUD's pixel tests look at: where a clip of a screen stands on the stage, and how far
// two boxes of a picture differ.
#include "ScreenPixelFixture.h"
#include "services/gui/GuiElement.h"

#include <string>

namespace HudPixelChecks {

// A box on the stage.
struct Box {
    double x = 0.0;
    double y = 0.0;
    double width = 0.0;
    double height = 0.0;
};

// The stage box of the clip at the path below the screen's clip ("board_l.button_minus"): the
// offsets of the clip and of each of its parents summed, unscaled, with the screen's own.
inline Box boxOf(NGFxGUI::GuiElement& screen, const std::string& path)
{
    Box box{screen.getVariableNumber("_x", 0.0), screen.getVariableNumber("_y", 0.0), 0.0, 0.0};
    std::string::size_type end = 0;
    while (end != std::string::npos) {
        end = path.find('.', end + 1);
        const std::string part = path.substr(0, end);
        box.x += screen.getVariableNumber((part + "._x").c_str(), 0.0);
        box.y += screen.getVariableNumber((part + "._y").c_str(), 0.0);
    }
    box.width = screen.getVariableNumber((path + "._width").c_str(), 0.0);
    box.height = screen.getVariableNumber((path + "._height").c_str(), 0.0);
    return box;
}

// How many pixels of box a differ from the pixels at the same places in box b (b's size is a's).
inline int differing(const ScreenPixelTest::ScreenPicture& picture, const Box& a, const Box& b)
{
    int count = 0;
    for (double dy = 0.0; dy < a.height; ++dy) {
        for (double dx = 0.0; dx < a.width; ++dx) {
            count += picture.at(a.x + dx, a.y + dy) != picture.at(b.x + dx, b.y + dy) ? 1 : 0;
        }
    }
    return count;
}

// How many pixels of the box differ from the colour.
inline int inked(const ScreenPixelTest::ScreenPicture& picture, const Box& box, D3DCOLOR background)
{
    return picture.inked(box.x, box.y, box.x + box.width, box.y + box.height, background);
}

} // namespace HudPixelChecks
