#pragma once
// Stand-ins for the game's screen classes until their windows are built: each
// is a screen that binds nothing and logs its creation
// ("GuiMainMenu(_level0.main)").

#include "services/gui/GuiScreen.h"

namespace NGFxGUI {

#define MERCHANT_GUI_SCREEN(Class)                                                                                     \
    class Class : public GuiScreen {                                                                                   \
        NGFXGUI_TYPE(Class, GuiScreen)                                                                                 \
                                                                                                                       \
    public:                                                                                                            \
        explicit Class(const char* path);                                                                              \
    };
#define MERCHANT_GUI_BOUND_SCREEN(Class)
#include "services/gui/Interim/ScreenList.inc"
#undef MERCHANT_GUI_BOUND_SCREEN
#undef MERCHANT_GUI_SCREEN

} // namespace NGFxGUI
