// Operations whose work lands later: each does nothing until then.
#include "screens/GuiHud.h"
#include "screens/GuiTrade.h"

namespace NGFxGUI {

// The HUD's handlers: the elements' presses, the minimap and town buttons and the name inputs.
void GuiHud::onElementMessage(const Core::Message&) {}
void GuiHud::onMinimapMessage(const Core::Message&) {}
void GuiHud::onTownButtonMessage(const Core::Message&) {}
void GuiHud::onNameInputMessage(const Core::Message&) {}

} // namespace NGFxGUI
