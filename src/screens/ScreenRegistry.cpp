#include "screens/ScreenRegistry.h"

#include "screens/GuiLogbook.h"
#include "screens/GuiTrade.h"
#include "services/gui/CGFxPlayer.h"

namespace NGFxGUI {

void registerScreens(CGFxPlayer& player)
{
    // One screen a line.
    player.registerScreenFactory(GuiTrade::kTypeName, &GuiTrade::create);
    player.registerScreenFactory(GuiLogbook::kTypeName, &GuiLogbook::create);
}

} // namespace NGFxGUI
