#pragma once
// Helpers the screens share: clip paths built in a screen's path buffer, and windows and pop-up
// dialogs centred in the GUI viewport.
#include <cstddef>

namespace NGFxGUI {

class GuiElement;

// The screens' buffer of relative clip paths ("ship_%d.top._y"); a path built there holds until
// the next one is built.
constexpr std::size_t kPathBufferSize = 256;
using PathBuffer = char[kPathBufferSize];

// Formats into the buffer, cut to its size with the terminating zero; returns what the
// formatter returns (the length the whole text would take, or a negative value on an encoding
// error).
int formatPath(PathBuffer& path, const char* format, ...) __attribute__((format(printf, 2, 3)));

// A window's or pop-up's "dialog._width" and "dialog._height", read once when its elements are
// bound and kept: the centring below uses these, not the current ones.
struct DialogSize {
    double width = 0.0;
    double height = 0.0;
};
DialogSize readDialogSize(const GuiElement& screen);

// Sets "dialog._x" and "dialog._y" so that a window of the stored size stands in the middle of
// the viewport (its width and height in movie units: pixels over the GUI scale, cut towards
// zero); each coordinate is cut towards zero and may be negative for a window wider than the
// viewport. The second form serves the second group of windows and computes the same.
void centerWindowBySize(GuiElement& screen, const DialogSize& stored);
void centerWindowBySizeAlt(GuiElement& screen, const DialogSize& stored);
// The same for a pop-up dialog, its height read now as the bottom edge of its background's
// bottom piece ("dialog.bg.bottom._y" + "dialog.bg.bottom._height", 0 without the clip).
void centerPopup(GuiElement& screen, const DialogSize& stored);

} // namespace NGFxGUI
