#include "CameraControlMovie.h"

#include "TradeMovieWriter.h"

#include <string>

namespace {

using TradeMovieWriter::Writer;

// The buttons only keys trigger: hidden, one pixel each, side by side along the top.
constexpr const char* kKeyButtons[] = {"cam_up",       "cam_down",     "cam_left",       "cam_right",  "cam_forward",
                                       "cam_back",     "scroll_option", "button_shift",  "button_control",
                                       "button_alt",   "button_1",     "button_2",       "button_3",   "button_4",
                                       "button_5",     "button_6",     "button_7",       "button_8",   "button_9",
                                       "button_0"};

} // namespace

std::string cameraControlMovie()
{
    std::string out = "<movie width=\"1920\" height=\"1200\">\n";
    Writer w(out);
    // The window's name, kept for the tools that tell the movies apart; never shown.
    w.open("window", 0, 0, 1, 1, "visible=\"0\"");
    w.line("<text name=\"title\" width=\"1\" height=\"1\" text=\"GuiCameraControl\"/>");
    w.close();
    w.open("cameracontrol", 0, 0, 1920, 1200, "class=\"GuiCameraControl\"");
    w.frames({"Init"});
    // Nearly transparent, so that the pointer over the 3-D view meets this movie and nothing
    // shows of it.
    w.open("inputholder", 0, 0, 1920, 1200, "color=\"#000000\" alpha=\"0.1\"");
    w.stateFrames();
    w.box("button_set", 0, 0, 1920, 1200);
    w.close();
    int x = 0;
    for (const char* name : kKeyButtons) {
        w.open(name, x, 0, 1, 1, "visible=\"0\"");
        w.stateFrames();
        w.box("button_set", 0, 0, 1, 1);
        w.close();
        x += 2;
    }
    w.close();
    out += "</movie>\n";
    return out;
}
