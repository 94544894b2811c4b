#pragma once
// What the screens share beyond the proxies: the keys and buttons held down while a screen is
// open, and whether the player is leaving a network game. The proxy set holds one; a screen that
// reads or sets a flag is given it by reference. Main thread only.

namespace Client {

struct UiScreenFlags {
    // Held while the screens' Shift key is down (the market's office cycling goes backwards).
    bool shiftHeld = false;
    // Held while the camera control's Control and Alt keys are down.
    bool controlHeld = false;
    bool altHeld = false;
    // Held while the right mouse button is down over the 3-D view.
    bool rightButtonHeld = false;
    // Set when the player leaves a network game; the game's end and the sea map's exit button
    // clear it.
    bool gameLeave = false;
};

} // namespace Client
