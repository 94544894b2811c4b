#pragma once
// A screen's tween: a numeric clip member going from one value to another over a number of
// updates, linearly or eased in and out.

#include <cstdint>
#include <string>

namespace NGFxGUI {

struct GuiAnimation {
    static constexpr std::int32_t kLinear = 1;
    static constexpr std::int32_t kEaseInOut = 2; // two frames a step, so it ends in half the steps
    static constexpr std::int32_t kMaxFrames = 100000000;

    std::int32_t frames = 1;
    std::int32_t frameCounter = 0;
    std::int32_t id = 0;
    std::int32_t secondId = 0;
    std::uint32_t memberKey = 0;
    double from = 0.0;
    double to = 0.0;
    double current = 0.0;
    std::int32_t mode = kLinear;
    std::string memberPath; // relative to the screen's clip path

    // One update; true when the tween has reached its end (current is then "to").
    bool step();
};

} // namespace NGFxGUI
