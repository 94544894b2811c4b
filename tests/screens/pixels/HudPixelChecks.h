#pragma once
// What the HUD's pixel tests look at: where a clip of a screen stands on the stage (the boxes and
// their comparison are the screens' common ones, ClipBoxes.h).
#include "ClipBoxes.h"
#include "ScreenPixelFixture.h"
#include "services/gui/GuiElement.h"

#include <string>

namespace HudPixelChecks {

using Box = ScreenPixelTest::StageBox;
using ScreenPixelTest::differing;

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

// How many pixels of the box differ from the colour.
inline int inked(const ScreenPixelTest::ScreenPicture& picture, const Box& box, D3DCOLOR background)
{
    return picture.inked(box.x, box.y, box.x + box.width, box.y + box.height, background);
}

} // namespace HudPixelChecks
