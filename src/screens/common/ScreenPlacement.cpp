/*
 * Centres a screen's dialog clip in the viewport, working in movie units and writing whole numbers
 * to its position. The centring calls take a size such as readDialogSize returns and measure the
 * viewport anew; centerPopup uses only the width of that size.
 */
#include "screens/common/ScreenPlacement.h"

#include "services/gui/CGFxPlayer.h"
#include "services/gui/GuiElement.h"

#include <cmath>
#include <cstdarg>
#include <cstdint>
#include <cstdio>

namespace NGFxGUI {

namespace {

struct Viewport {
    double width = CGFxPlayer::kViewportWidth;
    double height = CGFxPlayer::kViewportHeight;
};

// The viewport in movie units, each side cut towards zero; the full stage without a player or
// with no scale.
Viewport viewportOf(const GuiElement& screen)
{
    const CGFxPlayer* player = screen.player();
    // The negated test also sends a NaN scale to the full stage.
    if (player == nullptr || !(player->uiScale > 0.0)) {
        return {};
    }
    const auto units = [&](std::int32_t pixels) {
        // 1000 pixels at a scale of 1.5 become 666 units.
        const double value = pixels / player->uiScale;
        return value > 0.0 ? std::trunc(value) : 0.0;
    };
    return {units(player->displayWidth), units(player->displayHeight)};
}

// A viewport of 1024 and a size of 301 give 361; a dialog larger than the viewport gets a negative
// position, 800 and 900 giving -50.
double centred(double viewport, double size) { return std::trunc(viewport * 0.5 - size * 0.5); }

void place(GuiElement& screen, double height, const DialogSize& stored)
{
    const Viewport viewport = viewportOf(screen);
    screen.setVariableNumber("dialog._x", centred(viewport.width, stored.width));
    screen.setVariableNumber("dialog._y", centred(viewport.height, height));
}

} // namespace

int formatPath(PathBuffer& path, const char* format, ...)
{
    std::va_list values;
    va_start(values, format);
    // The result is the length the whole text needs, so kPathBufferSize or more means the path was
    // cut.
    const int result = std::vsnprintf(path, kPathBufferSize, format, values);
    va_end(values);
    return result;
}

DialogSize readDialogSize(const GuiElement& screen)
{
    return {screen.getVariableNumber("dialog._width", 0.0), screen.getVariableNumber("dialog._height", 0.0)};
}

void centerWindowBySize(GuiElement& screen, const DialogSize& stored) { place(screen, stored.height, stored); }

void centerWindowBySizeAlt(GuiElement& screen, const DialogSize& stored) { centerWindowBySize(screen, stored); }

void centerPopup(GuiElement& screen, const DialogSize& stored)
{
    // The lower edge of the background stands for the height: y 300 and height 20 give 320.
    const double bottom =
        screen.getVariableNumber("dialog.bg.bottom._y", 0.0) + screen.getVariableNumber("dialog.bg.bottom._height", 0.0);
    place(screen, bottom, stored);
}

} // namespace NGFxGUI
