#include "screens/ScreenRegistry.h"

#include "screens/GuiCreateConvoy.h"
#include "screens/GuiExpedition.h"
#include "screens/GuiOrganizeShips.h"
#include "screens/GuiKontor.h"
#include "screens/GuiConvoiList.h"
#include "screens/GuiTrade.h"
#include "services/gui/CGFxPlayer.h"

namespace NGFxGUI {

void registerScreens(CGFxPlayer& player)
{
    // One screen a line.
    player.registerScreenFactory(GuiTrade::kTypeName, &GuiTrade::create);
    player.registerScreenFactory(GuiExpedition::kTypeName, &GuiExpedition::create);
    player.registerScreenFactory(GuiCreateConvoy::kTypeName, &GuiCreateConvoy::create);
    player.registerScreenFactory(GuiOrganizeShips::kTypeName, &GuiOrganizeShips::create);
    player.registerScreenFactory(GuiKontor::kTypeName, &GuiKontor::create);
    player.registerScreenFactory(GuiConvoiList::kTypeName, &GuiConvoiList::create);
}

} // namespace NGFxGUI
