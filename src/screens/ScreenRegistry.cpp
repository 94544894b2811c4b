/*
 * Hands the player one factory per screen class, pairing the class's kTypeName with the address of
 * its create function. No screen is built here, since create is passed and not called. The
 * function keeps no state of its own; whatever is registered lives in the player it is given.
 */
#include "screens/ScreenRegistry.h"

#include "screens/GuiLogbook.h"
#include "screens/GuiCameraControl.h"
#include "screens/GuiSeaMap.h"
#include "screens/GuiTownView.h"
#include "screens/GuiMainOverlay.h"
#include "screens/GuiCreateConvoy.h"
#include "screens/GuiExpedition.h"
#include "screens/GuiOrganizeShips.h"
#include "screens/GuiKontor.h"
#include "screens/GuiConvoiList.h"
#include "screens/GuiHud.h"
#include "screens/GuiHudSeaBattle.h"
#include "screens/GuiSeabattleDialogs.h"
#include "screens/GuiSeabattleResultDefaultDialog.h"
#include "screens/GuiSeabattleTransfer.h"
#include "screens/GuiTrade.h"
#include "screens/GuiTradeRoute.h"
#include "screens/GuiTradeRouteLoadSave.h"
#include "services/gui/CGFxPlayer.h"

namespace NGFxGUI {

// A new screen needs its header included above and a line here. Name and factory have to come from
// the same class: a mixed pair would still compile if the signatures match, and would register one
// screen's factory under another's name.
void registerScreens(CGFxPlayer& player)
{
    // One screen a line.
    player.registerScreenFactory(GuiTrade::kTypeName, &GuiTrade::create);
    player.registerScreenFactory(GuiLogbook::kTypeName, &GuiLogbook::create);
    player.registerScreenFactory(GuiExpedition::kTypeName, &GuiExpedition::create);
    player.registerScreenFactory(GuiCreateConvoy::kTypeName, &GuiCreateConvoy::create);
    player.registerScreenFactory(GuiOrganizeShips::kTypeName, &GuiOrganizeShips::create);
    player.registerScreenFactory(GuiKontor::kTypeName, &GuiKontor::create);
    player.registerScreenFactory(GuiConvoiList::kTypeName, &GuiConvoiList::create);
    // The sea battle HUD is a class of its own, registered apart from GuiHud below.
    player.registerScreenFactory(GuiHudSeaBattle::kTypeName, &GuiHudSeaBattle::create);
    // The four battle dialogs have separate type names and factories, so each needs its own line
    // even though no header here is named after a single one of them.
    player.registerScreenFactory(GuiSeabattleAttackDialog::kTypeName, &GuiSeabattleAttackDialog::create);
    player.registerScreenFactory(GuiSeabattleSiegeDialog::kTypeName, &GuiSeabattleSiegeDialog::create);
    player.registerScreenFactory(GuiSeabattleDefendDialog::kTypeName, &GuiSeabattleDefendDialog::create);
    player.registerScreenFactory(GuiSeabattleEscapeDialog::kTypeName, &GuiSeabattleEscapeDialog::create);
    player.registerScreenFactory(GuiSeabattleResultDefaultDialog::kTypeName, &GuiSeabattleResultDefaultDialog::create);
    player.registerScreenFactory(GuiSeabattleTransfer::kTypeName, &GuiSeabattleTransfer::create);
    player.registerScreenFactory(GuiTradeRouteLoadSave::kTypeName, &GuiTradeRouteLoadSave::create);
    player.registerScreenFactory(GuiTradeRoute::kTypeName, &GuiTradeRoute::create);
    player.registerScreenFactory(GuiCameraControl::kTypeName, &GuiCameraControl::create);
    player.registerScreenFactory(GuiSeaMap::kTypeName, &GuiSeaMap::create);
    player.registerScreenFactory(GuiTownView::kTypeName, &GuiTownView::create);
    player.registerScreenFactory(GuiHud::kTypeName, &GuiHud::create);
    player.registerScreenFactory(GuiMainOverlay::kTypeName, &GuiMainOverlay::create);
}

} // namespace NGFxGUI
