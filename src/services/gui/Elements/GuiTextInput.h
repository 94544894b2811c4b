#pragma once
// The text input control. Its behaviour comes with the text fields' issue; what the screens call
// of it is declared here and does nothing yet (services/gui/NotYetBuilt.cpp).

#include "services/gui/GuiFocusElement.h"

#include <cstdint>

namespace NGFxGUI {

class GuiTextInput : public GuiFocusElement {
    NGFXGUI_TYPE(GuiTextInput, GuiFocusElement)

public:
    GuiTextInput(const char* path, std::int32_t elementId);

    void onActivate();
    void onDeactivate();
    void confirmInput();
    void cancelInput(bool release);
    void onTextChanged();
};
static_assert(GuiTextInput::kTypeId == 0xBAE3CCEBu);

} // namespace NGFxGUI
