#pragma once
// The factories of the dialog classes the generic dialog movie opens by name: each makes a new,
// unbound dialog of its class for the clip path (one reference) with the dialog's open sound,
// or none.

namespace NGFxGUI {

class GuiElement;

#define MERCHANT_GUI_DIALOG(Class) GuiElement* create##Class(const char* path);
#define MERCHANT_GUI_DIALOG_ALIAS(Name, Class)
#include "services/gui/DialogList.inc"
#undef MERCHANT_GUI_DIALOG_ALIAS
#undef MERCHANT_GUI_DIALOG

} // namespace NGFxGUI
