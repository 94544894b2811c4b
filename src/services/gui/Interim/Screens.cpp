/*
 * Generates the screen constructors by including the screen list with the macros defined to emit
 * constructor bodies. Each one passes its path to GuiScreen, then logs the class name with that
 * path.
 */
#include "services/gui/Interim/Screens.h"

#include "render/Interim/CallLog.h"

#include <string>

namespace NGFxGUI {

#define MERCHANT_GUI_SCREEN(Class)                                                                                     \
    Class::Class(const char* path) : GuiScreen(path)                                                                   \
    {                                                                                                                  \
        Render::Interim::logCall(std::string(#Class "(") + (path != nullptr ? path : "") + ")");                       \
    }
// Defined as empty so that list entries using it produce no constructor here.
#define MERCHANT_GUI_BOUND_SCREEN(Class)
#include "services/gui/Interim/ScreenList.inc"
#undef MERCHANT_GUI_BOUND_SCREEN
#undef MERCHANT_GUI_SCREEN

} // namespace NGFxGUI
