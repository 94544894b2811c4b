// Operations whose work lands later: each does nothing until then.
#include "screens/GuiHud.h"
#include "screens/GuiTrade.h"

namespace NGFxGUI {

// The HUD's handlers: the elements' presses, the minimap and town buttons, the name inputs, the
// GUI signals, the dataset updates and the end of its tweens.
void GuiHud::onElementMessage(const Core::Message&) {}
void GuiHud::onMinimapMessage(const Core::Message&) {}
void GuiHud::onTownButtonMessage(const Core::Message&) {}
void GuiHud::onNameInputMessage(const Core::Message&) {}
void GuiHud::onGuiSignal(const Core::Message&) {}
void GuiHud::onDatasetUpdate(const Core::Message&) {}
void GuiHud::onAnimationEnd(const Core::Message&) {}

} // namespace NGFxGUI
