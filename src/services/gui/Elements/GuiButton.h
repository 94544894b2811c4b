#pragma once
// The button control. Its behaviour comes with the buttons' issue; what the movie's callback
// calls of it is declared here and does nothing yet (services/gui/NotYetBuilt.cpp).

#include "services/gui/GuiFocusElement.h"

namespace NGFxGUI {

class GuiButton : public GuiFocusElement {
    NGFXGUI_TYPE(GuiButton, GuiFocusElement)

public:
    using GuiFocusElement::GuiFocusElement;

    // Shows the frame of the button's state.
    void updateState();
};
static_assert(GuiButton::kTypeId == 0x2A0CE40Au);

} // namespace NGFxGUI
