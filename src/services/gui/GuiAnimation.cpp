#include "services/gui/GuiAnimation.h"

namespace NGFxGUI {

bool GuiAnimation::step()
{
    ++frameCounter;
    if (mode == kLinear) {
        current = from + (static_cast<double>(frameCounter) / frames) * (to - from);
    } else if (mode == kEaseInOut) {
        // The second increment: with 10 frames the first step gives t = 0.2 and eased 0.08, and
        // the fifth ends it.
        ++frameCounter;
        const float t = static_cast<float>(frameCounter) / static_cast<float>(frames);
        const float eased = t <= 0.5f ? 2.0f * t * t : 1.0f - 2.0f * (1.0f - t) * (1.0f - t);
        current = from + (to - from) * eased;
    }
    // With 5 frames easing counts 2, 4, 6; the overshoot is replaced by "to".
    if (frameCounter >= frames) {
        current = to;
        return true;
    }
    return false;
}

} // namespace NGFxGUI
