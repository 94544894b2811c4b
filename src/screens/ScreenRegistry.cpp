#include "screens/ScreenRegistry.h"

#include "screens/GuiTrade.h"
#include "screens/GuiTradeRouteLoadSave.h"
#include "services/gui/CGFxPlayer.h"

namespace NGFxGUI {

void registerScreens(CGFxPlayer& player)
{
    // One screen a line.
    player.registerScreenFactory(GuiTrade::kTypeName, &GuiTrade::create);
    player.registerScreenFactory(GuiTradeRouteLoadSave::kTypeName, &GuiTradeRouteLoadSave::create);
}

} // namespace NGFxGUI
