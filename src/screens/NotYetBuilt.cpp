// Operations whose work lands later: each does nothing until then.
#include "screens/GuiHud.h"
#include "screens/GuiTrade.h"

namespace NGFxGUI {

// The HUD's handlers: the elements' presses and the minimap and town buttons.
void GuiHud::onElementMessage(const Core::Message&) {}
void GuiHud::onMinimapMessage(const Core::Message&) {}
void GuiHud::onTownButtonMessage(const Core::Message&) {}

} // namespace NGFxGUI
