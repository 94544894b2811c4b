// Calls into the GUI's controls and start-up that are not built yet. Each body does no work and
// names the issue it stands for; the code that builds the real thing replaces it here.
#include "services/gui/CGFxPlayer.h"
#include "services/gui/Elements/GuiButton.h"
#include "services/gui/GuiDialogFactories.h"
#include "services/gui/GuiGroupElement.h"

namespace NGFxGUI {

// The dialog classes: p6-g04 (generic dialogs). Until then a dialog's name makes none.
#define MERCHANT_GUI_DIALOG(Class)                                                                                    \
    GuiElement* create##Class(const char*) { return nullptr; }
#define MERCHANT_GUI_DIALOG_ALIAS(Name, Class)
#include "services/gui/DialogList.inc"
#undef MERCHANT_GUI_DIALOG_ALIAS
#undef MERCHANT_GUI_DIALOG

} // namespace NGFxGUI
