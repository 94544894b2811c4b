// Operations whose work lands later: each does nothing until then.
#include "screens/GuiHud.h"
#include "screens/GuiTrade.h"

namespace NGFxGUI {

// The HUD's name inputs.
void GuiHud::onNameInputMessage(const Core::Message&) {}

} // namespace NGFxGUI
