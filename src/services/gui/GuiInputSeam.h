#pragma once
// The GUI's input handler as the GUI's start-up and the client's frame use it:
// made for the main window, updated once a frame, released with the GUI record.

#include "platform/window/Window.h"

namespace NGFxGUI {

class InputHandler;

// A new handler initialised for the window (one reference), or none.
InputHandler *createInputHandler(HWND window);
void updateInputHandler(InputHandler &handler);
// Drops the reference createInputHandler gave.
void releaseInputHandler(InputHandler *handler);

} // namespace NGFxGUI
